#include "race/GameManagerOffline.h"

#include <algorithm>
#include <string>

#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/platform/Platform.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/RectTransform.h"
#include "race/PlayerInfo.h"
#include "race/PlayerRank.h"
#include "state/GameController.h"
#include "vehicle/VehicleController.h"

GameManagerOffline* GameManagerOffline::sInstance = nullptr;
std::vector<VehicleController*> GameManagerOffline::sVehicles;

namespace {

constexpr double kFirstRankPanelSec = 20.0;
constexpr float kFinishPanelDelaySec = 6.0f;

void PutSpriteOnLayer(eng::GameObject* object, const std::string& layer) {
    if (!object) return;
    if (auto* sprite = object->GetComponent<eng::SpriteRenderer>()) sprite->sortingLayer = layer;
}

// The same pieces the vehicle puts on "Player" for the local player: root, children 1..4 and,
// with more than 9 children, the driver's (child 9) head, body and optional third piece.
void SetVehicleLayer(eng::GameObject& vehicle, const std::string& layer) {
    PutSpriteOnLayer(&vehicle, layer);
    for (int i = 1; i <= 4; ++i) PutSpriteOnLayer(vehicle.GetChild(i), layer);
    if (vehicle.ChildCount() > 9) {
        eng::GameObject* driver = vehicle.GetChild(9);
        for (int i = 0; i < 3 && i < driver->ChildCount(); ++i) PutSpriteOnLayer(driver->GetChild(i), layer);
    }
}

}  // namespace

void GameManagerOffline::OnCreate() {
    sInstance = this;
    eng::GameObject* controllerObject = eng::FindWithTag("GameController");
    gameController = controllerObject ? controllerObject->GetComponent<GameController>() : nullptr;
    if (!gameController) gameController = GameController::Instance();
    eng::GameObject* respawn = eng::FindWithTag("Respawn");
    startPosition = respawn ? respawn : &gameObject();
}

void GameManagerOffline::OnEnable() { eng::Platform::KeepScreenAwake(true); }
void GameManagerOffline::OnDisable() { eng::Platform::KeepScreenAwake(false); }

void GameManagerOffline::OnDestroy() {
    if (sInstance == this) sInstance = nullptr;
}

void GameManagerOffline::OnStart() {
    if (GameController::IsMultiplayer()) return;
    iTotalFinish = 0;
    if (vehiclePrefabs.empty()) return;
    SpawnPlayer();
    SpawnEnemies();
}

const eng::Prefab* GameManagerOffline::VehiclePrefab(int vehicleId) const {
    if (vehicleId < 0 || vehicleId >= static_cast<int>(vehiclePrefabs.size())) return nullptr;
    return vehiclePrefabs[static_cast<std::size_t>(vehicleId)];
}

eng::Vec3 GameManagerOffline::StartPoint() const {
    const eng::GameObject* start = startPosition.Get();
    return start ? start->Position() : gameObject().Position();
}

void GameManagerOffline::SpawnPlayer() {
    const eng::Prefab* prefab = VehiclePrefab(GameController::VehicleID());
    if (!prefab) return;
    eng::GameObject& vehicle = eng::Instantiate(*prefab, StartPoint());
    playerVehicle = &vehicle;
    vehicle.Tag("Player");
    if (PlayerInfo* info = vehicle.GetComponent<PlayerInfo>()) {
        info->PlayerName(GameController::GetPlayerName());
        info->PlayerColor(GameController::PlayerColor());
        info->PlayerAvatar(0);
        info->PlayerRank(1);
    }
}

void GameManagerOffline::SpawnEnemies() {
    enemyVehicles.clear();
    const int total = GameController::TotalEnemies();
    if (total <= 0 || !gameController) return;
    const auto& names = gameController->EnemyNames();
    const auto& vehicles = gameController->EnemyVehicles();
    const int rosterLength = static_cast<int>(names.size());
    int a = eng::Random::Range(0, rosterLength);
    const eng::Vec3 start = StartPoint();
    for (int i = 0; i < total; ++i) {
        const eng::Prefab* prefab = VehiclePrefab(vehicles[static_cast<std::size_t>(a)]);
        if (!prefab) {
            enemyVehicles.emplace_back();
            continue;
        }
        eng::GameObject& vehicle =
            eng::Instantiate(*prefab, {start.x - static_cast<float>(i), start.y, start.z});
        enemyVehicles.emplace_back(&vehicle);
        vehicle.Tag("Enemy");
        SetVehicleLayer(vehicle, "Enemy" + std::to_string(i + 1));
        if (PlayerInfo* info = vehicle.GetComponent<PlayerInfo>()) {
            info->PlayerId("Enemy" + std::to_string(a + 1));
            info->PlayerName(names[static_cast<std::size_t>(a)]);
            info->PlayerColor(Catalogue::kRed);
            info->PlayerRank(i + 2);
            // Without a racer info the roster does not move on: the next opponent takes the
            // same entry.
            a = (a + 1) % rosterLength;
        }
    }
}

void GameManagerOffline::OnUpdate() {
    if (GameController::IsMultiplayer()) return;
    RankCalculation();
    if (isRankPanelCreated) SortRankPanel();
    if (!isFirstPanelDisplayed && eng::Time::TimeSinceSceneLoad() > kFirstRankPanelSec) {
        DisplayRankPanel(true);
        isFirstPanelDisplayed = true;
    }
}

