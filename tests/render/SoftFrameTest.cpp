// How the software canvas shares a frame among its threads.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/render/SoftBackend.h"

namespace eng {
namespace {

SDL_Vertex At(float x, float y, SDL_Color c) { return {{x, y}, c, {0.0f, 0.0f}}; }

// A paced frame with time to spare stays on the calling thread; one without a period, or one
// whose drawing took most of it, goes to every thread; the pixels are the same either way.
TEST(SoftBackend, APacedFrameWithTimeToSpareIsDrawnOnOneThread) {
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 640, 480, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(target, nullptr);
    SoftBackend backend(3);
    backend.SetTarget(target);
    backend.KeepUnchangedTiles(false);
    auto frame = [&] {
        backend.Clear(0xFF102030u);
        const SDL_Vertex quad[4] = {At(10, 10, {250, 20, 20, 255}), At(630, 30, {20, 250, 20, 160}),
                                    At(600, 470, {20, 20, 250, 255}), At(20, 440, {200, 200, 20, 90})};
        const int indices[6] = {0, 1, 2, 0, 2, 3};
        backend.Draw(nullptr, true, false, quad, indices);
        backend.Finish();
        const auto* p = static_cast<const std::uint32_t*>(target->pixels);
        return std::vector<std::uint32_t>(p, p + 640 * 480);
    };
    struct Case {
        double period;
        int threads;
    };
    const std::vector<std::uint32_t> unpaced = frame();
    EXPECT_EQ(backend.ThreadsLastFrame(), 3);
    for (const Case& c : {Case{1.0, 1}, Case{1e-12, 3}, Case{0.0, 3}}) {
        SCOPED_TRACE(c.period);
        backend.SetFramePeriod(c.period);
        frame();  // measures the drawing the next frame decides by
        EXPECT_EQ(frame(), unpaced);
        EXPECT_EQ(backend.ThreadsLastFrame(), c.threads);
    }
    SDL_FreeSurface(target);
}

}  // namespace
}  // namespace eng
