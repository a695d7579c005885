/*
 * Starts races and equips a track scene to play, record, replay or measure them. StartRace passes
 * the launch choices through GameController and loads the title scene, then the track. There
 * AttachRaceSession creates one session object: a queued recording gets a replayer, whose presses
 * go through ApplyRaceControl, while a live race gets RaceKeys and, in single player, a recorder.
 * Both single-player paths seed the random source first, so that a replay draws the same numbers.
 * The optional reports read the vehicles and race state as the race runs and print once it is
 * over.
 */
#include "scenes/RaceSession.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Random.h"
#include "engine/input/Input.h"
#include "engine/resources/PreferenceStore.h"
#include "menus/OptionScript.h"
#include "engine/platform/Platform.h"
#include "engine/network/NetworkBehaviour.h"
#include "engine/network/NetworkPlacement.h"
#include "engine/network/NetworkSystem.h"
#include "engine/physics/Rigidbody2D.h"
#include "net/GameManagerOnline.h"
#include "race/GameManagerOffline.h"
#include "race/FuelService.h"
#include "race/PlayerInfo.h"
#include "race/RaceRecorder.h"
#include "race/RaceReplays.h"
#include "race/UIController.h"
#include "scenes/RaceAutodrive.h"
#include "scenes/LaunchOptions.h"
#include "scenes/RaceHud.h"
#include "scenes/SceneCommon.h"
#include "scenes/RaceReplayScreens.h"
#include "state/Catalogue.h"
#include "state/GameController.h"
#include "vehicle/FuelBackup.h"
#include "vehicle/RespawnOnCollision.h"
#include "vehicle/TurboSpeed.h"
#include "vehicle/VehicleController.h"

namespace {

// A trigger pressed this far counts as a held pedal.
constexpr float kTriggerThreshold = 0.35f;

// The whole text has to be a number: "12" is read, while "12m", " 5", "+5", an empty text and a
// value too large for an int give nothing.
std::optional<int> ParseInt(std::string_view text) {
    int v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return v;
}

// An empty string means accepted; otherwise it is the message for the user. "7" opponents gives
// "'7' is not a number of opponents (0 to 5)".
std::string CheckRange(std::string_view value, int lo, int hi, const char* what) {
    const std::optional<int> v = ParseInt(value);
    if (v && *v >= lo && *v <= hi) return {};
    return "'" + std::string(value) + "' is not " + what + " (" + std::to_string(lo) + " to " + std::to_string(hi) + ")";
}

// The fallback stands in both for an option that was not given and for one that is not a whole
// number.
int IntOption(std::string_view name, int fallback) {
    const std::optional<std::string> text = LaunchOptions::Get(name);
    return text ? ParseInt(*text).value_or(fallback) : fallback;
}

}  // namespace

// Tracks count from 0, so the highest number taken is one less than the number of playable maps.
std::string CheckRaceFlag(std::string_view value) {
    return CheckRange(value, 0, Catalogue::kPlayableMaps - 1, "a track number");
}
std::string CheckDistanceFlag(std::string_view value) { return CheckRange(value, 50, 1000, "a race distance in metres"); }
std::string CheckEnemiesFlag(std::string_view value) { return CheckRange(value, 0, 5, "a number of opponents"); }
std::string CheckLevelFlag(std::string_view value) { return CheckRange(value, 0, 5, "an opponent level"); }

// Only the "race" option asks for a race; a distance or level without it gives nothing. Options
// left out keep RaceLaunch's own defaults.
std::optional<RaceLaunch> CommandLineRace() {
    if (!LaunchOptions::Has("race")) return std::nullopt;
    RaceLaunch launch;
    launch.race = IntOption("race", launch.race);
    launch.distance = IntOption("distance", launch.distance);
    launch.enemies = IntOption("enemies", launch.enemies);
    launch.level = IntOption("level", launch.level);
    launch.vehicle = LaunchOptions::Vehicle().value_or(launch.vehicle);
    return launch;
}

