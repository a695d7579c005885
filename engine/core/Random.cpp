/*
 * Draws all numbers from one shared generator, seeded from the system on first use; Seed restarts
 * it as a repeatable sequence.
 */
#include "engine/core/Random.h"

#include <random>

namespace eng::Random {
namespace {
std::mt19937_64& Generator() {
    static std::mt19937_64 generator{std::random_device{}()};
    return generator;
}
}  // namespace

int Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    // The distribution includes both ends, hence the minus one: Range(0, 3) gives 0, 1 or 2.
    return std::uniform_int_distribution<int>(minInclusive, maxExclusive - 1)(Generator());
}

float RangeF(float minInclusive, float maxInclusive) {
    if (maxInclusive <= minInclusive) return minInclusive;
    return std::uniform_real_distribution<float>(minInclusive, maxInclusive)(Generator());
}

void Seed(std::uint64_t seed) { Generator().seed(seed); }

}  // namespace eng::Random
