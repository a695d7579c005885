#pragma once
// GameManagerOnline: the race manager of a multiplayer race, beside the single-player one in
// every track scene (which hands it GameFinish, DisplayRankPanel and OnClickRankPanel).
//
// On the host it spawns the computer opponents for everybody, publishes its scene time
// (`serverTime`, replicated, change bit 1) so that every device starts its countdown together,
// and ranks every racer; the ranks reach the clients through the racer infos. On every device it
// counts finishes, keeps the rank panel and celebrates its own player's finish.
//
// Synchronisation: every device starts counting down when the host's scene is 1.5 s old, on the
// host's clock as the network layer reads it (NetworkSystem::HostSceneSeconds: a client takes it
// from the ping with the quickest round trip). The moment falls inside a frame; the count then
// runs that much short, so that every device's race clock reads 0 at the same instant (a client
// that loads late joins the count where it is). Against a host that answers no pings, a client
// reads the host's scene times as they arrive, each moved on by half the measured round trip
// (the median of the recent ones).
//
// Finishes: a racer counts once, either when this device sees it cross the line (GameFinish) or
// when its finish flag arrives from the host first, which is the rule for opponents on a client
// (their placements trail the host's). The race is complete here once every racer in the list has
// counted. A racer that leaves the race leaves the list; its counted finish stays counted.
//
// One time per racer: the host's. The host times another device's player at the moment that
// player's vehicle crossed, as far as its placements tell (what it draws lags by the drawing delay
// and half the round trip); a client takes its own player's time, rank and best time from the
// host when they arrive. Finished racers are ranked by their times.
//
// A client whose host has gone quiet (no new scene time for kHostSilenceSec, or the connection
// reported lost) leaves the race for the menu, where the lobby shows why, unless the network
// layer can take it back into the game: then its own vehicle stands still under a
// "Reconnecting..." banner until it is back (or the grace period is over), put back where the
// others last saw it. A host silent for kAwayAfterSilenceSec counts as lost for that, even before
// the connection times out. Every device shows a
// racer whose player is away that way as "reconnecting" above its vehicle, held where it was.
//
// The host believes another device's placements only as far as that player's vehicle can go: its
// top speed with every engine upgrade, half as much again and a fall's worth on top, never below
// the ground, and back to the start only as a respawn does (NetworkPlacement::Plausible).
//
// In a single-player race it stays idle.

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Prefab.h"
#include "engine/network/NetworkBehaviour.h"
#include "net/NetRecords.h"

class GameController;
class PlayerRank;
class VehicleController;

class GameManagerOnline : public eng::NetworkBehaviour {
public:
    static constexpr std::uint32_t kServerTimeBit = NetRecords::GameManagerOnlineRecord::kServerTimeBit;
    static constexpr float kHostWaitSec = 1.5f;
    static constexpr double kHostSilenceSec = 6.0;
    static constexpr double kAwayAfterSilenceSec = 1.0;
    // The last placement the host took from this device left about this long before the host's
    // last message came (a one-way trip and half a send interval).
    static constexpr double kLastTakenBeforeSec = 0.1;

    static GameManagerOnline* sInstance;
    // Every vehicle of a multiplayer race, on every device; each vehicle adds itself in its
    // first-frame step and leaves when destroyed.
    static std::vector<VehicleController*> sVehicles;

    // Scene content, as for the single-player manager.
    eng::ObjectRef rankPanel;
    eng::ObjectRef rankContentPanel;
    eng::ObjectRef finishPanel;
    const eng::Prefab* rowPrefab = nullptr;
    const eng::Prefab* fireworksPrefab = nullptr;
    std::vector<const eng::Prefab*> vehiclePrefabs;  // by vehicle number
    std::vector<eng::ObjectRef> enemyVehicles;

    float ServerTime() const { return serverTime; }
    void ServerTime(float value) { SetReplicated(serverTime, value, kServerTimeBit); }
    float WaitTime() const { return waitTime; }

    void GameFinish(VehicleController& vehicle);
    // On the host: the race time at which another device's vehicle crossed the line, seen now.
    static float HostFinishTime(const VehicleController& vehicle);
    // On a client: the host's scene time now, as far as this device can tell (-1 before any).
    double HostClockEstimate() const;
    void DisplayRankPanel(bool isDisplay);
    void OnClickRankPanel();
    int TotalFinish() const { return iTotalFinish; }
    bool IsRankPanelActive() const { return isRankPanelActive; }
    const std::vector<PlayerRank*>& RankRows() const { return sPlayerRank; }

    bool IsHostLost() const { return isHostLost; }

    // A racer that finished and then left the race (its player went home): kept for the results.
    struct Departed {
        std::string id;
        std::string name;
        int rank = 0;
        float time = 0.0f;
        float distance = 0.0f;
    };
    const std::vector<Departed>& DepartedFinishers() const { return departed; }
    // A vehicle of the race is going away.
    void NoteDeparture(const VehicleController& vehicle);

    bool OnSerialize(eng::NetWriter& writer, bool initial) override;
    [[nodiscard]] bool OnDeserialize(eng::NetReader& reader, bool initial) override;

protected:
    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;
    void OnDestroy() override;

private:
    bool IsActiveRace() const;
    void SpawnEnemies();
    void SyncRace();
    void CountFinish(const VehicleController& vehicle);
    void WatchHost();
    void RankCalculation();
    void TakeOwnResult();
    void ShowAway();
    void LimitPlacements();
    void ShowReconnecting(bool isAway);
    void SortRankPanel();
    void CreateRankPanel();

    float serverTime = 0.0f;
    float waitTime = kHostWaitSec;
    std::vector<PlayerRank*> sPlayerRank;
    GameController* gameController = nullptr;
    eng::ObjectRef startPosition;
    bool isFirstPanelDisplayed = false;
    int iTotalFinish = 0;
    bool isRankPanelCreated = false;
    bool isRankPanelActive = false;
    std::unordered_set<eng::ObjectId> counted;
    std::vector<Departed> departed;
    std::vector<double> clockOffsets;  // received host scene time - local time, newest last
    bool isOwnResultTaken = false;
    bool isAway = false;                       // this client is trying to get back in
    std::unordered_set<eng::ObjectId> markedAway;  // vehicles shown as reconnecting
    eng::ObjectRef reconnectBanner;
    float lastHeardServerTime = 0.0f;
    double lastHeardAt = 0.0;
    bool isHostLost = false;
};
