// The race options' frame-rate setting: it switches the readout and is remembered in the store.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "engine/render/FrameRateReadout.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Toggle.h"
#include "menus/OptionScript.h"
#include "scenario/TrackFixture.h"

namespace {

class FrameRateSettingTest : public TrackTest {
protected:
    void TearDown() override {
        if (renderer) engine->RemoveSystem(renderer.get());
        TrackTest::TearDown();
        renderer.reset();
        eng::FrameRateReadout::Shown(false);
    }
    std::unique_ptr<eng::Renderer> renderer;
};

TEST_F(FrameRateSettingTest, TheOptionsToggleShowsTheReadoutAndRemembersIt) {
    // With CREST_FPS_SHOT set to a PNG path, the open options panel is drawn offscreen there.
    const char* shot = std::getenv("CREST_FPS_SHOT");
    if (shot && *shot) {
        eng::Renderer::Created created = eng::Renderer::Create({.backend = eng::RendererDef::Backend::Offscreen,
                                                                .drawEveryFrame = false});
        ASSERT_NE(created.renderer, nullptr) << created.error;
        renderer = std::move(created.renderer);
        renderer->AddPass(ui.get());
        engine->AddSystem(renderer.get());
    }
    StartRace({.race = 0, .enemies = 2}, /*autodrive=*/false);
    Seconds(1.0);
    Tap("HUD/ButtonOption");
    Frames(1);  // the panel opened by the click is laid out in the next frame
    eng::GameObject* toggle = eng::FindObject("HUD/PanelOption/Card/Toggle Fps");
    ASSERT_NE(toggle, nullptr);
    ASSERT_TRUE(toggle->ActiveInHierarchy());
    EXPECT_FALSE(toggle->GetComponent<eng::Toggle>()->IsOn());

    Tap("HUD/PanelOption/Card/Toggle Fps");
    EXPECT_TRUE(eng::FrameRateReadout::Shown());
    EXPECT_EQ(eng::PreferenceStore::Global().GetInt(OptionScript::kShowFpsKey), 1);
    if (renderer) {
        eng::FrameStats stats;
        eng::FrameRateReadout readout(stats);
        renderer->AddPass(&readout);
        EXPECT_TRUE(renderer->SaveScreenshot(shot).ok);
        renderer->RemovePass(&readout);
    }

    Tap("HUD/PanelOption/Card/Toggle Fps");
    EXPECT_FALSE(eng::FrameRateReadout::Shown());
    EXPECT_EQ(eng::PreferenceStore::Global().GetInt(OptionScript::kShowFpsKey), 0);
}

}  // namespace
