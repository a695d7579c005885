#pragma once
// The track scenes Map_1 .. Map_8, built from Resources/Tracks/Map_N.json and the theme's art in
// Sprites/Tracks/<theme>/.
//
// What a track scene holds, in creation order (order matters: FindWithTag answers the first):
//   the main camera; the object tagged "GameController" (GameController, its AudioSource and the
//   CarServiceController with the crane and tanker templates); the music player with the race
//   music; the sky and the two parallax strips; the ground (tagged "Collidable") with its back
//   wall; the start object tagged "Respawn"; the respawn zones (also tagged "Respawn") and the
//   destroying zones; the start gate; the props; the pickup field (coins and fuel cans, made as
//   the camera nears them); snow or rain; the cave's darkness; GameManagerOffline with the 13
//   vehicle templates; the HUD canvas and its panels; the finish line (FinishFlags, with the
//   Goal trigger that shows the HUD's finish banner); the race session (keys, the driving aid,
//   the exit report).
//
// The camera shows kTrackViewHalfHeight units above and below its centre; the player's vehicle
// keeps it 5 units ahead of and 1 above itself.

#include "engine/core/Scene.h"

namespace scenes {

inline constexpr float kTrackViewHalfHeight = 5.5f;

// Builds track mapIdx (0..7) into scene. A track file that will not load is logged and replaced
// by a plain flat track, so the scene still runs.
void BuildTrackScene(eng::Scene& scene, int mapIdx);

}  // namespace scenes