// Returns an empty string when the track scene is loaded, otherwise the reason it could not start.
std::string StartRace(eng::Engine& engine, const RaceLaunch& launch) {
    // The title scene gives the run its kept-alive music player and a controller to start from.
    scenes::FirstSceneLeadsToRace(true);
    const bool built = engine.LoadSceneNow(GameController::FIRST_SCENE);
    // Lowered before the result is looked at, so a failed load does not leave the flag raised for
    // a later scene.
    scenes::FirstSceneLeadsToRace(false);
    if (!built) return "the first scene is missing";
    // The choices must be in place before LoadMapScene, because the track scene's session reads
    // its map, distance, opponents and vehicle from GameController.
    GameController::SetMapIdx(launch.race);
    GameController::MapDistance(launch.distance);
    GameController::TotalEnemies(launch.enemies);
    GameController::EnemyLevel(launch.level);
    GameController::SetVehicleID(launch.vehicle);
    GameController::SetVehicleName(std::string(Catalogue::VehicleName(launch.vehicle)));
    GameController* controller = GameController::Instance();
    if (!controller) return "the first scene has no game controller";
    controller->LoadMapScene(false);
    // The race's scene is the first one drawn: no frame of the title flashes by.
    engine.LoadPendingNow();
    return {};
}

// A reference to the running mode's own list, not a copy: racers that join or leave later show up
// in it.
const std::vector<VehicleController*>& RaceVehicles() {
    return GameController::IsMultiplayer() ? GameManagerOnline::sVehicles : GameManagerOffline::sVehicles;
}

// Collects the racers still in the scene, adds those who finished and left, sorts by rank and
// writes it all out. The ordered JSON type keeps the keys in the order written here.
std::string RaceSummaryJson() {
    std::vector<const PlayerInfo*> racers;
    // Empty entries and vehicles without player info are passed over.
    for (const VehicleController* vehicle : RaceVehicles())
        if (const PlayerInfo* info = vehicle ? vehicle->GetPlayerInfo() : nullptr) racers.push_back(info);
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    struct Row {
        std::string id, name;
        int rank;
        bool finished;
        float time, distance;
    };
    std::vector<Row> rows;
    for (const PlayerInfo* info : racers)
        rows.push_back({info->PlayerId(), info->PlayerName(), info->PlayerRank(), info->IsPlayerFinish(),
                        info->PlayerTime(), info->PlayerDistance()});
    // Racers that finished and left before this line was written still belong in the results.
    if (GameController::IsMultiplayer() && GameManagerOnline::sInstance)
        for (const GameManagerOnline::Departed& d : GameManagerOnline::sInstance->DepartedFinishers())
            rows.push_back({d.id, d.name, d.rank, true, d.time, d.distance});
    // Stable, so racers with equal ranks keep the order they were added in: ranks 2, 1, 2 become
    // 1, 2, 2 with the first 2 still ahead, and departed racers come after present ones of the
    // same rank.
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.rank < b.rank; });
    for (const Row& row : rows)
        list.push_back({{"id", row.id},
                        {"name", row.name},
                        {"rank", row.rank},
                        {"finished", row.finished},
                        {"time", row.time},
                        {"distance", row.distance}});
    // The top level holds the race's setup and this device's own result as GameController has
    // them; the other racers appear only in the list.
    const nlohmann::ordered_json summary = {{"map", GameController::GetMapIdx()},
                                    {"distance", GameController::MapDistance()},
                                    {"enemies", GameController::TotalEnemies()},
                                    {"level", GameController::EnemyLevel()},
                                    {"vehicle", Catalogue::IndexOr0(GameController::VehicleID(), Catalogue::kVehicles)},
                                    {"rank", GameController::PlayerRank()},
                                    {"time", GameController::PlayerTime()},
                                    {"best", GameController::GetBestTime()},
                                    {"coins", GameController::CoinCollected()},
                                    {"broken", GameController::TotalBroken()},
                                    {"refuel", GameController::TotalRefuel()},
                                    {"racers", list}};
    // Dumped without indentation, so the summary is a single line of output.
    return summary.dump();
}

