#pragma once
// RaceInputs: where every source of the player's race controls meets. The on-screen pedals and
// buttons, the keyboard and gamepad, --play scripts and the driving aid all end in the same few
// handlers (the pedals' key-down and key-up, the turbo, the backup fuel, the fuel service, the
// options panel and its resume); each handler asks Pass first. That one call is what a race
// recording keeps, and what a replay gives back, so a replay needs none of the sources.
//
// Frames are counted from the track scene's build: the scene's first frame is frame 1. A press
// is stamped with its frame and its phase: Input (handled in the frame's input step, before the
// fixed steps: touches, clicks, focus presses) or Update (from a frame update: the keys, the
// driving aid, the back key). A replay presses each control again in the same frame and phase.
//
// Main thread only.

#include <cstdint>
#include <functional>

enum class RaceControl : std::uint8_t {
    GasDown,
    GasUp,
    BrakeDown,
    BrakeUp,
    Turbo,
    BackupFuel,
    FuelService,
    Options,  // the pause control: opens the options panel, or closes it again
    Resume,   // the options panel's resume
    Count
};

enum class RacePhase : std::uint8_t { Input, Update };

namespace RaceInputs {

using Listener = std::function<void(RaceControl, RacePhase)>;

// Every control handler calls this first and does nothing when it answers false: while a replay
// drives the race only the replay's own presses pass; while a race is recorded each press is
// handed to the recorder.
bool Pass(RaceControl control);

// The recorder of the running race (empty: none).
void Record(Listener listener);
// While set, presses from every source but the replay are dropped.
void Replaying(bool on);
bool IsReplaying();
// The replay presses a control: Pass lets it through.
void PressFromReplay(RaceControl control, const std::function<void()>& press);

// A replay of a race that began behind a full-screen advert holds its start the same frames the
// advert did: the countdown waits while either covers the start.
void HoldStart(bool held);
bool IsStartHeld();

// The frame clock of the race scene: Begin at the scene's build; MarkInputDone once a frame,
// after the frame's input step (the phase of a press depends on it).
void BeginFrames();
std::int64_t Frame();
void MarkInputDone();
RacePhase Phase();

}  // namespace RaceInputs
