#pragma once
// Uniform random integers for game rules. One generator for the whole game; tests seed it.

#include <cstdint>

namespace eng::Random {

// Uniform integer in [minInclusive, maxExclusive); returns minInclusive when the range is empty.
int Range(int minInclusive, int maxExclusive);

// Uniform float in [minInclusive, maxInclusive].
float RangeF(float minInclusive, float maxInclusive);

void Seed(std::uint64_t seed);

}  // namespace eng::Random