// Turns held keys and triggers into the pedal calls the on-screen buttons use. m_Gas and m_Brake
// hold last frame's state, so a press or release is seen as a change between frames.
void RaceKeys::OnUpdate() {
    UIController* controller = ui.Get();
    if (!controller) return;
    using eng::Input::IsKeyDown;
    const bool gas = IsKeyDown(eng::Key::Right) || IsKeyDown(eng::Key::D) ||
                     eng::Input::GamepadAxisValue(eng::GamepadAxis::RightTrigger) > kTriggerThreshold;
    const bool brake = IsKeyDown(eng::Key::Left) || IsKeyDown(eng::Key::A) ||
                       eng::Input::GamepadAxisValue(eng::GamepadAxis::LeftTrigger) > kTriggerThreshold;
    // Letting go of a key must not lift a pedal that a finger still holds on the screen.
    const auto touchHeld = [](const eng::Ref<eng::Button>& b) { return b.Get() && b.Get()->IsPressed(); };
    // While a key is held its flag is raised again whenever the vehicle dropped it (an empty tank
    // lets go of both pedals), so a refilled tank drives on without a new press.
    if (gas && (!m_Gas || !GameController::IsGasPressed())) controller->Button_Gas_KeyDown();
    // If the button is still held when the key goes up, nothing is sent now or later from here:
    // m_Gas is false by the next frame, and lifting the pedal is left to the button.
    if (!gas && m_Gas && !touchHeld(gasButton)) controller->Button_Gas_KeyUp();
    if (brake && (!m_Brake || !GameController::IsBrakePressed())) controller->Button_Brake_KeyDown();
    if (!brake && m_Brake && !touchHeld(brakeButton)) controller->Button_Brake_KeyUp();
    // Stored last, since the tests above compare with the previous frame.
    m_Gas = gas;
    m_Brake = brake;
}

// Looks through the list every frame, so a vehicle that joins after the start gets its respawn
// component too; the check below keeps it to one for each vehicle.
void RespawnNets::OnUpdate() {
    for (VehicleController* vehicle : RaceVehicles()) {
        // Another device's racer is put back by its owner.
        if (vehicle->IsRemoteRacer()) continue;
        eng::GameObject& o = vehicle->gameObject();
        if (!o.GetComponent<RespawnOnCollision>()) o.AddComponent<RespawnOnCollision>().startPosition = startPosition;
    }
}

// Waits in stages, returning until each is met: the result panel is open, a multiplayer race is
// complete or the wait for others has run out, and the ranking has settled. Then it prints the
// summary once and asks the engine to quit, on a host after a short linger.
void RaceExitReport::OnLateUpdate() {
    const double now = eng::Time::UnscaledNow();
    if (!m_Printed) {
        const eng::GameObject* panel = resultPanel.Get();
        if (!panel || !panel->ActiveInHierarchy()) return;
        // Negative means the panel has not been seen yet. The unscaled clock keeps the wait going
        // even if game time is slowed or stopped.
        if (m_PanelAtSec < 0.0) m_PanelAtSec = now;
        if (GameController::IsMultiplayer() && !GameController::IsRaceCompleted() && now - m_PanelAtSec < kWaitForOthersSec)
            return;
        // The last finish of a multiplayer race is ranked by its time in the next frame's ranking.
        if (GameController::IsMultiplayer() && m_CompletedFrame < 0) m_CompletedFrame = eng::Time::FrameCount();
        // If the wait ended in frame 500, frames 500 and 501 return here and the summary is
        // printed in frame 502 at the earliest.
        if (GameController::IsMultiplayer() && eng::Time::FrameCount() <= m_CompletedFrame + 1) return;
        m_Printed = true;
        m_PrintedAtSec = now;
        std::printf("%s\n", RaceSummaryJson().c_str());
        // Output to a pipe is buffered, so the line is pushed out now and does not depend on how
        // the program ends.
        std::fflush(stdout);
    }
    // The host also serves the others, so it stays while any of them is connected, but no longer
    // than kHostLingerSec after printing.
    if (GameController::IsMultiplayer() && eng::NetworkSession::IsHost() && now - m_PrintedAtSec < kHostLingerSec) {
        const eng::NetworkSystem* system = eng::NetworkSystem::Current();
        // The host's own client is one of its connections.
        if (system && system->Connections().size() > 1) return;
    }
    eng::Engine::Current().RequestQuit();
}

