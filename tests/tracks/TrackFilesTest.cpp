// The eight shipped tracks, checked against the rules every track must keep: drivable slopes, a
// flat start grid and finish areas, coins within reach, fuel cans close enough to finish on.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "scenes/TrackLayout.h"
#include "state/Catalogue.h"

namespace {

// Finish lines in metres, compared directly with ground x. The longest, 1000, is also the far
// bound for coins and the end of the last fuel gap below.
constexpr float kRaceDistances[] = {250.0f, 500.0f, 750.0f, 1000.0f};

// Where a car driving at a steady speed leaves the ground and lands again, as a point mass: it
// takes off where the ground bends away faster than gravity can hold it (a lip, a sharp crest)
// and flies until it meets the ground.
std::vector<std::pair<float, float>> AirborneSpans(const TrackLayout& track, float speed) {
    // Each entry is the x of take-off and the x of landing, in driving order, since the scan runs
    // along the ground and resumes behind each landing.
    std::vector<std::pair<float, float>> spans;
    const auto& g = track.ground;
    const float gravity = -track.gravity;
    // A sample needs a neighbour on both sides, so the first and last are left out. Writing the
    // bound as i + 1 < size also keeps the unsigned arithmetic right for an empty ground.
    for (size_t i = 1; i + 1 < g.size(); ++i) {
        if (g[i].x < track.startX) continue;
        const eng::Vec2 in = g[i] - g[i - 1];
        const eng::Vec2 out = g[i + 1] - g[i];
        const float inAngle = std::atan2(in.y, in.x);
        // Turning angle over the mean length of the two pieces, positive where the ground bends
        // downwards. Level ground followed by a piece at -0.1 rad, both 0.5 m long, gives 0.1 /
        // 0.5 = 0.2 per metre.
        const float curvature = (inAngle - std::atan2(out.y, out.x)) / (0.5f * (in.Length() + out.Length()));
        // Staying on the curve takes speed² × curvature of downward acceleration, and gravity
        // supplies only its part across the slope. With curvature 0.2 on level ground, 8 m/s needs
        // 12.8 m/s², more than 9.81, so the car flies; at 6 m/s it needs 7.2 and stays down.
        if (speed * speed * curvature <= gravity * std::cos(inAngle)) continue;
        float x = g[i].x, y = g[i].y;
        float vx = speed * std::cos(inAngle), vy = speed * std::sin(inAngle);
        const float dt = 0.002f;
        // The flight begins exactly on the ground, so the height test must come after the first
        // step or it would end at once. The second condition stops a flight that leaves the end of
        // the track.
        do {
            x += vx * dt;
            vy -= gravity * dt;
            y += vy * dt;
        } while (y > track.GroundHeightAt(x) && x < track.GroundEndX());
        // The span is stored before the loop below moves i to the last sample short of the
        // landing. Without that skip, crests passed in mid-air would count as take-offs of their
        // own.
        spans.push_back({g[i].x, x});
        while (i + 1 < g.size() && g[i + 1].x < x) ++i;
    }
    return spans;
}

class TrackFile : public testing::TestWithParam<int> {
protected:
    void SetUp() override {
        // TrackResourcePath gives no extension, so it is added here. The relative path is also
        // passed on as the name for error messages. A failed ASSERT in SetUp keeps the test body
        // from running on an empty track.
        const std::string path = TrackResourcePath(GetParam()) + ".json";
        std::string error;
        auto loaded = LoadTrackLayoutFile(std::string(CREST_RESOURCES) + "/" + path, path, &error);
        ASSERT_TRUE(loaded) << error;
        track = std::move(*loaded);
    }
    TrackLayout track;
};

TEST_P(TrackFile, MatchesItsCatalogueEntryAndTheme) {
    const int idx = GetParam();
    EXPECT_EQ(track.name, Catalogue::kMapNames[idx]);
    const bool isSpace = track.name == "Space";
    // The tolerance leaves a track some freedom: -4.8 to -4.2 for Space, -10.11 to -9.51 for the
    // others.
    EXPECT_NEAR(track.gravity, isSpace ? -4.5f : -9.81f, 0.3f);
    const TrackWeather weather = track.name == "Snowland" ? TrackWeather::Snow
                                 : track.name == "Mountain" ? TrackWeather::Rain
                                                            : TrackWeather::None;
    EXPECT_EQ(track.weather, weather);
    EXPECT_EQ(track.isDark, track.name == "Cave");
    for (const TrackDecor& d : track.decor) EXPECT_TRUE(d.sprite == "Decor1" || d.sprite == "Decor2" || d.sprite == "Decor3") << d.sprite;
}

TEST_P(TrackFile, GroundIsOneDrivableLineFromBehindTheStartPastTheRollOut) {
    ASSERT_GE(track.ground.size(), 2u);
    EXPECT_LE(track.ground.front().x, -40.0f);
    EXPECT_GE(track.ground.back().x, 1060.0f);
    float steepest = 0.0f;
    for (size_t i = 1; i < track.ground.size(); ++i) {
        const eng::Vec2 d = track.ground[i] - track.ground[i - 1];
        // Strictly rising x rules out vertical steps and doubled points as well as ground that
        // runs back. The next check allows a millimetre over the sample step for float rounding.
        ASSERT_GT(d.x, 0.0f) << "at x = " << track.ground[i].x;
        EXPECT_LE(d.x, kTrackSampleStep + 1e-3f) << "at x = " << track.ground[i].x;
        steepest = std::max(steepest, std::atan2(std::abs(d.y), d.x) * eng::kRadToDeg);
    }
    EXPECT_LE(steepest, 32.0f);
    EXPECT_LE(track.MaxSlopeDeg(-40.0f, 20.0f), 8.0f) << "start grid";
    // The window reaches 15 m to both sides of a finish, so for 250 it covers 235 to 265.
    for (float d : kRaceDistances) EXPECT_LE(track.MaxSlopeDeg(d - 15.0f, d + 15.0f), 8.0f) << "finish at " << d;
}

TEST_P(TrackFile, NoCarIsInTheAirOverAFinishLineOrAFuelCan) {
    // The flights are recomputed at four steady speeds. A finish fails if it lies within a span, a
    // can if the span touches the metre on either side of it: a flight from 148 to 149.5 fails a
    // can at 150, because it ends past 149.
    for (float speed : {8.0f, 12.0f, 16.0f, 20.0f}) {
        for (const auto& [from, to] : AirborneSpans(track, speed)) {
            for (float d : kRaceDistances)
                EXPECT_FALSE(from <= d && to >= d) << speed << " m/s flies " << from << " to " << to << " over the finish at " << d;
            for (eng::Vec2 can : track.fuelCans)
                EXPECT_FALSE(from <= can.x + 1.0f && to >= can.x - 1.0f)
                    << speed << " m/s flies " << from << " to " << to << " over the can at " << can.x;
        }
    }
}

TEST_P(TrackFile, CoinsLieWithinReachAlongTheRacingLine) {
    EXPECT_GE(track.coins.size(), 150u);
    EXPECT_LE(track.coins.size(), 250u);
    for (eng::Vec2 c : track.coins) {
        EXPECT_GT(c.x, track.startX);
        EXPECT_LT(c.x, 1000.0f);
        // Height is taken from the ground directly below the coin, so the same limits hold on
        // hills and in dips.
        const float height = c.y - track.GroundHeightAt(c.x);
        EXPECT_TRUE(height >= 0.8f && height <= 2.0f) << "coin at x = " << c.x << " is " << height << " m up";
    }
}

TEST_P(TrackFile, FuelCansAreCloseEnoughToFinishOnCansAlone) {
    ASSERT_FALSE(track.fuelCans.empty());
    // The first gap runs from the start and each later one from the can before. This relies on
    // cans sorted by x, as the loader leaves them: out of order, a negative gap would pass
    // unnoticed. The check after the loop covers the stretch from the last can to 1000.
    float last = track.startX;
    for (eng::Vec2 can : track.fuelCans) {
        EXPECT_LE(can.x - last, 200.0f) << "gap before the can at " << can.x;
        EXPECT_LE(track.MaxSlopeDeg(can.x - 2.0f, can.x + 2.0f), 25.0f) << "can at " << can.x;
        const float height = can.y - track.GroundHeightAt(can.x);
        EXPECT_TRUE(height >= 0.5f && height <= 1.5f) << "can at " << can.x;
        last = can.x;
    }
    EXPECT_LE(1000.0f - last, 200.0f);
}

TEST_P(TrackFile, GridStandsOnFlatGroundClearOfTheSafetyZones) {
    const eng::Vec2 spawn = track.respawn;
    EXPECT_NEAR(spawn.x, 0.0f, 5.0f);
    const float ground = track.GroundHeightAt(spawn.x);
    EXPECT_GT(spawn.y, ground + 0.5f);
    EXPECT_LT(spawn.y, ground + 2.0f);
    // Five opponents one metre apart behind the player, in front of the wall.
    EXPECT_LT(track.backWallX, spawn.x - 6.0f);
    EXPECT_LE(track.MaxSlopeDeg(spawn.x - 6.0f, spawn.x + 1.0f), 1.0f);
    // Collects the points that no respawn or destroy zone may contain: coins, cans, the grid
    // places and a line half a metre above the ground, one point per metre, to 20 m past the
    // longest race.
    std::vector<eng::Vec2> mustStayClear = track.coins;
    mustStayClear.insert(mustStayClear.end(), track.fuelCans.begin(), track.fuelCans.end());
    // Step 0 is the player's own place and 1 to 5 are the opponents', so a spawn at x = 0 gives 0,
    // -1, ... -5.
    for (int i = 0; i <= 5; ++i) mustStayClear.push_back(spawn - eng::Vec2{float(i), 0.0f});
    for (float x = spawn.x; x <= 1020.0f; x += 1.0f) mustStayClear.push_back({x, track.GroundHeightAt(x) + 0.5f});
    for (const auto* zones : {&track.respawnZones, &track.destroyZones})
        for (const TrackRect& zone : *zones)
            for (eng::Vec2 p : mustStayClear) EXPECT_FALSE(zone.Contains(p)) << p.x << ", " << p.y;
}

// Range leaves out its end value, so the indices are 0 to kPlayableMaps - 1. GoogleTest accepts
// only letters, digits and underscores in these suffixes and needs them unique, which binds the
// map names too.
INSTANTIATE_TEST_SUITE_P(Tracks, TrackFile, testing::Range(0, Catalogue::kPlayableMaps),
                         [](const testing::TestParamInfo<int>& p) { return std::string(Catalogue::kMapNames[p.param]); });

}  // namespace
