#include "net/GameManagerOnline.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/network/NetworkPlacement.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/physics/WheelJoint2D.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiFactory.h"
#include "engine/network/NetworkSystem.h"
#include "net/LobbyManager.h"
#include "race/PlayerInfo.h"
#include "race/PlayerRank.h"
#include "race/RaceStandings.h"
#include "state/GameController.h"
#include "vehicle/VehicleController.h"

GameManagerOnline* GameManagerOnline::sInstance = nullptr;
std::vector<VehicleController*> GameManagerOnline::sVehicles;

namespace {
constexpr double kFirstRankPanelSec = 20.0;
constexpr std::size_t kClockSamples = 15;
constexpr float kGroundProbeTop = 2000.0f;
constexpr int kTopPartLevel = 20;
constexpr float kSpeedMargin = 1.5f;
constexpr float kFallSpeed = 15.0f;  // m/s a vehicle may gain off a crest, beyond its engine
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
    eng::NetworkPlacement::groundAt = nullptr;
}

void GameManagerOnline::OnStart() {
    iTotalFinish = 0;
    counted.clear();
    clockOffsets.clear();
    isOwnResultTaken = false;
    GameController::OtherPlayerCounter(0);
    lastHeardAt = eng::Time::UnscaledNow();
    if (IsActiveRace() && IsServer()) {
        SpawnEnemies();
        // The track's top surface: the first ground hit on the way down from high above.
        eng::NetworkPlacement::groundAt = [](float x) {
            const auto hit = eng::Physics2D::Raycast({x, kGroundProbeTop}, {0.0f, -1.0f}, 2.0f * kGroundProbeTop,
                                                     eng::CollisionCategory::Ground);
            return hit ? hit->point.y : std::numeric_limits<float>::quiet_NaN();
        };
    }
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
    ShowAway();
    // Finish flags that came from the host before this device saw the racer cross; this device's
    // own racer counts at the crossing it sees itself.
    for (const VehicleController* vehicle : sVehicles) {
        const PlayerInfo* info = vehicle->GetPlayerInfo();
        if (info && info->IsPlayerFinish() && !vehicle->IsTrueLocalPlayer()) CountFinish(*vehicle);
    }
    LimitPlacements();
    RankCalculation();
    TakeOwnResult();
    if (isRankPanelCreated) SortRankPanel();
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
        waitTime = kHostWaitSec;
    }
    if (GameController::IsRaceSync()) return;
    // The host's clock as the network layer reads it (the host's own, or the quickest ping's);
    // the replicated scene times only for a host that cannot be asked.
    const eng::NetworkSystem* network = eng::NetworkSystem::Current();
    double hostNow = network ? network->HostSceneSeconds() : std::numeric_limits<double>::quiet_NaN();
    if (!std::isfinite(hostNow)) hostNow = IsServer() ? serverTime : HostClockEstimate();
    if (hostNow <= waitTime) return;
    GameController::RaceSyncLateSec(hostNow - waitTime);
    GameController::IsRaceSync(true);
}

void GameManagerOnline::LimitPlacements() {
    if (!IsServer()) return;
    for (VehicleController* vehicle : sVehicles) {
        if (!vehicle->IsRemoteRacer()) continue;
        auto* placement = vehicle->gameObject().GetComponent<eng::NetworkPlacement>();
        if (!placement || placement->maxSpeed > 0.0f) continue;
        float radius = 0.5f;
        if (const eng::WheelJoint2D* joint = vehicle->backWheel.Get(); joint && joint->ConnectedBody())
            if (const auto* tyre = joint->ConnectedBody()->gameObject().GetComponent<eng::CircleCollider2D>())
                radius = tyre->Radius();
        // The rim's speed at the engine's best, with every upgrade.
        const float degPerSec = vehicle->speed + 20.0f * kTopPartLevel;
        const float top = degPerSec / 360.0f * 2.0f * 3.14159265f * radius;
        placement->maxSpeed = kSpeedMargin * top + kFallSpeed;
        const eng::Vec3 start = vehicle->StartPosition();
        placement->returnPoint = eng::Vec2{start.x, start.y};
    }
}

