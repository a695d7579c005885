// Vehicle placements: what one entry costs on the wire, and how a receiver draws a remote body a
// playout delay behind, interpolated, over a late packet and across a reset.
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

// Placements every 1/15 s of a body at 10 m/s, sent at i / 15 s and arriving lag(i) later.
template <class Lag>
void Stream(eng::NetworkPlacement& placement, int from, int to, Lag lag, float speed = 10.0f) {
    for (int i = from; i < to; ++i) {
        const float t = i / 15.0f;
        eng::PlacementSnapshot s = At(t, speed * t);
        for (auto& b : s.bodies) b.velocity = {speed, 0.0f};
        placement.Receive(s, t + lag(i));
    }
}

TEST_F(PlacementFollow, AReceiverDrawsAPlayoutDelayBehindTheQuickestLagInterpolated) {
    Stream(placement, 0, 20, [](int) { return 0.03; });
    EXPECT_DOUBLE_EQ(placement.TargetDelaySec(), eng::NetworkPlacement::kMinDelaySec) << "no jitter: the least delay";
    const double now = 19 / 15.0 + 0.03;
    const auto s = placement.Advance(now);
    ASSERT_TRUE(s);
    const double shownAt = now - 0.03 - eng::NetworkPlacement::kMinDelaySec;
    EXPECT_NEAR(placement.LastDrawn().senderTimeSec, shownAt, 1e-6);
    EXPECT_NEAR(s->bodies[0].position.x, 10.0f * static_cast<float>(shownAt), 1e-3f) << "interpolated";
    EXPECT_NEAR(s->bodies[2].position.x, 10.0f * static_cast<float>(shownAt) + 1.0f, 1e-3f);
    EXPECT_LT(placement.LastDrawn().beyondNewestSec, 0.0);
}

TEST_F(PlacementFollow, ThePlayoutDelayFollowsTheJitterAndTheDrawnMomentNeverSteps) {
    // Lags spread evenly over 30..110 ms: the delay covers nearly all of that spread.
    Stream(placement, 0, 45, [](int i) { return 0.03 + 0.08 * ((i * 37) % 45) / 44.0; });
    EXPECT_GT(placement.TargetDelaySec(), 0.08);
    EXPECT_LT(placement.TargetDelaySec(), 0.11);
    // Drawn frame by frame while the quickest lag drops by 20 ms: the drawn moment speeds up by
    // no more than a tenth.
    double now = 3.0;
    placement.Advance(now);
    double last = placement.LastDrawn().senderTimeSec;
    Stream(placement, 45, 46, [](int) { return 0.01; });
    for (int frame = 0; frame < 60; ++frame) {
        now += 1.0 / 60.0;
        placement.Advance(now);
        const double step = placement.LastDrawn().senderTimeSec - last;
        EXPECT_GE(step, 0.9 / 60.0 - 1e-9);
        EXPECT_LE(step, 1.1 / 60.0 + 1e-9);
        last = placement.LastDrawn().senderTimeSec;
    }
}

TEST_F(PlacementFollow, OverALatePacketItExtrapolatesBrieflyThenHolds) {
    Stream(placement, 0, 4, [](int) { return 0.0; });
    const float newestX = 10.0f * 3 / 15.0f;
    const double newestAt = 3 / 15.0;
    const auto soon = placement.SampleAt(newestAt + 0.05);
    ASSERT_TRUE(soon);
    EXPECT_NEAR(soon->bodies[0].position.x, newestX + 10.0f * 0.05f, 1e-3f) << "carried on by its velocity";
    const auto late = placement.SampleAt(newestAt + 2.0);
    EXPECT_NEAR(late->bodies[0].position.x, newestX + 10.0f * static_cast<float>(eng::NetworkPlacement::kMaxExtrapolationSec),
                1e-3f)
        << "and no further than the extrapolation limit";
}

