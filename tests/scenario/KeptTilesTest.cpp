// A software frame drawn only where it changed is the frame drawn in full: a race with the camera
// moving, the HUD's needles turning and its texts changing, every frame compared pixel by pixel.

#include <gtest/gtest.h>

#include <memory>

#include "engine/render/Renderer.h"
#include "engine/render/SoftRaster.h"
#include "scenario/TrackFixture.h"

namespace {

class KeptTilesTest : public TrackTest {
protected:
    void TearDown() override {
        if (renderer) engine->RemoveSystem(renderer.get());
        TrackTest::TearDown();
        renderer.reset();
        eng::soft::UseVectorUnits(true);
    }
    std::unique_ptr<eng::Renderer> renderer;
};

TEST_F(KeptTilesTest, AFrameKeepingStillTilesIsTheFrameDrawnInFull) {
    eng::Renderer::Created created = eng::Renderer::Create({.backend = eng::RendererDef::Backend::Offscreen});
    ASSERT_NE(created.renderer, nullptr) << created.error;
    renderer = std::move(created.renderer);
    renderer->AddPass(ui.get());
    engine->AddSystem(renderer.get());
    StartRace({.race = 2, .distance = 250, .enemies = 3});
    int differing = 0, kept = 0;
    // The start (the countdown, still camera), then the field moving off; the scalar code as well.
    for (int frame = 0; frame < 150; ++frame) {
        if (frame == 100) eng::soft::UseVectorUnits(false);
        Frames(frame < 60 ? 1 : 4);
        const std::vector<std::uint32_t> drawn = renderer->FramePixels();
        kept += renderer->RedrawnLastFrame() < 0.9;
        renderer->DrawFrameInFull();
        const std::vector<std::uint32_t> full = renderer->FramePixels();
        ASSERT_EQ(drawn.size(), full.size());
        int differ = 0;
        for (std::size_t i = 0; i < full.size(); ++i) differ += drawn[i] != full[i];
        if (differ) ADD_FAILURE() << differ << " pixels differ in frame " << frame;
        differing += differ != 0;
        if (differing > 3) break;
    }
    EXPECT_GT(kept, 100) << "frames that kept a tenth of the screen or more";
}

}  // namespace
