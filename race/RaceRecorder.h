#pragma once
// RaceRecorder and RaceReplayer: the two ends of a race recording (RaceRecording), as components
// of a single-player track scene's session object.
//
// RaceRecorder keeps every control press that passes RaceInputs, the player's pose ten times a
// race second, and a hash of the racers' positions once a second; when the result panel opens it
// adds how the race ended and hands the recording to RaceReplays (last race, --record, ghost).
//
// RaceReplayer drives the race from a recording instead: every other source of presses is shut
// out (RaceInputs::Replaying), and each press is given again in its frame and phase through
// `press`. It compares the position hashes as it goes and reports the first frame where the race
// left the recording (Diverged). In a window it runs at 1x, 4x or not at all (FramesPerTick: the
// spectator's pause and fast-forward are the loop's, so paused frames never reach the race).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "race/RaceRecording.h"

// Both ends hook the engine's input step, where the phase of a press changes.
class RaceInputHook;

class RaceRecorder : public eng::Component {
public:
    RaceRecorder();
    ~RaceRecorder() override;

    RaceRecording recording;                 // the setup is filled in by whoever attaches it
    std::function<std::string()> summary;   // the race summary line
    eng::ObjectRef resultPanel;
    bool IsFinished() const { return m_Finished; }
    // Seconds spent recording (for the cost figure).
    double CostSec() const { return m_CostSec; }

    static RaceRecorder* Current();

protected:
    void OnCreate() override;
    void OnStart() override;
    void OnLateUpdate() override;
    void OnDestroy() override;

private:
    void Note(RaceControl control, RacePhase phase);
    void WatchCover();

    std::unique_ptr<RaceInputHook> m_Hook;
    float m_NextGhostSec = 0.0f;
    bool m_Covered = false;
    bool m_GhostDone = false;
    bool m_Finished = false;
    double m_CostSec = 0.0;
};

class RaceReplayer : public eng::Component {
public:
    RaceReplayer();
    ~RaceReplayer() override;

    RaceRecording recording;
    std::function<void(RaceControl)> press;  // presses a control of the HUD
    eng::ObjectRef resultPanel;

    // The frame the race first left the recording (-1: never); and when the replay ended.
    std::int64_t Diverged() const { return m_Diverged; }
    bool IsOver() const { return m_Over; }
    // Over for kStallFrames without the result panel: the race will not end as recorded.
    bool IsStalled() const { return m_Stalled; }
    static constexpr int kStallFrames = 600;

    static RaceReplayer* Current();

    // The spectator's speed: 0 paused, 1 normal, 4 fast. The frame loop runs this many frames a tick.
    static int FramesPerTick();
    static void Speed(int framesPerTick);

protected:
    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;
    void OnLateUpdate() override;
    void OnDestroy() override;

private:
    friend class RaceInputHook;
    void Fire(RacePhase phase);
    void InputStep();

    std::unique_ptr<RaceInputHook> m_Hook;
    std::size_t m_Next = 0;
    std::int64_t m_Diverged = -1;
    bool m_Over = false;
    bool m_Stalled = false;
    float m_ResumeTimeScale = 1.0f;
};

// The hash of the racers' positions, fuel and coins kept once a second (same on both ends).
std::uint32_t RaceStateHash();
