// Keyboard and gamepad focus on a headless engine: arrows move to the nearest control in their
// direction, a popup keeps the focus and closes on back, a control can take the arrows itself,
// Enter submits, a text field keeps Enter while it is edited, and a pointer hides the ring.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/FocusScope.h"
#include "engine/ui/FocusSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiFactory.h"
#include "engine/ui/UiSystem.h"

namespace eng {
namespace {

// Checks where the focus lands and what gets clicked when scripted keys, gamepad input and
// pointers reach one engine that runs the input, UI and focus systems. Build loads a scene whose
// canvas the test fills, mostly with buttons from At, and runs a frame over it. A test then
// injects an event, runs a frame and only after that reads the result through FocusName or
// clicked. The buttons from At share clicked, which grows through the whole test, so comparing it
// with one name also proves that no other such button fired.
class FocusFixture : public ::testing::Test {
protected:
    Engine engine;
    InputSystem input{{.pollSdl = false}};
    UiSystem ui;
    FocusSystem focus;
    std::string clicked;

    FocusFixture() {
        engine.AddSystem(&input);
        engine.AddSystem(&ui);
        engine.AddSystem(&focus);
    }
    // A failed ASSERT_TRUE returns from Build alone, so the test body would carry on without its
    // scene. The scene callback keeps its own copy of fill, but whatever fill captured by
    // reference must still be alive when the scene loads.
    void Build(const std::function<void(GameObject& canvas)>& fill) {
        engine.RegisterScene("FocusTest", -1, [fill](Scene&) { fill(CreateCanvas("Canvas")); });
        ASSERT_TRUE(engine.LoadSceneNow("FocusTest"));
        engine.RunFrame();
    }
    // The anchor {0.5, 0.5} makes position an offset from the parent's centre with y upwards, so
    // {0, 200} lies above the middle.
    Button& At(GameObject& parent, const std::string& name, Vec2 position) {
        Button& b = CreateButton(parent, name, nullptr, name);
        RectTransform::Of(b.gameObject()).Place({0.5f, 0.5f}, position, {200, 80});
        b.onClick.AddListener([this, name] { clicked += name; });
        return b;
    }
    // Takes two frames, one with the key down and one with it up, so pressing the same key twice
    // in a row counts as two separate presses.
    void Press(Key key) {
        input.InjectKey(key, true);
        engine.RunFrame();
        input.InjectKey(key, false);
        engine.RunFrame();
    }
    std::string FocusName() {
        Selectable* s = focus.Focused();
        return s ? s->gameObject().Name() : "none";
    }
};

//        Top
//  Left  Mid  Right
//        Low       (Far is far down and to the right)
TEST_F(FocusFixture, ArrowsMoveToTheNearestControlAhead) {
    Build([this](GameObject& canvas) {
        canvas.AddComponent<FocusScope>().defaultSelection = &At(canvas, "Mid", {0, 0});
        At(canvas, "Top", {0, 200});
        At(canvas, "Left", {-300, 0});
        At(canvas, "Right", {300, 20});
        At(canvas, "Low", {0, -200});
        At(canvas, "Far", {500, -280});
    });
    EXPECT_FALSE(focus.IsRingShown()) << "no ring before a key";
    // With the ring hidden, the first key only reveals it. Had Down moved as well, the focus would
    // be on Low and not on Mid.
    Press(Key::Down);
    EXPECT_TRUE(focus.IsRingShown());
    EXPECT_EQ(FocusName(), "Mid") << "the first key shows where the focus is";
    // A row's end stays; Low, the one control below Left but well to the side, is reached in the
    // wider cone up and down.
    const std::pair<Key, const char*> path[] = {
        {Key::Up, "Top"},    {Key::Up, "Top"},   {Key::Down, "Mid"}, {Key::Right, "Right"}, {Key::Left, "Mid"},
        {Key::Left, "Left"}, {Key::Left, "Left"}, {Key::Down, "Low"}, {Key::Right, "Far"}};
    // Each step starts where the last one ended. The second Up finds nothing above Top and stays,
    // and the last Right goes from Low at {0, -200} to Far at {500, -280}.
    for (const auto& [key, name] : path) {
        Press(key);
        EXPECT_EQ(FocusName(), name);
    }
    input.InjectGamepadButton(GamepadButton::A, true);
    engine.RunFrame();
    EXPECT_EQ(clicked, "Far") << "the A button submits";
    input.InjectGamepadButton(GamepadButton::A, false);
    input.InjectGamepadButton(GamepadButton::DpadLeft, true);
    engine.RunFrame();
    EXPECT_EQ(FocusName(), "Low");
    // Pointer positions count from the top left, so {100, 100} is 540 left of the centre and 260
    // above it. No button is there: a press on empty canvas is enough.
    input.InjectPointer(0, {100, 100}, true);
    engine.RunFrame();
    EXPECT_FALSE(focus.IsRingShown()) << "a touch hides the ring";
}

TEST_F(FocusFixture, APopupKeepsTheFocusAndBackClosesItFirst) {
    GameObject* popup = nullptr;
    int screenBacks = 0;
    Build([&](GameObject& canvas) {
        canvas.AddComponent<FocusScope>().defaultSelection = &At(canvas, "Open", {0, 0});
        // Beside lies straight to the right of No at {150, 0}, so a search that ignored the
        // popup's scope would step onto it.
        At(canvas, "Beside", {300, 0});
        Image& shade = CreatePanel(canvas, "Popup", Color::Black().WithAlpha(0.5f));
        popup = &shade.gameObject();
        auto& scope = popup->AddComponent<FocusScope>();
        scope.defaultSelection = &At(*popup, "Yes", {-150, 0});
        At(*popup, "No", {150, 0});
        scope.onBack.AddListener([&] { popup->SetActive(false); });
        popup->SetActive(false);
    });
    engine.FindObject("Canvas/Open")->GetComponent<Button>()->onClick.AddListener([&] { popup->SetActive(true); });
    Press(Key::Enter);
    ASSERT_TRUE(popup->ActiveSelf());
    engine.RunFrame();
    EXPECT_EQ(FocusName(), "Yes");
    Press(Key::Right);
    EXPECT_EQ(FocusName(), "No");
    Press(Key::Right);
    EXPECT_EQ(FocusName(), "No") << "Beside lies under the popup";
    input.InjectBack();
    engine.RunFrame();
    // Read after the frame in which the popup's scope could take the press: this adds 1 if the
    // press got past it and 0 if not.
    screenBacks += input.BackPressed();
    EXPECT_FALSE(popup->ActiveSelf());
    EXPECT_EQ(screenBacks, 0) << "the popup took the back press";
    engine.RunFrame();
    EXPECT_EQ(FocusName(), "Open") << "the focus goes back where it was";
    input.InjectBack();
    engine.RunFrame();
    EXPECT_TRUE(input.BackPressed()) << "with no popup the screen gets it";
}

TEST_F(FocusFixture, AControlCanTakeTheArrowsAndAFieldKeepsEnter) {
    int steps = 0;
    InputField* field = nullptr;
    Build([&](GameObject& canvas) {
        canvas.AddComponent<FocusScope>();
        Button& carousel = At(canvas, "Carousel", {0, 100});
        // Returning true claims the move and the focus stays. Returning false hands it back, which
        // is how Down still leads from Carousel to Field.
        carousel.onMove = [&](MoveDirection d) {
            if (d != MoveDirection::Left && d != MoveDirection::Right) return false;
            ++steps;
            return true;
        };
        field = &CreateInputField(canvas, "Field", "name");
        RectTransform::Of(field->gameObject()).Place({0.5f, 0.5f}, {0, -100}, {400, 80});
        At(canvas, "Ok", {0, -250});
    });
    Press(Key::Down);
    ASSERT_EQ(FocusName(), "Carousel") << "the first control in reading order";
    Press(Key::Right);
    Press(Key::Left);
    EXPECT_EQ(steps, 2);
    EXPECT_EQ(FocusName(), "Carousel");
    Press(Key::Down);
    ASSERT_EQ(FocusName(), "Field");
    Press(Key::Enter);
    EXPECT_TRUE(field->IsFocused()) << "Enter starts the edit";
    input.InjectText("Ada");
    engine.RunFrame();
    Press(Key::Left);
    EXPECT_TRUE(field->IsFocused()) << "the field keeps left and right";
    Press(Key::Enter);
    EXPECT_FALSE(field->IsFocused());
    EXPECT_EQ(field->Text(), "Ada");
    engine.RunFrame();
    EXPECT_FALSE(field->IsFocused()) << "the Enter that ended the edit does not start it again";
    Press(Key::Down);
    EXPECT_EQ(FocusName(), "Ok");
    // Carousel reports to clicked too, so a result of just Ok also shows that no earlier Enter
    // reached it.
    Press(Key::Enter);
    EXPECT_EQ(clicked, "Ok");
}

TEST_F(FocusFixture, AHeldStickMovesOnceThenRepeats) {
    Build([this](GameObject& canvas) {
        canvas.AddComponent<FocusScope>().defaultSelection = &At(canvas, "B0", {-500, 0});
        // Centres are 210 apart and buttons 200 wide: B1 sits at -290, B2 at -80, up to B5 at 550.
        // A stick that repeated too often would therefore show up as B3 or later.
        for (int i = 1; i < 6; ++i) At(canvas, ("B" + std::to_string(i)), {-500.0f + 210.0f * i, 0});
    });
    Press(Key::Right);  // shows the ring on B0
    input.InjectGamepadAxis(GamepadAxis::LeftX, 0.9f);
    engine.RunFrame();
    EXPECT_EQ(FocusName(), "B1");
    for (int i = 0; i < 18; ++i) engine.RunFrame();  // 0.3 s: not yet repeating
    EXPECT_EQ(FocusName(), "B1");
    // By now 30 frames, or 0.5 s, have passed since the move to B1. The repeat at 0.4 s gives B2
    // and the next is due at 0.52 s, so exactly one step is expected.
    for (int i = 0; i < 12; ++i) engine.RunFrame();  // past 0.4 s, then one every 0.12 s
    EXPECT_EQ(FocusName(), "B2");
    // The stick need not return to zero: 0.1 already counts as released. A full second would leave
    // room for several repeats.
    input.InjectGamepadAxis(GamepadAxis::LeftX, 0.1f);
    for (int i = 0; i < 60; ++i) engine.RunFrame();
    EXPECT_EQ(FocusName(), "B2") << "a released stick stops";
}

// No FocusScope is added, so neither key may pick a control, even though Pedal is a button that
// Enter could otherwise click.
TEST_F(FocusFixture, AScreenWithoutAScopeLeavesTheArrowsToTheGame) {
    Build([this](GameObject& canvas) { At(canvas, "Pedal", {0, 0}); });
    Press(Key::Right);
    Press(Key::Enter);
    EXPECT_EQ(focus.Focused(), nullptr);
    EXPECT_EQ(clicked, "");
}

}  // namespace
}  // namespace eng
