/*
 * Records a race as control presses stamped with frame and phase, and plays it back by giving each
 * press again at the same stamp. Both ends restart the RaceInputs frame count when created and use
 * a RaceInputHook to act in the engine's input step. In their late updates both take RaceStateHash
 * on the same frame numbers, so the replayer can tell when the race has drifted. The recorder
 * closes its recording on the frame where the result panel is open, and the replayer expects the
 * panel on that very frame.
 */
#include "race/RaceRecorder.h"

#include <algorithm>
#include <bit>
#include <chrono>

#include "engine/ads/AdSdk.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/physics/Rigidbody2D.h"
#include "race/GameManagerOffline.h"
#include "race/RaceReplays.h"
#include "state/GameController.h"
#include "vehicle/VehicleController.h"

// Registers itself with the engine for as long as it lives, so owning the pointer is enough to
// keep the callback running. The callback comes before MarkInputDone so that presses fired from it
// still belong to the input phase.
class RaceInputHook final : public eng::EngineSystem {
public:
    explicit RaceInputHook(std::function<void()> onInput) : m_OnInput(std::move(onInput)) {
        eng::Engine::Current().AddSystem(this);
    }
    ~RaceInputHook() override {
        // At shutdown the engine may be gone before the scene's components, and then there is
        // nothing to leave.
        if (eng::Engine::Exists()) eng::Engine::Current().RemoveSystem(this);
    }
    // Added after the UI's systems, so every touch and click of the frame has been handled.
    void OnInput() override {
        if (m_OnInput) m_OnInput();
        RaceInputs::MarkInputDone();
    }

private:
    std::function<void()> m_OnInput;
};

namespace {

RaceRecorder* g_Recorder = nullptr;
RaceReplayer* g_Replayer = nullptr;
int g_FramesPerTick = 1;

VehicleController* PlayerVehicle() {
    for (VehicleController* v : GameManagerOffline::sVehicles)
        if (v && v->gameObject().Tag() == "Player") return v;
    return nullptr;
}

// The result depends on the order of the calls, so the same values mixed in another order give
// another hash.
std::uint32_t Mix(std::uint32_t h, std::uint32_t v) {
    h ^= v + 0x9e3779b9u + (h << 6) + (h >> 2);
    return h;
}

}  // namespace

// Hashes the exact bits of the floats, not rounded values, so even a last-digit difference in a
// position shows up. Vehicles without a body are skipped, and the order of sVehicles matters, so
// both ends must fill that list alike.
std::uint32_t RaceStateHash() {
    std::uint32_t h = 0x811c9dc5u;
    for (const VehicleController* v : GameManagerOffline::sVehicles) {
        const eng::Rigidbody2D* body = v ? v->Body() : nullptr;
        if (!body) continue;
        const eng::Vec2 p = body->Position();
        h = Mix(h, std::bit_cast<std::uint32_t>(p.x));
        h = Mix(h, std::bit_cast<std::uint32_t>(p.y));
        h = Mix(h, std::bit_cast<std::uint32_t>(body->Rotation()));
    }
    h = Mix(h, static_cast<std::uint32_t>(GameController::Fuel()));
    h = Mix(h, static_cast<std::uint32_t>(GameController::CoinCollected()));
    return h;
}

// --- recording -----------------------------------------------------------------------------

RaceRecorder::RaceRecorder() = default;
RaceRecorder::~RaceRecorder() = default;

RaceRecorder* RaceRecorder::Current() { return g_Recorder; }

void RaceRecorder::OnCreate() {
    g_Recorder = this;
    RaceInputs::BeginFrames();
    // The callback holds this, which is why OnDestroy has to take it back.
    RaceInputs::Record([this](RaceControl c, RacePhase p) { Note(c, p); });
    m_Hook = std::make_unique<RaceInputHook>([this] { WatchCover(); });
}

// The track's advert manager shows a due full-screen advert in its own first-frame step, before
// this one: the start is covered from there until the advert's close, which the advert network
// takes in its input step.
void RaceRecorder::OnStart() { m_Covered = eng::ads::IsAdCoveringScreen(); }

