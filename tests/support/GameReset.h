#pragma once
// The one reset every game test starts from: resources from the build, an empty in-memory
// preference store (a player's real saves are never touched), the class-wide game state and the
// race lists at their start-up values, normal speed and a fixed random seed.

#include <cstdint>

void ResetGameForTests(std::uint64_t seed = 7);
