#pragma once
// "Bench": the vehicle test strip, outside the build order (--scene Bench). 300 m of ground with
// a 25-degree climb, a jump and a stretch of bumps, the finish line at its end; the player's
// vehicle (--vehicle V, else the stored choice) and two opponents; keyboard, on-screen pedals,
// a gamepad and --autodrive drive it. There is no fuel meter, so the tank stays full, and the race
// runs from the first frame (no countdown).

#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Scene.h"

inline constexpr float kBenchLength = 300.0f;

// The ground line, left to right, from the back wall to past the finish's roll-out.
std::vector<eng::Vec2> BenchGroundPoints();

void BuildBenchScene(eng::Scene& scene);