// Two placements lost while the body braked: drawn carried on at 10 m/s, it was 0.3 m too far
// when the next arrived. That error fades over a few frames; a marked reset is jumped to at once.
TEST_F(PlacementFollow, AnOvershootIsBlendedAwayButAMarkedResetIsJumpedTo) {
    Stream(placement, 0, 20, [](int) { return 0.03; });
    double now = 19 / 15.0 + 0.03;
    placement.Advance(now);
    for (int frame = 0; frame < 12; ++frame) placement.Advance(now += 1.0 / 60.0);
    ASSERT_GT(placement.LastDrawn().beyondNewestSec, 0.0) << "drawn past the newest placement";
    const float drawnBefore = placement.LastDrawn().position.x;
    eng::PlacementSnapshot slower = At(22 / 15.0f, 10.0f * 21 / 15.0f);
    placement.Receive(slower, now);
    float last = drawnBefore;
    for (int frame = 0; frame < 30; ++frame) {
        const auto s = placement.Advance(now += 1.0 / 60.0);
        ASSERT_TRUE(s);
        EXPECT_LE(std::abs(s->bodies[0].position.x - last), 10.0f / 60.0f + 0.01f) << "frame " << frame << ": no faster than it goes";
        last = s->bodies[0].position.x;
    }
    EXPECT_LT(placement.LastDrawn().errorMetres, 0.01f) << "blended away";

    eng::PlacementSnapshot reset = At(23 / 15.0f, 10.0f * 21 / 15.0f - 30.0f);
    reset.resets = 1;
    for (auto& b : reset.bodies) b.velocity = {};
    placement.Receive(reset, now);
    for (int frame = 0; frame < 30; ++frame) placement.Advance(now += 1.0 / 60.0);
    EXPECT_EQ(placement.LastDrawn().resets, 1);
    EXPECT_NEAR(placement.LastDrawn().position.x, 10.0f * 21 / 15.0f - 30.0f, 1e-3f) << "there, not on the way";
    EXPECT_EQ(placement.LastDrawn().errorMetres, 0.0f);
}

// Placements stopped for half a second and the drawn body stood after its extrapolation, 2.5 m
// behind where they put it when they come again: it makes that up no faster than its own speed
// and the slack allow, frame by frame, and is back on them in the end.
TEST_F(PlacementFollow, ADrawnBodyBehindCatchesUpNoFasterThanItsSpeedAllows) {
    Stream(placement, 0, 20, [](int) { return 0.03; });
    double now = 19 / 15.0 + 0.03;
    placement.Advance(now);
    for (int frame = 0; frame < 30; ++frame) placement.Advance(now += 1.0 / 60.0);
    Stream(placement, 20, 28, [&](int i) { return now - i / 15.0; });
    float last = placement.LastDrawn().position.x;
    float behind = 1e9f;
    for (int frame = 0; frame < 400; ++frame) {
        now += 1.0 / 60.0;
        if (frame % 4 == 0) Stream(placement, 28 + frame / 4, 29 + frame / 4, [](int) { return 0.03; });
        const auto s = placement.Advance(now);
        ASSERT_TRUE(s);
        const float step = s->bodies[0].position.x - last;
        EXPECT_LE(step, 10.0f / 60.0f + 0.01f) << "frame " << frame;
        EXPECT_LE(placement.LastDrawn().errorMetres, behind + 1e-4f) << "frame " << frame << ": never further behind";
        last = s->bodies[0].position.x;
        behind = placement.LastDrawn().errorMetres;
        if (frame == 0) {
            EXPECT_GT(behind, 2.0f);
        }
    }
    EXPECT_LT(behind, 0.01f) << "caught up";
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
    const auto s = placement.SampleAt(half);
    ASSERT_TRUE(s);
    const float expected = std::remainder(spin * static_cast<float>(half), 360.0f);
    EXPECT_NEAR(std::remainder(s->bodies[1].rotationDeg - expected, 360.0f), 0.0f, 0.5f);
}

}  // namespace

