/*
 * Drives a single-player race from spawning to the player's finish. OnStart spawns the vehicles;
 * each update ranks sVehicles, then sorts the panel rows, whose order depends on those ranks.
 * GameFinish counts arrivals and, for the player, opens the rank panel and starts the fireworks
 * routine. Ranking, opponents, rows and fireworks are delegated to RaceStandings, while this class
 * keeps the state they work on. In a multiplayer race it spawns and ranks nothing, and its public
 * calls that change the race or panel go to the online manager.
 */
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
#include "net/GameManagerOnline.h"
#include "race/PlayerInfo.h"
#include "race/PlayerRank.h"
#include "race/RaceStandings.h"
#include "state/Catalogue.h"
#include "state/GameController.h"
#include "vehicle/VehicleController.h"

GameManagerOffline* GameManagerOffline::sInstance = nullptr;
std::vector<VehicleController*> GameManagerOffline::sVehicles;

namespace {
constexpr double kFirstRankPanelSec = 20.0;
}  // namespace

void GameManagerOffline::OnCreate() {
    sInstance = this;
    // Prefers the controller found in this scene; the global instance is only the fallback.
    gameController = GameController::FindInScene();
    if (!gameController) gameController = GameController::Instance();
    eng::GameObject* respawn = eng::FindWithTag("Respawn");
    // Without a "Respawn" object the manager's own position serves as the start.
    startPosition = respawn ? respawn : &gameObject();
}

void GameManagerOffline::OnEnable() { eng::Platform::KeepScreenAwake(true); }
// Undoes OnEnable, so the screen is held awake only while this manager is enabled.
void GameManagerOffline::OnDisable() { eng::Platform::KeepScreenAwake(false); }

void GameManagerOffline::OnDestroy() {
    // Clears the pointer only if it is still this one; otherwise a manager that had already
    // registered itself would be lost.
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
    // With 13 templates the valid ids are 0 to 12; -1 and 13 give nullptr, which callers must
    // check.
    if (vehicleId < 0 || vehicleId >= static_cast<int>(vehiclePrefabs.size())) return nullptr;
    return vehiclePrefabs[static_cast<std::size_t>(vehicleId)];
}

eng::Vec3 GameManagerOffline::StartPoint() const {
    const eng::GameObject* start = startPosition.Get();
    return start ? start->Position() : gameObject().Position();
}

void GameManagerOffline::SpawnPlayer() {
    // The same clamp the menu shows a stored id through: a hand-edited 999 races vehicle 0.
    const eng::Prefab* prefab = VehiclePrefab(Catalogue::IndexOr0(GameController::VehicleID(), Catalogue::kVehicles));
    if (!prefab) return;
    eng::GameObject& vehicle = eng::Instantiate(*prefab, StartPoint());
    playerVehicle = &vehicle;
    vehicle.Tag("Player");
    if (PlayerInfo* info = vehicle.GetComponent<PlayerInfo>()) {
        info->PlayerName(GameController::GetPlayerName());
        info->PlayerColor(GameController::PlayerColor());
        info->PlayerAvatar(0);
        // A starting value only: the ranking in OnUpdate replaces it.
        info->PlayerRank(1);
    }
}

void GameManagerOffline::SpawnEnemies() {
    // Cleared before the controller check, so an early return leaves no old references behind.
    enemyVehicles.clear();
    if (!gameController) return;
    enemyVehicles = RaceStandings::SpawnOpponents(*gameController, vehiclePrefabs, StartPoint(), GameController::TotalEnemies());
}

void GameManagerOffline::OnUpdate() {
    if (GameController::IsMultiplayer()) return;
    RankCalculation();
    if (isRankPanelCreated) SortRankPanel();
    // Opens the panel once, 20 seconds after the scene loaded. The flag keeps later frames from
    // reopening it after the player has closed it.
    if (!isFirstPanelDisplayed && eng::Time::TimeSinceSceneLoad() > kFirstRankPanelSec) {
        DisplayRankPanel(true);
        isFirstPanelDisplayed = true;
    }
}

void GameManagerOffline::RankCalculation() { RaceStandings::RankByDistance(sVehicles, iTotalFinish); }

void GameManagerOffline::GameFinish(VehicleController& vehicle) {
    if (GameController::IsMultiplayer()) {
        if (GameManagerOnline::sInstance) GameManagerOnline::sInstance->GameFinish(vehicle);
        return;
    }
    ++iTotalFinish;
    // The finisher is counted first, so the last one completes the race: with 4 vehicles listed,
    // the fourth call compares 4 >= 4. The list shrinks when a vehicle is destroyed, so the target
    // can drop during the race.
    if (iTotalFinish >= static_cast<int>(sVehicles.size())) GameController::IsRaceCompleted(true);
    if (vehicle.gameObject().CompareTag("Player")) {
        DisplayRankPanel(true);
        StartRoutine(DisplayFireworks());
    }
}

void GameManagerOffline::DisplayRankPanel(bool isDisplay) {
    if (GameController::IsMultiplayer()) {
        if (GameManagerOnline::sInstance) GameManagerOnline::sInstance->DisplayRankPanel(isDisplay);
        return;
    }
    // Rows are built on first display, from the vehicles registered by then; one that joins
    // sVehicles later gets no row.
    if (!isRankPanelCreated) CreateRankPanel();
    isRankPanelActive = isDisplay;
    if (eng::GameObject* panel = rankPanel.Get()) panel->SetActive(isRankPanelActive);
}

void GameManagerOffline::OnClickRankPanel() {
    if (GameController::IsMultiplayer()) {
        if (GameManagerOnline::sInstance) GameManagerOnline::sInstance->OnClickRankPanel();
        return;
    }
    isRankPanelActive = !isRankPanelActive;
    if (eng::GameObject* panel = rankPanel.Get()) panel->SetActive(isRankPanelActive);
}

void GameManagerOffline::CreateRankPanel() {
    // From here on OnUpdate sorts the rows every frame, also while the panel is hidden.
    isRankPanelCreated = true;
    RaceStandings::CreateRows(rowPrefab, rankContentPanel.Get(), sVehicles, sPlayerRank);
    // Must follow CreateRows, which fills the row list that the fitting takes.
    RaceStandings::FitPanel(rankPanel.Get(), rankContentPanel.Get(), sPlayerRank);
}

void GameManagerOffline::SortRankPanel() { RaceStandings::SortRows(sPlayerRank); }

const std::vector<PlayerRank*>& GameManagerOffline::RankRows() const { return sPlayerRank; }

eng::Routine GameManagerOffline::DisplayFireworks() {
    return RaceStandings::DisplayFireworks(*this, fireworksPrefab, finishPanel, gameController);
}