// These lines go to stderr, which keeps them apart from the JSON summary on stdout.
void NetStats::OnStart() {
    std::fprintf(stderr, "netstats: first race frame at %.4f\n", eng::Platform::WallSeconds());
}

// Covers three reports that share the race's start and end: the start time on every device, the
// receive rate on a client and the send rate for each connection on the server. Each has its own
// flag, so it is printed once.
void NetStats::OnUpdate() {
    const eng::NetworkSystem* network = eng::NetworkSystem::Current();
    if (!m_StartLogged && GameController::IsRaceStarted()) {
        m_StartLogged = true;
        m_RaceStartSec = eng::Platform::WallSeconds();
        // Bytes that came before the start, while joining or loading, are taken as the baseline
        // and stay out of the race's rate.
        m_CountedTransport = network ? network->GetTransport() : nullptr;
        m_CountedBytes = m_CountedTransport ? m_CountedTransport->BytesReceived() : 0;
        // The moment the race clock read 0, by this frame's start and how far the clock has run
        // since; and the start of the first frame that drew the race under way.
        const double frameAt = network ? network->FrameWallSec() : m_RaceStartSec;
        // With the frame at 1000.50, the scene clock at 12.30 and the race clock started at 12.25,
        // the race is 0.05 s old, so its zero was at 1000.45.
        const double zeroAt = frameAt - (eng::Time::TimeSinceSceneLoad() - GameController::RaceClockStartSec());
        std::fprintf(stderr, "netstats: race started at %.4f (race clock zero), frame at %.4f; host clock read over a %.1f ms round trip\n",
                     zeroAt, frameAt, network ? network->HostClockRoundTripSec() * 1000.0 : 0.0);
    }
    // Counts before the report below, so the last frame's bytes are in the total.
    if (m_StartLogged && !m_ReceivedReported) CountReceived(network);
    if (m_StartLogged && !m_ReceivedReported && network && network->GetTransport() && !network->IsServerActive() &&
        GameController::IsRaceCompleted()) {
        m_ReceivedReported = true;
        const double seconds = eng::Platform::WallSeconds() - m_RaceStartSec;
        std::fprintf(stderr, "netstats: received %.0f bytes/s on the wire over %.1f s\n",
                     static_cast<double>(m_Received) / seconds, seconds);
        ReportJumps();
    }
    // The client's report above also prints the jumps but leaves servers out, so the server does
    // it here; m_JumpsReported keeps this to one time.
    if (network && network->IsServerActive() && GameController::IsRaceCompleted() && !m_JumpsReported) ReportJumps();
    if (m_Reported || !network || !network->IsServerActive()) return;
    // Negative until the first frame of the race the server sees. That frame only notes the bytes
    // sent so far to each connection; one that appears later has no starting count and gets no
    // line. The host's own client is left out.
    if (m_StartSec < 0.0) {
        if (!GameController::IsRaceStarted()) return;
        m_StartSec = eng::Platform::WallSeconds();
        for (const eng::ConnectionId c : network->Connections())
            if (c != eng::kLocalConnection) m_StartBytes.emplace_back(c, network->BytesSentTo(c));
        return;
    }
    if (!GameController::IsRaceCompleted()) return;
    m_Reported = true;
    // The rate is what was sent since the noted start, divided by the seconds since then.
    const double seconds = eng::Platform::WallSeconds() - m_StartSec;
    for (const auto& [connection, startBytes] : m_StartBytes)
        std::fprintf(stderr, "netstats: connection %d got %.0f bytes/s over %.1f s\n", connection,
                     static_cast<double>(network->BytesSentTo(connection) - startBytes) / seconds, seconds);
}