namespace {

// What the host makes of a client's placements of its own vehicle: 20 m/s at most, on a flat
// ground at y = 0 with a gap, put back at the start (x = 0) when it falls.
TEST_F(PlacementFollow, TheHostTakesOnlyPlacementsTheVehicleCouldReach) {
    placement.maxSpeed = 20.0f;
    placement.returnPoint = eng::Vec2{0.0f, 1.0f};
    eng::NetworkPlacement::groundAt = [](float x) { return x > 101.5f && x < 104.0f ? std::nanf("") : 0.0f; };
    struct Case {
        const char* what;
        float senderTime;  // the previous plausible one: 10 s at x = 100
        float x, y;
        double hereTime;   // the first came at 0 s here (sender 0 s)
        bool plausible;
        std::uint8_t resets = 0;
    };
    const Case cases[] = {
        {"a tenth of a second on at 19 m/s", 10.1f, 101.9f, 1.0f, 10.1, true},
        {"100 m ahead in a tenth of a second", 10.1f, 200.0f, 1.0f, 10.1, false},
        {"the finish line half a second on", 10.5f, 500.0f, 1.0f, 10.5, false},
        {"under the ground", 10.1f, 101.0f, -2.0f, 10.1, false},
        {"low over a gap with no ground", 10.5f, 102.0f, -5.0f, 10.5, true},
        {"back in time", 9.5f, 99.0f, 1.0f, 10.1, false},
        {"a clock running ahead of the host's", 15.0f, 101.0f, 1.0f, 10.1, false},
        {"back at the start, as a respawn", 10.1f, 0.5f, 1.5f, 10.1, true},
        {"far back, not at the start", 10.1f, 40.0f, 1.0f, 10.1, false},
        {"a marked reset 30 m back", 10.1f, 70.0f, 1.0f, 10.1, true, 1},
        {"a marked reset 40 m ahead", 10.1f, 140.0f, 1.0f, 10.1, true, 1},
        {"a marked reset at the finish line", 10.1f, 500.0f, 1.0f, 10.1, false, 1},
        {"a marked reset high in the air", 10.1f, 90.0f, 20.0f, 10.1, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        eng::Engine::Current().Destroy(&placement.gameObject());
        eng::NetworkPlacement& fresh = engine.CreateObject("remote").AddComponent<eng::NetworkPlacement>();
        fresh.maxSpeed = placement.maxSpeed;
        fresh.returnPoint = placement.returnPoint;
        std::string why;
        ASSERT_TRUE(fresh.Plausible(At(0.0f, 0.0f), 0.0, why));
        ASSERT_TRUE(fresh.Plausible(At(10.0f, 100.0f), 10.0, why)) << why;
        eng::PlacementSnapshot next = At(c.senderTime, c.x);
        next.bodies[0].position.y = c.y;
        next.resets = c.resets;
        why.clear();
        EXPECT_EQ(fresh.Plausible(next, c.hereTime, why), c.plausible) << why;
        EXPECT_EQ(why.empty(), c.plausible);
    }
    eng::NetworkPlacement::groundAt = nullptr;
}

// A vehicle held after an implausible placement goes on only as fast as it could have: the
// claim 100 m ahead stands once the time since the last plausible one would allow it.
TEST_F(PlacementFollow, AHeldVehicleCatchesUpNoFasterThanItCanMove) {
    placement.maxSpeed = 20.0f;
    std::string why;
    ASSERT_TRUE(placement.Plausible(At(0.0f, 0.0f), 0.0, why));
    EXPECT_FALSE(placement.Plausible(At(1.0f, 100.0f), 1.0, why));
    EXPECT_FALSE(placement.Plausible(At(4.0f, 100.0f), 4.0, why));
    EXPECT_TRUE(placement.Plausible(At(5.0f, 100.0f), 5.0, why));
}

TEST_F(PlacementFollow, AResetCountsOnlyOnceInAWhile) {
    placement.maxSpeed = 20.0f;
    std::string why;
    ASSERT_TRUE(placement.Plausible(At(0.0f, 100.0f), 0.0, why));
    eng::PlacementSnapshot reset = At(0.1f, 70.0f);
    reset.resets = 1;
    EXPECT_TRUE(placement.Plausible(reset, 0.1, why)) << why;
    reset = At(0.2f, 40.0f);
    reset.resets = 2;
    EXPECT_FALSE(placement.Plausible(reset, 0.2, why)) << "a second reset at once";
    reset = At(3.0f, 40.0f);
    reset.resets = 2;
    EXPECT_TRUE(placement.Plausible(reset, 3.0, why)) << why;
}

}  // namespace