void RaceRecorder::WatchCover() {
    if (!m_Covered || eng::ads::IsAdCoveringScreen()) return;
    m_Covered = false;
    // Frame 0 is stored as 1 because the replayer reads 0 as a start that was not covered.
    recording.coveredUntilFrame = static_cast<std::uint32_t>(std::max<std::int64_t>(RaceInputs::Frame(), 1));
}

void RaceRecorder::OnDestroy() {
    // If another recorder has already taken over, its registration must survive this one's end.
    if (g_Recorder == this) {
        g_Recorder = nullptr;
        RaceInputs::Record(nullptr);
    }
    m_Hook.reset();
}

// Presses are appended as they happen, so their frames never go down, which the encoder's frame
// differences rely on. Those before the first counted frame or after the finish are dropped.
void RaceRecorder::Note(RaceControl control, RacePhase phase) {
    if (m_Finished) return;
    const std::int64_t frame = RaceInputs::Frame();
    if (frame < 0) return;
    recording.presses.push_back({static_cast<std::uint32_t>(frame), control, phase});
}

void RaceRecorder::OnLateUpdate() {
    if (m_Finished) return;
    const auto began = std::chrono::steady_clock::now();
    const std::int64_t frame = RaceInputs::Frame();
    // Frame 0 is skipped, so checks[0] belongs to frame kCheckEveryFrames, checks[1] to twice
    // that, and so on. The replayer's index depends on this.
    if (frame > 0 && frame % RaceRecording::kCheckEveryFrames == 0) recording.checks.push_back(RaceStateHash());

    if (!m_GhostDone && GameController::IsRaceStarted())
        if (const VehicleController* player = PlayerVehicle(); player && player->Body()) {
            const eng::Rigidbody2D& body = *player->Body();
            const bool finished = GameController::IsPlayerFinished();
            const float t = finished ? GameController::PlayerTime() : GameController::RaceTime();
            // The finish time may lie a frame behind the clock's last sample.
            if (finished)
                while (!recording.ghost.empty() && recording.ghost.back().timeSec > t) recording.ghost.pop_back();
            // The tolerance accepts a clock a hair short of its step: with 0.3 due, 0.29995 is
            // sampled now instead of a frame later. The finish is sampled whatever the step, so
            // the run ends on the finish time.
            if (finished || t + 1e-4f >= m_NextGhostSec) {
                // One pose is kept even when the clock has jumped several steps; the due time then
                // moves past all of them.
                recording.ghost.push_back({t, body.Position().x, body.Position().y, body.Rotation()});
                while (m_NextGhostSec <= t + 1e-4f) m_NextGhostSec += RaceRecording::kGhostStepSec;
            }
            m_GhostDone = finished;
        }

    const eng::GameObject* panel = resultPanel.Get();
    if (panel && panel->ActiveInHierarchy()) {
        m_Finished = true;
        // The replayer compares the frame on which its own panel opens with this number.
        recording.frames = static_cast<std::uint32_t>(frame);
        recording.playerTime = GameController::PlayerTime();
        if (summary) recording.summary = summary();
        RaceReplays::Finished(recording);
    }
    m_CostSec += std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
}

// --- replaying -----------------------------------------------------------------------------

RaceReplayer::RaceReplayer() = default;
RaceReplayer::~RaceReplayer() = default;

RaceReplayer* RaceReplayer::Current() { return g_Replayer; }
// Without a replay in progress this is 1, so a spectator's pause cannot hold the loop once the
// replay is over.
int RaceReplayer::FramesPerTick() { return g_Replayer && !g_Replayer->m_Over ? g_FramesPerTick : 1; }
void RaceReplayer::Speed(int framesPerTick) { g_FramesPerTick = framesPerTick < 0 ? 0 : framesPerTick; }

void RaceReplayer::OnCreate() {
    g_Replayer = this;
    g_FramesPerTick = 1;
    RaceInputs::BeginFrames();
    RaceInputs::Replaying(true);
    m_Hook = std::make_unique<RaceInputHook>([this] { InputStep(); });
    // The countdown must see the start held from its first look (it looks in its own first-frame
    // step, before this component's).
    if (recording.coveredUntilFrame > 0) RaceInputs::HoldStart(true);
}