// Adds up what arrived since the last call, so the total carries on when a lost connection is
// replaced by a new transport with its own counter.
void NetStats::CountReceived(const eng::NetworkSystem* network) {
    const eng::Transport* transport = network ? network->GetTransport() : nullptr;
    if (!transport) return;  // between connections
    const std::uint64_t bytes = transport->BytesReceived();
    // After 9000 bytes on the old transport, a new one reading 400 must add 400. Without the reset
    // the unsigned subtraction would wrap round to a huge number.
    if (transport != m_CountedTransport || bytes < m_CountedBytes) m_CountedBytes = 0;  // a new connection
    m_Received += bytes - m_CountedBytes;
    m_CountedTransport = transport;
    m_CountedBytes = bytes;
}

// Every vehicle this device does not simulate moves as the network says: between two drawn frames
// it should go no further than its speed takes it in a frame (the larger of its speeds in the two
// frames, as its sender reported them at the drawn moments) plus kSpeedMarginMetres. Each move beyond that is logged with what made it: a reset its
// sender marked (a breakdown service, a fall back to the start: a jump on purpose, not counted),
// this device catching up after its own outage (not counted either: it could not know), or else
// how the frame was drawn.
void NetStats::OnLateUpdate() { MeasureJumps(); }

// Compares where each remote vehicle is with where it was last frame. It works in the late step,
// after the frame's updates have moved things, and changes nothing about the vehicles.
void NetStats::MeasureJumps() {
    const eng::NetworkSystem* network = eng::NetworkSystem::Current();
    const double now = eng::Time::UnscaledNow();
    // Pushed ahead for as long as the silence lasts, so the grace period runs kCatchUpSec past its
    // end. This comes before the race check below, so an outage that began before the start counts
    // too.
    if (network && (network->IsRejoining() || network->SilentForSec() > GameManagerOnline::kAwayAfterSilenceSec))
        m_AwayUntilSec = now + kCatchUpSec;
    if (!GameController::IsRaceStarted() || GameController::IsRaceCompleted()) return;
    const double dt = eng::Time::DeltaTime();
    for (const VehicleController* vehicle : RaceVehicles()) {
        const auto* placement = vehicle->gameObject().GetComponent<eng::NetworkPlacement>();
        const auto* body = vehicle->gameObject().GetComponent<eng::Rigidbody2D>();
        // Vehicles simulated on this device move by physics, not by the network, so they have no
        // part in this measurement.
        if (!placement || !body || placement->IsSimulatedHere()) continue;
        const eng::Vec2 at = body->Position();
        const float speed = std::hypot(body->Velocity().x, body->Velocity().y);
        const eng::NetworkPlacement::Drawn& drawn = placement->LastDrawn();
        // Kept by object id. A vehicle met for the first time has nothing to compare with, so this
        // frame only stores its state.
        Track& track = m_Tracks[vehicle->gameObject().Id()];
        if (track.seen) {
            const float moved = std::hypot(at.x - track.at.x, at.y - track.at.y);
            // At 12 m/s last frame and 15 m/s now, a frame of 0.02 s allows 0.30 m plus the
            // margin. Taking the larger speed keeps hard braking from looking like a jump.
            const float allowed = std::max(speed, track.speed) * static_cast<float>(dt) + kSpeedMarginMetres;
            const float excess = moved - allowed;
            // The sender's count of resets is compared with last frame's, so any change marks this
            // move as made on purpose.
            const bool reset = drawn.resets != track.resets;
            const bool away = now < m_AwayUntilSec;
            if (excess > kJumpLogMetres) {
                std::string cause;
                char detail[160];
                // The first match wins, so the order matters: moves excused by a reset or an
                // outage come first, then those the network did not draw, then the ways it can
                // draw. "Interpolated" is what remains when nothing unusual applies.
                if (reset) cause = "a reset its sender marked";
                else if (away) cause = "catching up after this device's outage";
                else if (drawn.frame != eng::Time::FrameCount()) cause = "not drawn by the network this frame";
                else if (std::hypot(at.x - drawn.position.x, at.y - drawn.position.y) > 0.01f)
                    cause = "moved on this device, not by the network";
                else if (drawn.resynced) cause = "the drawn moment jumped (a silence)";
                else if (drawn.snapped) cause = "an error too large to blend, snapped";
                else if (drawn.beyondNewestSec > 0.0 || track.beyondNewestSec > 0.0) cause = "carried on past the newest placement";
                else cause = "interpolated";
                // Times are turned into milliseconds. The figure in brackets is last frame's,
                // which shows whether the vehicle had already run past its newest placement before
                // the jump.
                std::snprintf(detail, sizeof detail, "; %.0f ms past the newest (%.0f before), error %.2f m, delay %.0f ms",
                              drawn.beyondNewestSec * 1000.0, track.beyondNewestSec * 1000.0, drawn.errorMetres,
                              placement->TargetDelaySec() * 1000.0);
                // Only the log lines are capped; the totals below go on counting after the limit.
                if (m_JumpLines < kMaxJumpLines) {
                    ++m_JumpLines;
                    const PlayerInfo* info = vehicle->GetPlayerInfo();
                    std::fprintf(stderr, "netstats: jump %.3f m where speed allowed %.3f m, %s at race %.2f s: %s%s\n", moved,
                                 allowed, info ? info->PlayerName().c_str() : "?", GameController::RaceTime(),
                                 cause.c_str(), detail);
                }
            }
            // Counted whether or not the move was long enough to be logged.
            if (reset) ++m_MarkedResets;
            // Resets and catching up are kept out of the figures, so the totals show only moves
            // the network drawing has to answer for.
            if (!reset && !away) {
                // The three values are stored together, so the report's move and allowance come
                // from the same frame. Moving 0.5 m with 0.6 allowed is no jump, while 0.3 m with
                // 0.1 allowed is one of 0.2.
                if (excess > m_WorstExcess) {
                    m_WorstExcess = excess;
                    m_WorstMoved = moved;
                    m_WorstAllowed = allowed;
                }
                // The longest move is kept whatever was allowed, so it may come from another frame
                // than the worst jump.
                m_LargestMove = std::max(m_LargestMove, moved);
                // If the network did not draw the vehicle this frame, LastDrawn still holds an
                // older frame's values, and adding them again would distort the average.
                if (drawn.frame == eng::Time::FrameCount()) {
                    m_WorstError = std::max(m_WorstError, drawn.errorMetres);
                    m_ErrorSum += drawn.errorMetres;
                    ++m_DrawnFrames;
                    m_WorstDelaySec = std::max(m_WorstDelaySec, placement->DrawDelaySec());
                }
            }
        }
        // Stored after resets and outages as well, so the next frame measures from the new place
        // and one jump is not counted twice.
        track = {true, at, speed, drawn.resets, drawn.beyondNewestSec};
    }
}

