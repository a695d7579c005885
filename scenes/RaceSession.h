#pragma once
// What a track scene does besides the race itself: the keyboard and gamepad pedals, the
// whole-race driving aid of --autodrive, and the one-line race summary of --exit-after-race.
//
// A race can be started from the command line: `--race N` (0..7) with `--distance`, `--enemies`,
// `--level` and `--vehicle` (each defaulting to the value a fresh start has) writes the race
// setup into the game state as the race setup menu would, then starts the race through
// LoadMapScene(false).

#include <optional>
#include <string>
#include <string_view>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "scenes/TrackLayout.h"

namespace eng {
class NetworkSystem;
class Transport;
}  // namespace eng
struct RaceHud;
class VehicleController;
class UIController;

// The race setup given on the command line (LaunchOptions "race", "distance", "enemies",
// "level", "vehicle"); unset values are those of a fresh start.
struct RaceLaunch {
    int race = 0;
    int distance = 500;
    int enemies = 5;
    int level = 0;
    int vehicle = 0;
};
// nullopt when no --race was given.
std::optional<RaceLaunch> CommandLineRace();

// The flag value checks for --race, --distance, --enemies and --level: an error text, or empty.
std::string CheckRaceFlag(std::string_view value);
std::string CheckDistanceFlag(std::string_view value);
std::string CheckEnemiesFlag(std::string_view value);
std::string CheckLevelFlag(std::string_view value);

// Loads the first scene now, writes the race setup into the game state as the race setup menu
// would, and starts the race with LoadMapScene(false) (the track loads at the end of the first
// frame). Returns an error text when the first scene is missing, else "".
std::string StartRace(eng::Engine& engine, const RaceLaunch& launch);

// The vehicles of the running race: the online manager's list in a multiplayer race.
const std::vector<VehicleController*>& RaceVehicles();

// The race summary line: {"map":N,"distance":D,...,"racers":[...]} with the racers in rank
// order.
std::string RaceSummaryJson();

// Keyboard (arrows or A/D) and gamepad triggers drive the same pedal handlers as the on-screen
// pedals, so the pictures tip and the game state flags are set in one place (PedalInput writes
// only the flags). A key released while a finger still holds the on-screen pedal leaves the
// pedal held; a held key presses again after an empty tank made the vehicle let go.
class RaceKeys : public eng::Component {
public:
    eng::Ref<UIController> ui;
    eng::Ref<eng::Button> gasButton;
    eng::Ref<eng::Button> brakeButton;

protected:
    void OnUpdate() override;

private:
    bool m_Gas = false;
    bool m_Brake = false;
};

// With --exit-after-race: once the result panel is shown, prints RaceSummaryJson() on stdout and
// asks the engine to quit. In a multiplayer race the line waits until this device has seen every
// racer finish (at most kWaitForOthersSec after its own finish), and the host stays a little
// longer, until its clients have left (at most kHostLingerSec), so that they hear every finish.
class RaceExitReport : public eng::Component {
public:
    static constexpr double kWaitForOthersSec = 120.0;
    static constexpr double kHostLingerSec = 10.0;
    eng::ObjectRef resultPanel;

protected:
    void OnLateUpdate() override;

private:
    bool m_Printed = false;
    double m_PanelAtSec = -1.0;
    double m_PrintedAtSec = -1.0;
    long long m_CompletedFrame = -1;
};

// With --net-stats (benchmarks of a multiplayer race): logs the wall-clock moments of this
// device's first race frame and of its race start, the largest move between two drawn frames of a
// vehicle another device simulates (and the worst one beyond what its speed allows), on a client
// the bytes per second it received on the wire during the race and, on the host, the bytes each client was sent per second from the
// start of the race until the host's race is complete.
class NetStats : public eng::Component {
protected:
    void OnStart() override;
    void OnUpdate() override;
    void OnLateUpdate() override;

private:
    double m_StartSec = -1.0;
    std::vector<std::pair<int, std::uint64_t>> m_StartBytes;
    bool m_Reported = false;
    bool m_StartLogged = false;
    void MeasureJumps();
    void ReportJumps();
    struct Track {
        bool seen = false;
        eng::Vec2 at;
        float speed = 0.0f;
        std::uint8_t resets = 0;
        double beyondNewestSec = 0.0;
    };
    static constexpr float kJumpLogMetres = 0.05f;
    // What a drawn frame may move a vehicle beyond its speed x the frame (rounding, wheels).
    static constexpr float kSpeedMarginMetres = 0.01f;
    static constexpr int kMaxJumpLines = 200;
    static constexpr double kCatchUpSec = 1.0;
    int m_JumpLines = 0;
    int m_MarkedResets = 0;
    double m_AwayUntilSec = -1.0;
    std::unordered_map<eng::ObjectId, Track> m_Tracks;
    float m_LargestMove = 0.0f;
    float m_WorstExcess = 0.0f;  // beyond what speed allowed
    float m_WorstMoved = 0.0f;
    float m_WorstAllowed = 0.0f;
    // How far the drawn vehicles were from where their placements put them, and how far behind
    // the quickest arrival they were drawn.
    float m_WorstError = 0.0f;
    double m_ErrorSum = 0.0;
    long m_DrawnFrames = 0;
    double m_WorstDelaySec = 0.0;
    bool m_JumpsReported = false;
    bool m_ReceivedReported = false;
    double m_RaceStartSec = 0.0;
    // Bytes received since the race started, over every connection it had (a rejoin brings a
    // new one, whose count starts at 0).
    std::uint64_t m_Received = 0;
    const eng::Transport* m_CountedTransport = nullptr;
    std::uint64_t m_CountedBytes = 0;
    void CountReceived(const eng::NetworkSystem* network);
};

// Gives every racer of the race a RespawnOnCollision aimed at the start, so that a vehicle that
// falls below the ground or gets behind the back wall (the track's respawn zones, tagged
// "Respawn") is put back at the start instead of being lost to the race.
class RespawnNets : public eng::Component {
public:
    eng::Vec3 startPosition;

protected:
    void OnUpdate() override;
};

// Presses one of the player's controls on the HUD, as its handler would be reached (a replay).
enum class RaceControl : std::uint8_t;
void ApplyRaceControl(const RaceHud& hud, RaceControl control);

// Writes a recorded race's setup and the player's profile, part levels and best time before it
// into the game state and the store, so that its replay starts where it started.
struct RaceRecording;
void PrepareReplayState(const RaceRecording& recording);

// The scene's session object: the keys, the driving aid and the exit report as launched, and the
// race's recorder; or, when RaceReplays has a race queued, the replayer that drives it instead.
void AttachRaceSession(const RaceHud& hud, const TrackLayout& layout);