void RaceReplayer::OnStart() {
    // Where the advert stopped the game in the recorded race.
    if (recording.coveredUntilFrame == 0) return;
    // Only the time scale is stopped. InputStep puts the saved value back on the frame the cover
    // ended.
    m_ResumeTimeScale = eng::Time::TimeScale();
    eng::Time::SetTimeScale(0.0f);
}

void RaceReplayer::InputStep() {
    // The start is released before Fire, so presses recorded on that same frame meet a running
    // clock, as they did in the recorded race.
    if (recording.coveredUntilFrame > 0 && RaceInputs::Frame() == static_cast<std::int64_t>(recording.coveredUntilFrame)) {
        eng::Time::SetTimeScale(m_ResumeTimeScale);
        RaceInputs::HoldStart(false);
    }
    Fire(RacePhase::Input);
}

void RaceReplayer::OnDestroy() {
    if (g_Replayer == this) {
        g_Replayer = nullptr;
        g_FramesPerTick = 1;
        RaceInputs::Replaying(false);
        RaceInputs::HoldStart(false);
    }
    m_Hook.reset();
}

// Gives every press that is due, in recorded order. A press stamped frame 120, Update is held back
// in the input step of frame 120 and goes in that frame's OnUpdate. While the object is inactive
// nothing is fired and m_Next stays put, so the waiting presses go on the first call after it is
// active again.
void RaceReplayer::Fire(RacePhase phase) {
    if (!gameObject().ActiveInHierarchy()) return;
    const std::int64_t frame = RaceInputs::Frame();
    while (m_Next < recording.presses.size()) {
        const RaceRecording::Press& p = recording.presses[m_Next];
        // An Update press is never due in the input step; one that was missed goes now.
        if (p.frame > frame || (p.frame == frame && p.phase == RacePhase::Update && phase == RacePhase::Input)) break;
        // Moved on before the call, so a press that leads back into Fire is not given twice.
        ++m_Next;
        if (press) RaceInputs::PressFromReplay(p.control, [&] { press(p.control); });
    }
}

void RaceReplayer::OnUpdate() { Fire(RacePhase::Update); }

void RaceReplayer::OnLateUpdate() {
    const std::int64_t frame = RaceInputs::Frame();
    if (m_Over) {
        const eng::GameObject* panel = resultPanel.Get();
        if (!(panel && panel->ActiveInHierarchy()) && frame > static_cast<std::int64_t>(recording.frames) + kStallFrames)
            m_Stalled = true;
        return;
    }
    if (frame > 0 && frame % RaceRecording::kCheckEveryFrames == 0 && m_Diverged < 0) {
        // Mirrors the recorder's numbering: the third checked frame compares with checks[2]. Once
        // a difference is found no more are looked for, so m_Diverged keeps the first one.
        const std::size_t i = static_cast<std::size_t>(frame / RaceRecording::kCheckEveryFrames) - 1;
        if (i < recording.checks.size() && recording.checks[i] != RaceStateHash()) {
            m_Diverged = frame;
            eng::Log::Error("replay: the race left its recording by frame " + std::to_string(frame));
        }
    }
    const eng::GameObject* panel = resultPanel.Get();
    const bool panelOpen = panel && panel->ActiveInHierarchy();
    if (panelOpen || frame >= static_cast<std::int64_t>(recording.frames)) {
        m_Over = true;
        // The two agree only when the panel is open exactly on the recorded last frame. With 3000
        // recorded frames, a panel at 2990 and a closed panel at 3000 both count as a divergence.
        if (panelOpen != (frame == static_cast<std::int64_t>(recording.frames)) && m_Diverged < 0) {
            m_Diverged = frame;
            eng::Log::Error("replay: the race ended at frame " + std::to_string(frame) + ", its recording at frame " +
                            std::to_string(recording.frames));
        }
    }
}