void NetStats::ReportJumps() {
    m_JumpsReported = true;
    std::fprintf(stderr, "netstats: largest remote move between frames %.3f m; worst jump %.3f m where speed allowed %.3f m; "
                 "%d marked resets\n", m_LargestMove, m_WorstMoved, m_WorstAllowed, m_MarkedResets);
    // The average is over all vehicle frames measured; with none it prints 0 instead of dividing
    // by zero.
    std::fprintf(stderr, "netstats: remote vehicles drawn off their placements by %.3f m at most, %.4f m on average; "
                 "drawn %.0f ms at most behind their quickest arrival\n", m_WorstError,
                 m_DrawnFrames ? m_ErrorSum / static_cast<double>(m_DrawnFrames) : 0.0, m_WorstDelaySec * 1000.0);
}

// Gives a control to the same handler that the on-screen control uses, so a replayed press takes
// the path of a live one. A control whose panel, button or component is missing is passed over.
void ApplyRaceControl(const RaceHud& hud, RaceControl control) {
    UIController* ui = hud.ui.Get();
    switch (control) {
        case RaceControl::GasDown: if (ui) ui->Button_Gas_KeyDown(); break;
        case RaceControl::GasUp: if (ui) ui->Button_Gas_KeyUp(); break;
        case RaceControl::BrakeDown: if (ui) ui->Button_Brake_KeyDown(); break;
        case RaceControl::BrakeUp: if (ui) ui->Button_Brake_KeyUp(); break;
        case RaceControl::Options: if (ui) ui->Button_Option_Click(); break;
        case RaceControl::Turbo:
            if (eng::Button* b = hud.turbo.Get())
                if (auto* turbo = b->gameObject().GetComponent<TurboSpeed>()) turbo->Button_Turbo_Activated();
            break;
        case RaceControl::BackupFuel:
            if (eng::Button* b = hud.backupFuel.Get())
                if (auto* backup = b->gameObject().GetComponent<FuelBackup>()) backup->Button_FuelBackup_Activated();
            break;
        case RaceControl::FuelService:
            // The service, like the option script below, sits on its panel object, not on a
            // button, so it is looked up there.
            if (eng::GameObject* panel = hud.fuelEmptyPanel.Get())
                if (auto* service = panel->GetComponent<FuelService>()) service->Button_Service_Click();
            break;
        case RaceControl::Resume:
            if (eng::GameObject* panel = hud.optionPanel.Get())
                if (auto* options = panel->GetComponent<OptionScript>()) options->OnClickResume();
            break;
        // Count is not a press and does nothing.
        case RaceControl::Count: break;
    }
}

