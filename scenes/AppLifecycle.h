#pragma once
// The game's side of the app leaving the screen (a phone's home button or a call, a desktop
// window losing focus) and coming back, and of a low-memory warning:
//
// - Leaving: a single-player race stops with its options panel open (as the pause button leaves
//   it); in a LAN race the others race on, so only this player's pedals are let go and the car
//   runs out where it is. Every sound is held silent, and the save and the kept races are written
//   out, in case the system ends the process while it is away.
// - Back: the sound goes on where it was held, the music with it; a paused race stays paused
//   behind its options panel until the player resumes it.
// - Low memory: the caches of loaded pictures and sounds let go of what they alone hold; anything
//   in use keeps its own, and the rest loads again when it is next asked for.
//
// The app adds one after the input system:  AppLifecycle life;  engine.AddSystem(&life);

#include "engine/core/Engine.h"

class AppLifecycle final : public eng::EngineSystem {
public:
    void OnAppEvent(eng::AppEvent event) override;

private:
    static void HoldRace();
};
