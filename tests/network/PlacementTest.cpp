// Vehicle placements: what one entry costs on the wire, and how a receiver draws a remote body
// 100 ms behind, interpolated, and over a late packet.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/network/NetworkPlacement.h"

namespace {

eng::PlacementSnapshot At(float t, float x, float spinDegPerSec = 0.0f, float rotationDeg = 0.0f) {
    eng::PlacementSnapshot s;
    s.senderTimeSec = t;
    s.bodies.push_back({{x, 1.0f}, rotationDeg, {10.0f, 0.0f}, 0.0f});
    s.bodies.push_back({{x - 1.0f, 0.5f}, rotationDeg, {10.0f, 0.0f}, spinDegPerSec});
    s.bodies.push_back({{x + 1.0f, 0.5f}, rotationDeg, {10.0f, 0.0f}, spinDegPerSec});
    return s;
}

TEST(Placement, AVehicleEntryIsFortySixBytesAndRoundTripsWithinItsSteps) {
    eng::PlacementSnapshot s = At(12.25f, 345.678f, -2400.0f, 33.33f);
    s.bodies[1].velocity = {9.87f, -1.23f};
    eng::NetWriter w;
    eng::NetworkPlacement::WriteEntry(w, 7, s);
    EXPECT_EQ(w.Size(), 46u) << "net id 1, time 4, count 1, body 16, two wheels 12 each";
    eng::NetReader r(w.Data());
    std::uint32_t netId = 0;
    eng::PlacementSnapshot back;
    ASSERT_TRUE(eng::NetworkPlacement::ReadEntry(r, netId, back));
    EXPECT_TRUE(r.AtEnd());
    EXPECT_EQ(netId, 7u);
    ASSERT_EQ(back.bodies.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(back.bodies[i].position.x, s.bodies[i].position.x, 0.001f);
        EXPECT_NEAR(back.bodies[i].position.y, s.bodies[i].position.y, 0.001f);
        EXPECT_NEAR(back.bodies[i].rotationDeg, s.bodies[i].rotationDeg, 0.01f);
        EXPECT_NEAR(back.bodies[i].velocity.x, s.bodies[i].velocity.x, 0.01f);
        EXPECT_NEAR(back.bodies[i].angularVelocityDegPerSec, s.bodies[i].angularVelocityDegPerSec, 1.0f);
    }
}

TEST(Placement, MalformedEntriesAreRefused) {
    const std::vector<std::uint8_t> cases[] = {
        {0x01, 0, 0, 0, 0, 0x09},                           // more bodies than a placement carries
        {0x01, 0, 0, 0xC0, 0x7F, 0x01},                     // a time that is not a number
        {0x01, 0, 0, 0, 0, 0x01, 0, 0, 0, 0},               // a body cut short
    };
    for (const auto& bytes : cases) {
        eng::NetReader r(bytes);
        std::uint32_t netId = 0;
        eng::PlacementSnapshot s;
        EXPECT_FALSE(eng::NetworkPlacement::ReadEntry(r, netId, s));
    }
}

class PlacementFollow : public ::testing::Test {
protected:
    eng::Engine engine;
    eng::NetworkPlacement& placement = engine.CreateObject("remote").AddComponent<eng::NetworkPlacement>();
};

TEST_F(PlacementFollow, AReceiverDrawsATenthOfASecondBehindBetweenTheTwoPlacementsAroundThen) {
    // Placements every 1/15 s of a body at 10 m/s, each arriving 30 ms after it was sent.
    for (int i = 0; i < 10; ++i) {
        const float t = i / 15.0f;
        placement.Receive(At(100.0f + t, 10.0f * t), t + 0.03);
    }
    const double now = 9 / 15.0 + 0.03;
    const auto s = placement.Sample(now);
    ASSERT_TRUE(s);
    const float shownAt = static_cast<float>(9 / 15.0 - 0.1);
    EXPECT_NEAR(s->bodies[0].position.x, 10.0f * shownAt, 1e-3f) << "interpolated, 100 ms behind the newest";
    EXPECT_NEAR(s->bodies[2].position.x, 10.0f * shownAt + 1.0f, 1e-3f);
}

TEST_F(PlacementFollow, OverALatePacketItExtrapolatesBrieflyThenHolds) {
    for (int i = 0; i < 4; ++i) placement.Receive(At(i / 15.0f, 10.0f * i / 15.0f), i / 15.0);
    const float newestX = 10.0f * 3 / 15.0f;
    const double newestAt = 3 / 15.0;
    const auto soon = placement.Sample(newestAt + 0.1 + 0.05);
    ASSERT_TRUE(soon);
    EXPECT_NEAR(soon->bodies[0].position.x, newestX + 10.0f * 0.05f, 1e-3f) << "carried on by its velocity";
    const auto late = placement.Sample(newestAt + 0.1 + 2.0);
    EXPECT_NEAR(late->bodies[0].position.x, newestX + 10.0f * static_cast<float>(eng::NetworkPlacement::kMaxExtrapolationSec),
                1e-3f)
        << "and no further than the extrapolation limit";
}

TEST_F(PlacementFollow, AFastWheelKeepsTurningItsOwnWayBetweenSamples) {
    // A wheel at -2400 deg/s turns -160 degrees per 1/15 s: past the half turn a plain
    // shortest-arc blend would run it backwards.
    const float spin = -2400.0f;
    for (int i = 0; i < 4; ++i) {
        const float t = i / 15.0f;
        const float wrapped = std::remainder(spin * t, 360.0f);
        placement.Receive(At(t, 0.0f, spin, wrapped), t);
    }
    const double half = 1.5 / 15.0;  // halfway between the second and third samples
    const auto s = placement.Sample(half + 0.1);
    ASSERT_TRUE(s);
    const float expected = std::remainder(spin * static_cast<float>(half), 360.0f);
    EXPECT_NEAR(std::remainder(s->bodies[1].rotationDeg - expected, 360.0f), 0.0f, 0.5f);
}

}  // namespace
