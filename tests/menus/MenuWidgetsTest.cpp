// The two small widgets: the plain track list filled from its items, and the progress bar that
// fills itself one step every 0.1 s of game time.
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/Slider.h"
#include "engine/ui/UiFactory.h"
#include "menus/MapScrollList.h"
#include "menus/SliderController.h"
#include "support/GameReset.h"

namespace {

// Each test registers a scene under a name with a builder lambda, loads it, runs frames by hand
// and then checks the objects. The builder keeps pointers in locals captured by reference, so they
// are null until the scene has loaded. The list is judged by the children it puts under its
// content panel, the bar by its value after a counted number of frames.
TEST(MenuWidgets, TheListMakesOneButtonPerItemWithItsAction) {
    ResetGameForTests();
    eng::Engine engine;
    int clicked = -1;
    MapScrollList* list = nullptr;
    engine.RegisterScene("List", -1, [&](eng::Scene&) {
        eng::GameObject& canvas = eng::CreateCanvas("Canvas");
        eng::GameObject& content = eng::CreateElement(canvas, "Content");
        list = &canvas.AddComponent<MapScrollList>();
        list->contentPanel = &content;
        list->objMapButton = {"MapButton", [](eng::GameObject& root) {
                                  root.AddComponent<eng::RectTransform>();
                                  auto& b = root.AddComponent<MapButton>();
                                  b.button = &root.AddComponent<eng::Button>();
                                  b.Name = &eng::CreateLabel(root, "Name", "");
                                  b.ImageMap = &eng::CreateImage(root, "Image", nullptr);
                                  b.BestTime = &eng::CreateLabel(root, "Best", "");
                              }};
        // The second item has no sprite and a time of 0, so rows with and without those values are
        // both filled. Each action writes its own index over the initial -1, which tells a missed
        // click from one on the wrong row.
        list->itemList = {{"City", eng::Sprites::Load("Sprites/Maps/Map_1"), 83, [&] { clicked = 0; }},
                          {"Beach", nullptr, 0, [&] { clicked = 1; }}};
    });
    ASSERT_TRUE(engine.LoadSceneNow("List"));
    engine.RunFrame();
    eng::GameObject* content = eng::FindObject("Canvas/Content");
    ASSERT_EQ(content->ChildCount(), 2);
    auto* second = content->GetChild(1)->GetComponent<MapButton>();
    EXPECT_EQ(second->Name->text, "Beach");
    EXPECT_EQ(content->GetChild(0)->GetComponent<MapButton>()->BestTime->text, "83");
    EXPECT_EQ(content->GetChild(0)->GetComponent<MapButton>()->ImageMap->sprite->path, "Sprites/Maps/Map_1");
    second->button->Click();
    EXPECT_EQ(clicked, 1);
}

TEST(MenuWidgets, TheSliderFillsInTenthsOfASecondOfGameTime) {
    ResetGameForTests();
    eng::Engine engine;
    eng::Slider* slider = nullptr;
    engine.RegisterScene("Slider", -1, [&](eng::Scene&) {
        eng::GameObject& canvas = eng::CreateCanvas("Canvas");
        slider = &eng::CreateSlider(canvas, "Bar", 0.0f, 30.0f, 0.0f, false);
        canvas.AddComponent<SliderController>().slider = slider;
    });
    ASSERT_TRUE(engine.LoadSceneNow("Slider"));
    // Ten tenths of a second at 1 each bring the bar to about 10; the tolerance allows for one
    // step falling just outside the last frame.
    for (int i = 0; i < 60; ++i) engine.RunFrame();  // one second
    EXPECT_NEAR(slider->Value(), 10.0f, 1.0f);
    eng::Time::SetTimeScale(0.0f);
    // Two seconds of unscaled time would add about 20, so a bar that ignored the time scale would
    // fail the next check.
    for (int i = 0; i < 120; ++i) engine.RunFrame();
    EXPECT_NEAR(slider->Value(), 10.0f, 1.0f) << "it stands still while the game is paused";
    eng::Time::SetTimeScale(1.0f);
    // Three seconds are thirty steps with only about twenty left to go, so the exact 30 also shows
    // that the bar stops at its maximum.
    for (int i = 0; i < 180; ++i) engine.RunFrame();
    EXPECT_EQ(slider->Value(), 30.0f);
}

}  // namespace