namespace {

// Notes the race's setup before it runs. PrepareReplayState puts most of these fields back, so a
// new setting that affects the race has to be added in both places.
RaceRecording RaceSetupNow(std::uint64_t seed) {
    RaceRecording r;
    r.seed = seed;
    r.map = Catalogue::IndexOr0(GameController::GetMapIdx(), Catalogue::kPlayableMaps);
    // Taken from r.map, so the map must be set first.
    r.contentHash = RaceContentHash(r.map);
    r.frameSec = eng::Time::kFrameDeltaTime;
    r.distance = GameController::MapDistance();
    r.enemies = GameController::TotalEnemies();
    r.level = GameController::EnemyLevel();
    r.vehicle = Catalogue::IndexOr0(GameController::VehicleID(), Catalogue::kVehicles);
    r.partLevels[0] = GameController::Part1Level();
    r.partLevels[1] = GameController::Part2Level();
    r.partLevels[2] = GameController::Part3Level();
    r.partLevels[3] = GameController::Part4Level();
    r.playerName = GameController::GetPlayerName();
    r.colorIndex = Catalogue::IndexOr0(eng::PreferenceStore::Global().GetInt("playerColor"), Catalogue::kColors);
    r.avatar = GameController::PlayerAvatar();
    // Read at the start of the race, so the result card can compare the new time with the best as
    // it stood before.
    r.bestBefore = GameController::GetBestTime();
    return r;
}

}  // namespace

