// How the software canvas shares a frame among its threads.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <span>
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

// Drawn in the background, a frame is the one drawn at once, whatever is recorded, made or let go
// of while it draws: the next frame's draws, a texture the frame reads destroyed.
TEST(SoftBackend, AFrameDrawnInTheBackgroundIsTheFrameDrawnAtOnce) {
    SDL_Surface* pattern = SDL_CreateRGBSurfaceWithFormat(0, 16, 16, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(pattern, nullptr);
    auto* texels = static_cast<std::uint32_t*>(pattern->pixels);
    for (int i = 0; i < 16 * 16; ++i) texels[i] = 0xFF000000u | static_cast<std::uint32_t>(i * 2654435761u >> 8);
    auto frames = [&](bool background) {
        SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 640, 480, 32, SDL_PIXELFORMAT_ARGB8888);
        std::vector<std::vector<std::uint32_t>> shown;
        {
            SoftBackend backend(3);
            backend.DrawInBackground(background);
            backend.SetTarget(target);
            auto take = [&] {
                backend.WaitDrawn();
                const auto* p = static_cast<const std::uint32_t*>(target->pixels);
                shown.emplace_back(p, p + 640 * 480);
            };
            const int quad[6] = {0, 1, 2, 0, 2, 3};
            for (int f = 0; f < 4; ++f) {
                DrawBackend::Texture* tex = backend.CreateTexture(*pattern);
                const float s = 40.0f * static_cast<float>(f);
                const SDL_Vertex textured[4] = {{{20 + s, 20}, {255, 255, 255, 255}, {0, 0}},
                                                {{600, 40 + s}, {255, 255, 255, 255}, {1, 0}},
                                                {{580, 460}, {255, 255, 255, 200}, {1, 1}},
                                                {{30, 400 - s}, {255, 255, 255, 255}, {0, 1}}};
                const SDL_Vertex plain[4] = {At(200, 100 + s, {250, 20, 20, 120}), At(440, 100, {20, 250, 20, 160}),
                                             At(440, 300 + s, {20, 20, 250, 255}), At(200, 300, {200, 200, 20, 90})};
                backend.Clear(0xFF102030u);
                backend.Draw(tex, true, f % 2 == 0, textured, quad);
                if (f % 2 == 1) backend.Draw(nullptr, true, false, plain, quad);
                backend.Finish();
                backend.DestroyTexture(tex);  // while the frame may still be reading it
                if (f % 2 == 0) take();
            }
            take();
        }
        SDL_FreeSurface(target);
        return shown;
    };
    const auto atOnce = frames(false);
    EXPECT_EQ(frames(true), atOnce);
    EXPECT_NE(atOnce[0], atOnce[1]);
    SDL_FreeSurface(pattern);
}

// A window's two canvases take turns: each frame is drawn into the canvas that holds the frame
// before last, and the window gets only the parts that differ from the frame it shows. The window
// and the canvas drawn must end up with every frame as a full drawing of it gives, pixel for pixel.
TEST(SoftBackend, TwoCanvasesTakingTurnsShowEveryFrameAsDrawnInFull) {
    constexpr int kW = 400, kH = 300;
    auto draw = [&](SoftBackend& backend, int f) {
        backend.Clear(0xFF203040u);
        const int quad[6] = {0, 1, 2, 0, 2, 3};
        // Still at the top; one that moves every frame; one that moves every third frame.
        const SDL_Vertex still[4] = {At(10, 10, {250, 20, 20, 255}), At(390, 10, {20, 250, 20, 255}),
                                     At(390, 60, {20, 20, 250, 255}), At(10, 60, {200, 200, 20, 255})};
        const float m = 7.3f * static_cast<float>(f), j = 50.0f * static_cast<float>(f / 3 % 4);
        const SDL_Vertex moving[4] = {At(20 + m, 120, {250, 250, 250, 180}), At(90 + m, 110, {20, 250, 20, 200}),
                                      At(100 + m, 190, {20, 20, 250, 255}), At(15 + m, 200, {200, 20, 200, 120})};
        const SDL_Vertex jumping[4] = {At(30 + j, 220, {250, 150, 20, 255}), At(130 + j, 220, {250, 150, 20, 255}),
                                       At(130 + j, 290, {20, 150, 250, 255}), At(30 + j, 290, {20, 150, 250, 255})};
        for (const auto* q : {still, moving, jumping}) backend.Draw(nullptr, true, false, std::span(q, 4), quad);
        backend.Finish();
    };
    SDL_Surface* canvases[2] = {SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888),
                                SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888)};
    SDL_Surface* full = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888);
    std::vector<std::uint32_t> window(kW * kH, 0);
    SoftBackend turns(3), reference(1);
    turns.DrawInBackground(true);
    reference.KeepUnchangedTiles(false);
    reference.SetTarget(full);
    long shownParts = 0;
    for (int f = 0; f < 14; ++f) {
        SCOPED_TRACE(f);
        SDL_Surface* canvas = canvases[f % 2];
        turns.SetTarget(canvas);
        draw(turns, f);
        turns.WaitDrawn();
        const auto* from = static_cast<const std::uint32_t*>(canvas->pixels);
        const std::vector<soft::Clip> all{{0, 0, kW, kH}};
        for (const soft::Clip& c : turns.ChangedAllLastFrame() ? all : turns.ChangedLastFrame()) {
            ++shownParts;
            for (int y = c.y0; y < c.y1; ++y)
                std::copy(from + y * kW + c.x0, from + y * kW + c.x1, window.begin() + y * kW + c.x0);
        }
        draw(reference, f);
        const auto* expected = static_cast<const std::uint32_t*>(full->pixels);
        const std::vector<std::uint32_t> drawnInFull(expected, expected + kW * kH);
        EXPECT_EQ(window, drawnInFull);
        EXPECT_EQ(std::vector<std::uint32_t>(from, from + kW * kH), drawnInFull);  // a screenshot reads the canvas
        if (f >= 2) {
            EXPECT_LT(turns.RedrawnLastFrame(), 0.9);
        }
    }
    EXPECT_GT(shownParts, 14);
    for (SDL_Surface* s : {canvases[0], canvases[1], full}) SDL_FreeSurface(s);
}

}  // namespace
}  // namespace eng