void GameManagerOffline::RankCalculation() {
    std::sort(sVehicles.begin(), sVehicles.end(), [](const VehicleController* a, const VehicleController* b) {
        return b->gameObject().Position().x < a->gameObject().Position().x;
    });
    int r = 1;
    for (VehicleController* vehicle : sVehicles) {
        PlayerInfo* info = vehicle->GetPlayerInfo();
        if (!info) info = vehicle->gameObject().GetComponent<PlayerInfo>();
        if (!info || info->IsPlayerFinish()) continue;
        info->PlayerRank(r + iTotalFinish);
        ++r;
    }
}

void GameManagerOffline::GameFinish(VehicleController& vehicle) {
    if (GameController::IsMultiplayer()) return;  // the online race manager comes with the multiplayer game
    ++iTotalFinish;
    if (iTotalFinish >= static_cast<int>(sVehicles.size())) GameController::IsRaceCompleted(true);
    if (vehicle.gameObject().CompareTag("Player")) {
        DisplayRankPanel(true);
        StartRoutine(DisplayFireworks());
    }
}

void GameManagerOffline::DisplayRankPanel(bool isDisplay) {
    if (GameController::IsMultiplayer()) return;
    if (!isRankPanelCreated) CreateRankPanel();
    isRankPanelActive = isDisplay;
    if (eng::GameObject* panel = rankPanel.Get()) panel->SetActive(isRankPanelActive);
}

void GameManagerOffline::OnClickRankPanel() {
    if (GameController::IsMultiplayer()) return;
    isRankPanelActive = !isRankPanelActive;
    if (eng::GameObject* panel = rankPanel.Get()) panel->SetActive(isRankPanelActive);
}

void GameManagerOffline::CreateRankPanel() {
    isRankPanelCreated = true;
    eng::GameObject* content = rankContentPanel.Get();
    if (!rowPrefab || !content) return;
    for (VehicleController* vehicle : sVehicles) {
        eng::GameObject& row = eng::Instantiate(*rowPrefab, {}, 0.0f, content);
        PlayerRank* rank = row.GetComponent<PlayerRank>();
        if (!rank) continue;
        rank->playerInfo = vehicle->gameObject().GetComponent<PlayerInfo>();
        sPlayerRank.push_back(rank);
    }
    FitRankPanel();
    SortRankPanel();
}

void GameManagerOffline::FitRankPanel() {
    // The panel is laid out for a full field; with fewer racers it shrinks to its rows rather
    // than show empty ones, keeping its header and margins.
    eng::GameObject* panel = rankPanel.Get();
    eng::GameObject* content = rankContentPanel.Get();
    if (!panel || !content || sPlayerRank.empty()) return;
    auto* panelRect = panel->GetComponent<eng::RectTransform>();
    auto* contentRect = content->GetComponent<eng::RectTransform>();
    auto* rowRect = sPlayerRank.front()->gameObject().GetComponent<eng::RectTransform>();
    if (!panelRect || !contentRect || !rowRect) return;
    const float chrome = panelRect->sizeDelta.y - contentRect->sizeDelta.y;
    contentRect->sizeDelta.y = static_cast<float>(sPlayerRank.size()) * rowRect->sizeDelta.y;
    panelRect->sizeDelta.y = chrome + contentRect->sizeDelta.y;
}

void GameManagerOffline::SortRankPanel() {
    std::stable_sort(sPlayerRank.begin(), sPlayerRank.end(),
                     [](const PlayerRank* a, const PlayerRank* b) { return a->Rank() < b->Rank(); });
    // The container has no layout of its own: each row goes to its place from the top, one row
    // height apart, keeping the template's own anchors across.
    for (std::size_t place = 0; place < sPlayerRank.size(); ++place) {
        auto* rect = sPlayerRank[place]->gameObject().GetComponent<eng::RectTransform>();
        if (!rect) continue;
        rect->anchorMin.y = 1.0f;
        rect->anchorMax.y = 1.0f;
        rect->pivot.y = 1.0f;
        rect->anchoredPosition.y = -static_cast<float>(place) * rect->sizeDelta.y;
    }
}

const std::vector<PlayerRank*>& GameManagerOffline::RankRows() const { return sPlayerRank; }

eng::Routine GameManagerOffline::DisplayFireworks() {
    eng::Vec3 cameraAt;
    if (eng::Camera* camera = eng::Camera::Main()) cameraAt = camera->gameObject().Position();
    eng::ObjectRef fireworks;
    // The effect is built to burst upwards; the -90 degree turn about x of a 3D scene has no
    // counterpart in a flat one.
    if (fireworksPrefab) fireworks = &eng::Instantiate(*fireworksPrefab, {cameraAt.x + 3.0f, cameraAt.y - 12.0f, 0.0f});
    if (eng::AudioSource* source = gameObject().GetComponent<eng::AudioSource>())
        source->Play();
    else if (gameController)
        gameController->PlaySoundFile(GameController::SOUND_FINISH);

    co_await eng::WaitForSeconds{kFinishPanelDelaySec};

    if (eng::GameObject* effect = fireworks.Get()) eng::Destroy(effect);
    if (eng::GameObject* panel = finishPanel.Get()) panel->SetActive(true);
}