// Writes the recorded setup over the player's own choices, name and best time. WatchLastRace
// therefore calls RaceReplays::BeginWatch before it.
void PrepareReplayState(const RaceRecording& r) {
    eng::PreferenceStore& prefs = eng::PreferenceStore::Global();
    GameController::SetMapIdx(r.map);
    GameController::MapDistance(r.distance);
    GameController::TotalEnemies(r.enemies);
    GameController::EnemyLevel(r.level);
    GameController::SetVehicleID(r.vehicle);
    GameController::SetVehicleName(std::string(Catalogue::VehicleName(r.vehicle)));
    GameController::Part1Level(r.partLevels[0]);
    GameController::Part2Level(r.partLevels[1]);
    GameController::Part3Level(r.partLevels[2]);
    GameController::Part4Level(r.partLevels[3]);
    GameController::SetPlayerName(r.playerName);
    prefs.SetInt("playerColor", r.colorIndex);
    GameController::PlayerAvatar(r.avatar);
    // Best times are kept for each track and distance: map 2 over 300 m uses "bestTime_2_300".
    const std::string bestKey = "bestTime_" + std::to_string(r.map) + "_" + std::to_string(r.distance);
    // A recording without an earlier best removes the key, because the player's present best would
    // otherwise stay and the replay would start from a different state than the race did.
    if (r.bestBefore > 0.0f)
        prefs.SetFloat(bestKey, r.bestBefore);
    else
        prefs.DeleteKey(bestKey);
}

// Called with the built HUD and the track's layout. What is queued and the game mode decide
// between replay and live race; the respawn nets and the optional reports are added in both cases.
void AttachRaceSession(const RaceHud& hud, const TrackLayout& layout) {
    eng::GameObject& session = eng::CreateObject("RaceSession");
    const bool single = !GameController::IsMultiplayer();
    // The queue is only asked in single player; a multiplayer race is neither replayed nor
    // recorded here.
    std::optional<RaceReplays::Queued> replay = single ? RaceReplays::TakeQueued() : std::nullopt;
    if (replay) {
        // The race's own random draws, then its presses: the player's sources stay out of it.
        eng::Random::Seed(replay->recording.seed);
        auto& replayer = session.AddComponent<RaceReplayer>();
        // Only the recording is moved out. The optional itself stays filled, so the spectator flag
        // and the later test for a replay still work.
        replayer.recording = std::move(replay->recording);
        replayer.resultPanel = hud.resultPanel;
        // The HUD is captured by value, because the replayer uses this callback long after the
        // reference passed in here has ended.
        replayer.press = [hud](RaceControl c) { ApplyRaceControl(hud, c); };
        if (replay->spectator) BuildSpectatorBar(hud);
    } else {
        // Added only to a live race: in a replay the player's keys would mix with the recorded
        // presses.
        auto& keys = session.AddComponent<RaceKeys>();
        keys.ui = hud.ui;
        keys.gasButton = hud.gas;
        keys.brakeButton = hud.brake;
        if (single) {
            const std::uint64_t seed = RaceReplays::NextSeed();
            // The same seed goes to the random source and into the recording; a replay seeds with
            // it again to get the same draws.
            eng::Random::Seed(seed);
            auto& recorder = session.AddComponent<RaceRecorder>();
            recorder.recording = RaceSetupNow(seed);
            recorder.resultPanel = hud.resultPanel;
            recorder.summary = [] { return RaceSummaryJson(); };
            // Only a live single-player race gets a ghost, and only when the setting shows it.
            if (RaceReplays::IsGhostShown()) AttachGhost(hud);
        }
    }
    // The start position is raised 1 unit above the layout's respawn point: a point at y 3 puts
    // vehicles back at y 4.
    session.AddComponent<RespawnNets>().startPosition = {layout.respawn.x, layout.respawn.y + 1.0f, 0.0f};
    // Automatic driving stays out of a replay, whose presses are already recorded. When both
    // options are given, autodrive wins and holdGas is false.
    if (!replay && (LaunchOptions::IsAutodrive() || LaunchOptions::IsHoldGas()))
        AttachRaceAutodrive(session, hud, layout, /*holdGas=*/!LaunchOptions::IsAutodrive());
    if (LaunchOptions::Has("exit-after-race")) session.AddComponent<RaceExitReport>().resultPanel = hud.resultPanel;
    if (LaunchOptions::Has("net-stats")) session.AddComponent<NetStats>();
}
