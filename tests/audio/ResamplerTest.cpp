// The resampler is where pitch happens: a higher pitch must give a shorter period, and a loop
// must come round without a dropped, doubled or jumped sample.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "audio/Wav.h"
#include "engine/audio/Resampler.h"

namespace {

using eng::ResampleAdd;
using eng::ResampleInput;
using eng::ResampleState;

TEST(Resampler, PitchDividesThePeriod) {
    const auto clip = crest_test::Sine(100, 50);
    // The clip holds 50 whole periods of 100 frames, so wrapping from its end to its start keeps
    // the sine in phase. At pitch 3 the 8000 output frames use up 24000 source frames, which is
    // more than four rounds of the 5000.
    const ResampleInput input{clip.data(), clip.size(), 1};
    for (double pitch : {0.5, 1.0, 2.0, 3.0}) {
        SCOPED_TRACE(pitch);
        std::vector<float> out(2 * 8000, 0.0f);
        // A fresh state per pitch, since the state carries the read position and gain from one
        // call to the next.
        ResampleState state;
        ASSERT_EQ(ResampleAdd(input, pitch, /*loop=*/true, 1.0f, 0, state, out.data(), 8000), 8000);
        EXPECT_NEAR(crest_test::MeasuredPeriod(out.data(), 8000), 100.0 / pitch, 0.01 * 100.0 / pitch);
    }
}

TEST(Resampler, ALoopWrapsOntoItsFirstFrameAndAClipWithoutLoopEnds) {
    std::vector<std::int16_t> ramp(10);
    // Each sample names its own frame (frame 7 is 7000), so a dropped or doubled frame shows up as
    // a wrong number.
    for (int i = 0; i < 10; ++i) ramp[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(1000 * i);
    const ResampleInput input{ramp.data(), ramp.size(), 1};
    // Output is interleaved stereo floats; scaling by 32768 and rounding gives back the 16-bit
    // value.
    auto left = [](const std::vector<float>& out, int frame) { return std::lround(out[2 * frame] * 32768.0f); };

    {
        SCOPED_TRACE("loop at pitch 1, over two calls");
        std::vector<float> out(2 * 25, 0.0f);
        ResampleState state;
        ASSERT_EQ(ResampleAdd(input, 1.0, true, 1.0f, 0, state, out.data(), 7), 7);
        // Offset 14 is seven stereo frames. The shared state makes this call go on at source frame
        // 7 and wrap after frame 9.
        ASSERT_EQ(ResampleAdd(input, 1.0, true, 1.0f, 0, state, out.data() + 14, 18), 18);
        for (int f = 0; f < 25; ++f) EXPECT_EQ(left(out, f), 1000 * (f % 10)) << "frame " << f;
    }
    {
        SCOPED_TRACE("loop at pitch 0.5 interpolates from the last frame into the first");
        std::vector<float> out(2 * 22, 0.0f);
        ResampleState state;
        ASSERT_EQ(ResampleAdd(input, 0.5, true, 1.0f, 0, state, out.data(), 22), 22);
        EXPECT_EQ(left(out, 18), 9000);
        // Output frame 19 reads source position 9.5, halfway between 9000 and the first frame's 0.
        EXPECT_EQ(left(out, 19), 4500);
        EXPECT_EQ(left(out, 20), 0);
        EXPECT_EQ(left(out, 21), 500);
    }
    {
        SCOPED_TRACE("no loop: ten frames, then nothing");
        std::vector<float> out(2 * 20, 0.0f);
        ResampleState state;
        EXPECT_EQ(ResampleAdd(input, 1.0, false, 1.0f, 0, state, out.data(), 20), 10);
        EXPECT_EQ(left(out, 9), 9000);
        // The state stays at the end of the clip, so a further call adds no frames.
        EXPECT_EQ(ResampleAdd(input, 1.0, false, 1.0f, 0, state, out.data(), 20), 0);
    }
}

TEST(Resampler, MonoPlaysOnBothSidesAndStereoKeepsItsSides) {
    const std::vector<std::int16_t> mono{16384, 16384};
    // Two frames of left and right, hence the frame count of 2 below rather than the vector's
    // size.
    const std::vector<std::int16_t> stereo{16384, -8192, 16384, -8192};
    std::vector<float> out(4, 0.0f);
    ResampleState a, b;
    ResampleAdd({mono.data(), 2, 1}, 1.0, true, 1.0f, 0, a, out.data(), 2);
    EXPECT_FLOAT_EQ(out[0], 0.5f);
    EXPECT_FLOAT_EQ(out[1], 0.5f);
    ResampleAdd({stereo.data(), 2, 2}, 1.0, true, 1.0f, 0, b, out.data(), 2);
    EXPECT_FLOAT_EQ(out[2], 1.0f);   // added on top of the mono clip
    // The right side sums 0.5 from the mono clip and -8192 / 32768 = -0.25.
    EXPECT_FLOAT_EQ(out[3], 0.25f);
}

TEST(Resampler, GainMovesToItsTargetWithinTheRamp) {
    // With a constant input, the output is simply 0.5 times the current gain.
    const std::vector<std::int16_t> constant(64, 16384);
    std::vector<float> out(2 * 64, 0.0f);
    // Starts at position 0 with gain 1, as a voice already sounding at full volume.
    ResampleState state{0.0, 1.0f};
    ResampleAdd({constant.data(), constant.size(), 1}, 1.0, true, 0.0f, 16, state, out.data(), 64);
    EXPECT_GT(out[0], 0.4f);                 // starts near the old gain, no jump
    EXPECT_LT(out[2 * 8], out[0]);           // falling
    EXPECT_EQ(out[2 * 16], 0.0f);            // there after the ramp
    EXPECT_EQ(out[2 * 63], 0.0f);
    // The reached gain is kept exactly, so the next call starts from it.
    EXPECT_EQ(state.gain, 0.0f);
}

}  // namespace