void GameManagerOnline::ShowAway() {
    const eng::NetworkSystem* network = eng::NetworkSystem::Current();
    if (!network) return;
    // A host silent for a second has lost this device, whether or not the connection has timed
    // out yet: the race goes on without it.
    const bool away = network->IsRejoining() || (!IsServer() && network->SilentForSec() > kAwayAfterSilenceSec);
    if (away != isAway) {
        isAway = away;
        // The player's own vehicle waits while the race cannot see it, back where the others last
        // saw it (the host holds it at the last placement it took).
        if (VehicleController* own = VehicleController::FindLocalPlayer()) {
            if (isAway) {
                own->IsStopVehicle(true);
                auto* placement = own->gameObject().GetComponent<eng::NetworkPlacement>();
                const PlayerInfo* info = own->GetPlayerInfo();
                if (placement && GameController::IsRaceStarted() && !(info && info->IsPlayerFinish()))
                    placement->ReturnTo(network->LastHeardSec() - kLastTakenBeforeSec);
            } else {
                own->IsStartVehicle(true);
            }
        }
        ShowReconnecting(isAway);
        // The host's clock goes on: what arrives next is read afresh.
        if (!isAway) clockOffsets.clear();
    }
    for (VehicleController* vehicle : sVehicles) {
        const eng::NetworkIdentity* identity = vehicle->gameObject().GetComponent<eng::NetworkIdentity>();
        const PlayerInfo* info = vehicle->GetPlayerInfo();
        if (!identity || !info || vehicle->IsTrueLocalPlayer()) continue;
        const bool held = network->IsHeld(identity->NetId());
        for (PlayerRank* row : sPlayerRank)
            if (row && row->playerInfo.Get() == info) row->isAway = held;
        const eng::ObjectId id = vehicle->gameObject().Id();
        if (held == markedAway.contains(id)) continue;
        if (held) {
            markedAway.insert(id);
            VehicleController::SetPlayerName(vehicle->gameObject(), info->PlayerName() + " - reconnecting...",
                                             eng::Color{0.55f, 0.55f, 0.55f, 1.0f});
            eng::Log::Info("GameManagerOnline: " + info->PlayerName() + " is reconnecting");
        } else {
            markedAway.erase(id);
            VehicleController::SetPlayerName(vehicle->gameObject(), info->PlayerName(), info->PlayerColor());
        }
    }
}

void GameManagerOnline::ShowReconnecting(bool show) {
    eng::GameObject* banner = reconnectBanner.Get();
    if (!banner && show) {
        eng::GameObject* hud = eng::Engine::Current().FindObject("HUD");
        if (!hud) return;
        eng::Image& panel = eng::CreatePanel(*hud, "PanelReconnecting", eng::Color{0.08f, 0.1f, 0.16f, 0.85f}, 18.0f);
        // Left of the rank panel, over the road ahead of the player's own car.
        eng::RectTransform::Of(panel.gameObject()).Place({0.5f, 0.5f}, {-170.0f, 120.0f}, {480.0f, 96.0f});
        eng::Label& text = eng::CreateLabel(panel.gameObject(), "Text", "Reconnecting...", 44.0f);
        eng::RectTransform::Of(text.gameObject()).Stretch();
        banner = &panel.gameObject();
        reconnectBanner = banner;
    }
    if (banner) banner->SetActive(show);
}

double GameManagerOnline::HostClockEstimate() const {
    if (clockOffsets.empty()) return -1.0;
    std::vector<double> sorted = clockOffsets;
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2), sorted.end());
    const eng::NetworkSystem* network = eng::NetworkSystem::Current();
    const double oneWay = network ? network->RoundTripSec(1) / 2.0 : 0.0;
    // A value is read at the start of the frame after it arrived: half a frame late on average.
    return eng::Time::UnscaledNow() + sorted[sorted.size() / 2] + oneWay + eng::Time::kFrameDeltaTime / 2.0;
}

