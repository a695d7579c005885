/*
 * Drives a multiplayer race frame by frame: OnUpdate settles the synchronised start, checks that
 * the host is still heard, counts finishes, ranks and sorts the panel, in that order. The host
 * writes serverTime and computes the ranks, while clients read serverTime as both start signal and
 * sign of life. Vehicles report through the shared sVehicles list and GameFinish, and both routes
 * to a finish meet in CountFinish, which ignores repeats.
 */
#include "net/GameManagerOnline.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/network/NetworkSystem.h"
#include "net/LobbyManager.h"
#include "race/PlayerInfo.h"
#include "race/RaceStandings.h"
#include "state/GameController.h"
#include "vehicle/VehicleController.h"

GameManagerOnline* GameManagerOnline::sInstance = nullptr;
std::vector<VehicleController*> GameManagerOnline::sVehicles;

namespace {
constexpr double kFirstRankPanelSec = 20.0;
}  // namespace

bool GameManagerOnline::IsActiveRace() const { return GameController::IsMultiplayer() && IsClient(); }

void GameManagerOnline::OnCreate() {
    sInstance = this;
    gameController = GameController::FindInScene();
    if (!gameController) gameController = GameController::Instance();
    // Without an object tagged "Respawn" the opponents start from this manager's own position.
    eng::GameObject* respawn = eng::FindWithTag("Respawn");
    startPosition = respawn ? respawn : &gameObject();
}

void GameManagerOnline::OnDestroy() {
    if (sInstance == this) sInstance = nullptr;
}

void GameManagerOnline::OnStart() {
    iTotalFinish = 0;
    counted.clear();
    GameController::OtherPlayerCounter(0);
    // Silence is measured from the race start, so a host that is never heard is given up after 6 s
    // too.
    lastHeardAt = eng::Time::UnscaledNow();
    if (IsActiveRace() && IsServer()) SpawnEnemies();
}

void GameManagerOnline::SpawnEnemies() {
    if (!gameController) return;
    const eng::GameObject* start = startPosition.Get();
    const eng::Vec3 at = start ? start->Position() : gameObject().Position();
    enemyVehicles = RaceStandings::SpawnOpponents(*gameController, vehiclePrefabs, at, GameController::TotalEnemies(),
                                                  [](eng::GameObject& vehicle) {
                                                      // Driven by the host, owned by no client.
                                                      if (eng::NetworkSystem* network = eng::NetworkSystem::Current())
                                                          network->Spawn(vehicle, eng::kNoConnection);
                                                  });
}

void GameManagerOnline::OnUpdate() {
    if (!IsActiveRace()) return;
    SyncRace();
    WatchHost();
    // Finish flags that came from the host before this device saw the racer cross; this device's
    // own racer counts at the crossing it sees itself.
    for (const VehicleController* vehicle : sVehicles) {
        const PlayerInfo* info = vehicle->GetPlayerInfo();
        if (info && info->IsPlayerFinish() && !vehicle->IsTrueLocalPlayer()) CountFinish(*vehicle);
    }
    // Follows the loop because the ranking takes the finish total that the loop may just have
    // raised.
    RankCalculation();
    if (isRankPanelCreated) SortRankPanel();
    // Opens the panel once, 20 s into the scene; the flag keeps a panel the player then closes
    // from reopening in the next frame.
    if (!isFirstPanelDisplayed && eng::Time::TimeSinceSceneLoad() > kFirstRankPanelSec) {
        DisplayRankPanel(true);
        isFirstPanelDisplayed = true;
    }
}

void GameManagerOnline::SyncRace() {
    if (IsServer()) {
        ServerTime(static_cast<float>(eng::Time::TimeSinceSceneLoad()));
        waitTime = kHostWaitSec;
    } else {
        waitTime = kClientWaitSec;
    }
    // The host compares the time it wrote just above, while a client compares the last one
    // received: 1.3 passes a client's 1.2 but not the host's 1.5.
    if (!GameController::IsRaceSync() && serverTime > waitTime) GameController::IsRaceSync(true);
}

