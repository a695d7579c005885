// Frame pacing on an absolute schedule and the frame statistics behind --fps and --bench-frames.

#include <gtest/gtest.h>

#include "engine/core/FramePacer.h"
#include "engine/core/FrameStats.h"

namespace eng {
namespace {

constexpr double kPeriod = 0.02;

TEST(FramePacer, ASlowFrameIsMadeUpAndAStallRestartsTheSchedule) {
    FramePacer pacer(kPeriod, 0.1);
    struct Step {
        double now;       // when the frame's work ended
        double deadline;  // when the next frame is due
    };
    // Frames end at these times; a frame that ran over is followed by one due on the old beat.
    const Step steps[] = {
        {0.000, 0.000},  // the schedule starts at the first call, whose frame is shown at once
        {0.005, 0.020},
        {0.025, 0.040},
        {0.055, 0.060},  // ran 15 ms over: the next is still due at 60 ms, not 75
        {0.061, 0.080},
        {0.500, 0.500},  // a stall far past the lag limit: due at once, and the beat restarts there
        {0.501, 0.520},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.now);
        EXPECT_NEAR(pacer.NextDeadline(s.now), s.deadline, 1e-9);
    }
}

TEST(FrameStats, RatesPercentilesAndCpuOverTheRecordedFrames) {
    FrameStats stats(/*keepAll=*/true);
    double t = 0.0, cpu = 0.0;
    stats.FrameStarted(t, cpu);
    // 98 frames of 10 ms, then one of 30 ms and one of 50 ms; CPU 4 ms a frame.
    for (int i = 0; i < 100; ++i) {
        t += i < 98 ? 0.010 : (i == 98 ? 0.030 : 0.050);
        cpu += 0.004;
        stats.FrameStarted(t, cpu);
    }
    EXPECT_EQ(stats.Frames(), 100u);
    EXPECT_NEAR(stats.LastFrameSec(), 0.050, 1e-9);
    EXPECT_NEAR(stats.FramesPerSecond(), 100.0 / 1.06, 1e-6);
    EXPECT_NEAR(stats.FrameMsPercentile(0.5), 10.0, 1e-6);
    EXPECT_NEAR(stats.FrameMsPercentile(0.99), 30.0, 1e-6);
    EXPECT_NEAR(stats.FrameMsPercentile(1.0), 50.0, 1e-6);
    EXPECT_NEAR(stats.CpuMsPerFrame(), 4.0, 1e-6);
}

TEST(FrameStats, TheReadoutFollowsTheRecentFramesOnly) {
    FrameStats stats;
    double t = 0.0;
    stats.FrameStarted(t, 0.0);
    for (int i = 0; i < 200; ++i) stats.FrameStarted(t += 0.050, 0.0);  // a slow patch long ago
    for (int i = 0; i < 60; ++i) stats.FrameStarted(t += 1.0 / 60.0, 0.0);
    EXPECT_NEAR(stats.RecentFrameMs(), 1000.0 / 60.0, 1e-6);
    EXPECT_NEAR(stats.RecentFramesPerSecond(), 60.0, 1e-6);
}

}  // namespace
}  // namespace eng
