/*
 * Keeps the running order of a race and puts it on the rank panel. RankByDistance sorts the
 * vehicles by x and stores a rank in each unfinished racer's info. SortRows then orders the rows
 * by what PlayerRank::Rank() returns, so it has to run after the ranks are stored if the panel is
 * to show the current order. FitPanel takes its measure from the first row and therefore follows
 * CreateRows. Spawning opponents and playing the fireworks take no part in the ranking, and the
 * namespace keeps no state between calls.
 */
#include "race/RaceStandings.h"

#include <algorithm>

#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/Random.h"
#include "engine/network/NetworkIdentity.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/RectTransform.h"
#include "race/PlayerInfo.h"
#include "race/PlayerRank.h"
#include "state/GameController.h"
#include "vehicle/VehicleController.h"

namespace RaceStandings {
namespace {

constexpr float kFinishPanelDelaySec = 6.0f;

void PutSpriteOnLayer(eng::GameObject* object, const std::string& layer) {
    if (!object) return;
    if (auto* sprite = object->GetComponent<eng::SpriteRenderer>()) sprite->sortingLayer = layer;
}

}  // namespace

void RankByDistance(std::vector<VehicleController*>& vehicles, int totalFinished) {
    // The comparison is strict, as std::sort requires, so two vehicles at the same x count as
    // equal and may come out in either order.
    std::sort(vehicles.begin(), vehicles.end(), [](const VehicleController* a, const VehicleController* b) {
        return b->gameObject().Position().x < a->gameObject().Position().x;
    });
    int r = 1;
    for (VehicleController* vehicle : vehicles) {
        PlayerInfo* info = vehicle->GetPlayerInfo();
        if (!info) info = vehicle->gameObject().GetComponent<PlayerInfo>();
        // A skipped racer uses up no number. With totalFinished 1 and the order finished, A, B,
        // racer A gets 1 + 1 = 2 and B gets 3.
        if (!info || info->IsPlayerFinish()) continue;
        info->PlayerRank(r + totalFinished);
        ++r;
    }
}

void CreateRows(const eng::Prefab* rowPrefab, eng::GameObject* content, const std::vector<VehicleController*>& vehicles,
                std::vector<PlayerRank*>& rows) {
    if (!rowPrefab || !content) return;
    for (VehicleController* vehicle : vehicles) {
        eng::GameObject& row = eng::Instantiate(*rowPrefab, {}, 0.0f, content);
        PlayerRank* rank = row.GetComponent<PlayerRank>();
        if (!rank) continue;
        // This has to be set before SortRows runs below, because the rows are compared by the rank
        // of their racer.
        rank->playerInfo = vehicle->gameObject().GetComponent<PlayerInfo>();
        rows.push_back(rank);
    }
    SortRows(rows);
}

void SortRows(std::vector<PlayerRank*>& rows) {
    // The stable sort keeps rows of equal rank in their previous order, so they do not swap places
    // from one call to the next.
    std::stable_sort(rows.begin(), rows.end(), [](const PlayerRank* a, const PlayerRank* b) { return a->Rank() < b->Rank(); });
    // The container has no layout of its own: each row goes to its place from the top, one row
    // height apart, keeping the template's own anchors across.
    for (std::size_t place = 0; place < rows.size(); ++place) {
        auto* rect = rows[place]->gameObject().GetComponent<eng::RectTransform>();
        if (!rect) continue;
        // With anchors and pivot on the top edge, y counts down from the container's top: place 2
        // with rows 40 high lands at -80.
        rect->anchorMin.y = 1.0f;
        rect->anchorMax.y = 1.0f;
        rect->pivot.y = 1.0f;
        rect->anchoredPosition.y = -static_cast<float>(place) * rect->sizeDelta.y;
    }
}

void FitPanel(eng::GameObject* panel, eng::GameObject* content, const std::vector<PlayerRank*>& rows) {
    if (!panel || !content || rows.empty()) return;
    auto* panelRect = panel->GetComponent<eng::RectTransform>();
    auto* contentRect = content->GetComponent<eng::RectTransform>();
    auto* rowRect = rows.front()->gameObject().GetComponent<eng::RectTransform>();
    if (!panelRect || !contentRect || !rowRect) return;
    // The header and margins are what the panel has beyond its content, so this must be read
    // before the content height changes. A panel of 500 around content of 400 gives 100; three
    // rows of 50 then make the content 150 and the panel 250. A second call finds 100 again.
    const float chrome = panelRect->sizeDelta.y - contentRect->sizeDelta.y;
    contentRect->sizeDelta.y = static_cast<float>(rows.size()) * rowRect->sizeDelta.y;
    panelRect->sizeDelta.y = chrome + contentRect->sizeDelta.y;
}

void SetVehicleLayer(eng::GameObject& vehicle, const std::string& layer) {
    PutSpriteOnLayer(&vehicle, layer);
    for (int i = 1; i <= 4; ++i) PutSpriteOnLayer(vehicle.GetChild(i), layer);
    // Index 9 exists only from ten children on. The driver's own count bounds the inner loop, so
    // two pieces are enough.
    if (vehicle.ChildCount() > 9) {
        eng::GameObject* driver = vehicle.GetChild(9);
        for (int i = 0; i < 3 && i < driver->ChildCount(); ++i) PutSpriteOnLayer(driver->GetChild(i), layer);
    }
}

std::vector<eng::ObjectRef> SpawnOpponents(const GameController& controller,
                                           const std::vector<const eng::Prefab*>& vehiclePrefabs, eng::Vec3 start,
                                           int totalEnemies, const std::function<void(eng::GameObject&)>& made) {
    std::vector<eng::ObjectRef> spawned;
    if (totalEnemies <= 0) return spawned;
    const auto& names = controller.EnemyNames();
    const auto& vehicles = controller.EnemyVehicles();
    const int rosterLength = static_cast<int>(names.size());
    // One index reads both lists, so names and vehicles must run in parallel. It wraps at the end:
    // a roster of 5 entered at 4 continues with 0, then 1.
    int a = eng::Random::Range(0, rosterLength);
    for (int i = 0; i < totalEnemies; ++i) {
        const int vehicleId = vehicles[static_cast<std::size_t>(a)];
        const eng::Prefab* prefab = vehicleId >= 0 && vehicleId < static_cast<int>(vehiclePrefabs.size())
                                        ? vehiclePrefabs[static_cast<std::size_t>(vehicleId)]
                                        : nullptr;
        if (!prefab) {
            // The empty ref keeps the result at totalEnemies entries, with entry i belonging to
            // opponent i.
            spawned.emplace_back();
            continue;
        }
        const eng::Vec3 at{start.x - static_cast<float>(i), start.y, start.z};
        eng::GameObject& vehicle = made ? eng::InstantiateNetworked(*prefab, at) : eng::Instantiate(*prefab, at);
        spawned.emplace_back(&vehicle);
        vehicle.Tag("Enemy");
        // The layer follows the spawn order while the id follows the roster: the first opponent,
        // taken from entry 4, is on layer Enemy1 with id Enemy5.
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
        if (made) made(vehicle);
    }
    return spawned;
}

eng::Routine DisplayFireworks(eng::Component& owner, const eng::Prefab* fireworksPrefab, eng::ObjectRef finishPanel,
                              GameController* gameController) {
    eng::Vec3 cameraAt;
    if (eng::Camera* camera = eng::Camera::Main()) cameraAt = camera->gameObject().Position();
    eng::ObjectRef fireworks;
    // The effect is built to burst upwards; the -90 degree turn about x of a 3D scene has no
    // counterpart in a flat one.
    if (fireworksPrefab) fireworks = &eng::Instantiate(*fireworksPrefab, {cameraAt.x + 3.0f, cameraAt.y - 12.0f, 0.0f});
    if (eng::AudioSource* source = owner.gameObject().GetComponent<eng::AudioSource>())
        source->Play();
    else if (gameController)
        gameController->PlaySoundFile(GameController::SOUND_FINISH);

    co_await eng::WaitForSeconds{kFinishPanelDelaySec};

    // Both refs are resolved again after the wait, since either object may have been destroyed
    // meanwhile. The panel is shown even when there was no effect to play.
    if (eng::GameObject* effect = fireworks.Get()) eng::Destroy(effect);
    if (eng::GameObject* panel = finishPanel.Get()) panel->SetActive(true);
}

}  // namespace RaceStandings