void GameManagerOnline::WatchHost() {
    if (IsServer() || isHostLost) return;
    const double now = eng::Time::UnscaledNow();
    // A change of value is the sign of life, not its size. With the last change at 100.0 on the
    // local clock, the host counts as lost from 106.0 on.
    if (serverTime != lastHeardServerTime) {
        lastHeardServerTime = serverTime;
        lastHeardAt = now;
    }
    if (now - lastHeardAt < kHostSilenceSec) return;
    // Stays set, so the early return above keeps the lobby from being told again every frame.
    isHostLost = true;
    eng::Log::Info("GameManagerOnline: the host has gone quiet; back to the menu");
    if (LobbyManager* lobby = LobbyManager::s_Singleton) lobby->OnHostLost();
}

void GameManagerOnline::RankCalculation() {
    if (!IsServer()) return;
    RaceStandings::RankByDistance(sVehicles, iTotalFinish);
}

void GameManagerOnline::CountFinish(const VehicleController& vehicle) {
    // The set of object ids makes a second report harmless, such as the host's finish flag
    // arriving after this device saw the crossing.
    if (!counted.insert(vehicle.gameObject().Id()).second) return;
    ++iTotalFinish;
    if (iTotalFinish >= static_cast<int>(sVehicles.size())) GameController::IsRaceCompleted(true);
}

void GameManagerOnline::NoteDeparture(const VehicleController& vehicle) {
    const PlayerInfo* info = vehicle.GetPlayerInfo();
    // A racer that leaves unfinished gets no entry. For a finisher the values are copied, as its
    // PlayerInfo goes away with the vehicle.
    if (!info || !info->IsPlayerFinish()) return;
    departed.push_back({info->PlayerId(), info->PlayerName(), info->PlayerRank(), info->PlayerTime(), info->PlayerDistance()});
}

void GameManagerOnline::GameFinish(VehicleController& vehicle) {
    CountFinish(vehicle);
    // Every crossing seen here is counted, but the panel and the fireworks belong to this device's
    // own player.
    if (vehicle.IsLocalPlayer()) {
        DisplayRankPanel(true);
        StartRoutine(RaceStandings::DisplayFireworks(*this, fireworksPrefab, finishPanel, gameController));
    }
}

void GameManagerOnline::DisplayRankPanel(bool isDisplay) {
    if (!isRankPanelCreated) CreateRankPanel();
    isRankPanelActive = isDisplay;
    if (eng::GameObject* panel = rankPanel.Get()) panel->SetActive(isRankPanelActive);
}

void GameManagerOnline::OnClickRankPanel() {
    isRankPanelActive = !isRankPanelActive;
    if (eng::GameObject* panel = rankPanel.Get()) panel->SetActive(isRankPanelActive);
}

void GameManagerOnline::CreateRankPanel() {
    isRankPanelCreated = true;
    // Rows made earlier stay in the container; only the list starts again.
    sPlayerRank.clear();
    RaceStandings::CreateRows(rowPrefab, rankContentPanel.Get(), sVehicles, sPlayerRank);
    RaceStandings::FitPanel(rankPanel.Get(), rankContentPanel.Get(), sPlayerRank);
}

void GameManagerOnline::SortRankPanel() { RaceStandings::SortRows(sPlayerRank); }

bool GameManagerOnline::OnSerialize(eng::NetWriter& writer, bool initial) {
    return NetRecords::Write(writer, NetRecords::GameManagerOnlineRecord{serverTime}, ChangeMask(), initial);
}

bool GameManagerOnline::OnDeserialize(eng::NetReader& reader, bool initial) {
    NetRecords::GameManagerOnlineRecord received{serverTime};
    std::uint32_t mask = 0;
    // Reading into a separate record leaves serverTime untouched when the read fails. The value is
    // then assigned directly, not through the setter that marks it for replication.
    if (!NetRecords::Read(reader, received, mask, initial)) return false;
    serverTime = received.serverTime;
    return true;
}