float GameManagerOnline::HostFinishTime(const VehicleController& vehicle) {
    const float now = GameController::RaceTime();
    const eng::NetworkSystem* network = eng::NetworkSystem::Current();
    const eng::NetworkIdentity* identity = vehicle.gameObject().GetComponent<eng::NetworkIdentity>();
    if (!network || !identity) return now;
    const auto* placement = vehicle.gameObject().GetComponent<eng::NetworkPlacement>();
    const double drawDelay = placement ? placement->DrawDelaySec() : eng::NetworkPlacement::kInitialDelaySec;
    const double lag = drawDelay + network->RoundTripSec(identity->Owner()) / 2.0;
    return std::max(0.0f, now - static_cast<float>(lag));
}

// The local player's finish as the host timed and ranked it; its rank may still move while the
// racers that finished about the same moment are sorted by time.
void GameManagerOnline::TakeOwnResult() {
    for (const VehicleController* vehicle : sVehicles) {
        if (!vehicle->IsTrueLocalPlayer()) continue;
        const PlayerInfo* info = vehicle->GetPlayerInfo();
        if (!info || !info->IsPlayerFinish()) return;
        if (!IsServer()) {
            if (!(info->ReceivedBits() & PlayerInfo::kTimeBit)) return;
            if (!isOwnResultTaken) {
                GameController::PlayerTime(info->PlayerTime());
                GameController::SetBestTime(info->PlayerTime());
                isOwnResultTaken = true;
            }
        }
        GameController::PlayerRank(info->PlayerRank());
        return;
    }
}

void GameManagerOnline::WatchHost() {
    if (IsServer() || isHostLost) return;
    const double now = eng::Time::UnscaledNow();
    // A connection that can come back is the network layer's to give up on.
    if (const eng::NetworkSystem* network = eng::NetworkSystem::Current(); network && (network->CanRejoin() || network->IsRejoining())) {
        lastHeardAt = now;
        return;
    }
    if (serverTime != lastHeardServerTime) {
        lastHeardServerTime = serverTime;
        lastHeardAt = now;
    }
    if (now - lastHeardAt < kHostSilenceSec) return;
    isHostLost = true;
    eng::Log::Info("GameManagerOnline: the host has gone quiet; back to the menu");
    if (LobbyManager* lobby = LobbyManager::s_Singleton) lobby->OnHostLost();
}

void GameManagerOnline::RankCalculation() {
    if (!IsServer()) return;
    RaceStandings::RankByDistance(sVehicles, iTotalFinish);
    // Another device's player is timed a little before the host sees it cross: the finished
    // racers share out the ranks they hold in the order of their times.
    std::vector<PlayerInfo*> finished;
    std::vector<int> ranks;
    for (const VehicleController* vehicle : sVehicles)
        if (PlayerInfo* info = vehicle->GetPlayerInfo(); info && info->IsPlayerFinish()) {
            finished.push_back(info);
            ranks.push_back(info->PlayerRank());
        }
    std::stable_sort(finished.begin(), finished.end(),
                     [](const PlayerInfo* a, const PlayerInfo* b) { return a->PlayerTime() < b->PlayerTime(); });
    std::sort(ranks.begin(), ranks.end());
    for (std::size_t i = 0; i < finished.size(); ++i) finished[i]->PlayerRank(ranks[i]);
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
    // On a client another racer is through when the host says so (its time comes with it).
    if (!IsServer() && !vehicle.IsTrueLocalPlayer()) return;
    CountFinish(vehicle);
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
    if (!NetRecords::Read(reader, received, mask, initial)) return false;
    serverTime = received.serverTime;
    if (mask & kServerTimeBit) {
        clockOffsets.push_back(static_cast<double>(serverTime) - eng::Time::UnscaledNow());
        if (clockOffsets.size() > kClockSamples) clockOffsets.erase(clockOffsets.begin());
    }
    return true;
}
