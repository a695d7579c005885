// UI behaviour on a headless engine: layout across window sizes, hit-testing, multi-pointer
// presses, slider drags, carousel drags, text entry and the rich-text subset.

#include <gtest/gtest.h>

#include <SDL.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/render/Screen.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RichText.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiFactory.h"
#include "engine/ui/UiSystem.h"

namespace eng {
namespace {

// A headless engine with scripted input and the UI system; Build fills a fresh scene.
class UiFixture : public ::testing::Test {
protected:
    Engine engine;
    // With polling off, input comes from the Inject calls alone, so a test decides exactly which
    // events fall into which frame.
    InputSystem input{{.pollSdl = false}};
    UiSystem ui;

    UiFixture() {
        engine.AddSystem(&input);
        engine.AddSystem(&ui);
    }
    // The screen size is static and outlives the fixture. Without this reset, the last size set by
    // the layout test would shift the pixel positions that later tests rely on.
    ~UiFixture() override { Screen::SetSize(Screen::kDefaultWidth, Screen::kDefaultHeight); }

    // The objects are created while the scene loads, so pointers assigned by fill can be used once
    // Build returns. Listeners that tests add afterwards do not hear changes made during the
    // setup.
    void Build(const std::function<void(GameObject& canvas)>& fill) {
        engine.RegisterScene("UiTest", -1, [fill](Scene&) { fill(CreateCanvas("Canvas")); });
        ASSERT_TRUE(engine.LoadSceneNow("UiTest"));
        engine.RunFrame();  // first layout
    }
    // Reference-frame point (origin top left) of an element's centre.
    static Vec2 RefCenter(GameObject& o) {
        const Vec2 px = RectTransform::Of(o).ScreenCenter();
        // Dividing by the scale turns window pixels into the units that InjectPointer takes here.
        // At 1920x1080 the scale is 1.5, so a centre at pixel 960 becomes 640; at 1280x720 both
        // are the same.
        const float s = Canvas::ScaleFactor(Screen::Width(), Screen::Height());
        return {px.x / s, px.y / s};
    }
    // Press and release fall into separate frames at the same point, so a control under it sees a
    // full press and then a click. The point is in reference units, as RefCenter returns them.
    void Tap(Vec2 ref, int pointer = 0) {
        input.InjectPointer(pointer, ref, true);
        engine.RunFrame();
        input.InjectPointer(pointer, ref, false);
        engine.RunFrame();
    }
};

// Canvas y grows upwards and screen y downwards, so the top left corner on screen comes from the
// smallest x and the largest y of the local rectangle. The opposite corner then gives a positive
// width and height.
Rect ScreenRect(GameObject& o) {
    const RectTransform& rt = RectTransform::Of(o);
    const Rect r = rt.LocalRect();
    const Vec2 a = rt.ToScreen().Apply({r.x, r.YMax()}), b = rt.ToScreen().Apply({r.XMax(), r.y});
    return {a.x, a.y, b.x - a.x, b.y - a.y};  // screen pixels, top left corner first
}

TEST_F(UiFixture, ReferenceLayoutFollowsTheWindowKeepingAspect) {
    GameObject *pedal = nullptr, *bar = nullptr, *middle = nullptr;
    Build([&](GameObject& canvas) {
        pedal = &CreateElement(canvas, "Pedal");
        // Anchor and pivot are both the bottom right corner, so the offset {-40, 40} is the gap to
        // the window's edges. At 1920x1080 the right edge lands at 1920 - 40 * 1.5 = 1860.
        RectTransform::Of(*pedal).Place({1, 0}, {-40, 40}, {200, 200}, {1, 0});
        bar = &CreateElement(canvas, "Bar");
        // The edges are offsets from the two top anchors: 40 in from the left and right, the
        // bottom 100 below the top and the top 20 below it. That leaves a height of 80 and a width
        // that follows the window.
        RectTransform::Of(*bar).StretchBetween({0, 1}, {1, 1}, 40, -100, 40, 20);
        middle = &CreateElement(canvas, "Middle");
        RectTransform::Of(*middle).Place({0.5f, 0.5f}, {0, 100}, {300, 80});
    });
    struct Case {
        int w, h;
        float scale;
    };
    // The scale is the smaller of width / 1280 and height / 720. 1600x720 gives 1.25 and 1, so 1;
    // 640x480 gives 0.5 and about 0.67, so 0.5. The spare room goes to the layout and does not
    // stretch the elements.
    const Case cases[] = {{1280, 720, 1.0f}, {1920, 1080, 1.5f}, {1600, 720, 1.0f}, {1280, 1024, 1.0f}, {640, 480, 0.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        Screen::SetSize(c.w, c.h);
        // Lays out directly for the new size, so no frame has to run between cases.
        ui.UpdateLayout();
        const float s = c.scale;
        const Rect p = ScreenRect(*pedal);
        EXPECT_NEAR(p.XMax(), c.w - 40 * s, 0.01f);  // hugs the real bottom right corner
        EXPECT_NEAR(p.YMax(), c.h - 40 * s, 0.01f);
        EXPECT_NEAR(p.w, 200 * s, 0.01f);
        EXPECT_NEAR(p.h, 200 * s, 0.01f);
        const Rect b = ScreenRect(*bar);
        EXPECT_NEAR(b.x, 40 * s, 0.01f);
        EXPECT_NEAR(b.y, 20 * s, 0.01f);
        EXPECT_NEAR(b.w, c.w - 80 * s, 0.01f);  // spans the whole width, however wide
        EXPECT_NEAR(b.h, 80 * s, 0.01f);
        const Rect m = ScreenRect(*middle);
        EXPECT_NEAR(m.x + m.w / 2, c.w / 2.0f, 0.01f);
        // Moving up on the canvas lowers the screen y, hence the minus. At 1920x1080 the centre
        // lies at 540 - 150 = 390.
        EXPECT_NEAR(m.y + m.h / 2, c.h / 2.0f - 100 * s, 0.01f);
        // Converting there and back must give the same point at each scale, which ties the two
        // conversions to each other and not to fixed numbers.
        const Vec2 back = Canvas::CanvasToScreen(Canvas::ScreenToCanvas({10, 20}));
        EXPECT_NEAR(back.x, 10, 1e-3f);
        EXPECT_NEAR(back.y, 20, 1e-3f);
    }
}

// Frames without a draw or a pointer put the layout off; whatever reads it must still see the
// frame's state, not the layout of some earlier frame.
TEST_F(UiFixture, AFrameWithoutPointersLaysOutWhenTheLayoutIsRead) {
    Image* panel = nullptr;
    Build([&](GameObject& canvas) {
        panel = &CreatePanel(canvas, "Panel", Color::Black());
        RectTransform::Of(panel->gameObject()).Place({0, 1}, {0, 0}, {200, 100}, {0, 1});
    });
    RectTransform& rt = RectTransform::Of(panel->gameObject());
    EXPECT_NEAR(ScreenRect(panel->gameObject()).x, 0.0f, 0.01f);
    rt.Place({0, 1}, {300, 0}, {200, 100}, {0, 1});
    // No pointer is injected, so this frame has no need of a layout itself. Reading the rectangle
    // afterwards has to bring it up to date.
    engine.RunFrame();
    EXPECT_NEAR(ScreenRect(panel->gameObject()).x, 300.0f, 0.01f);
    // The panel now spans x 300 to 500 and y 0 to 100, so 350 hits it. The point at 50 was inside
    // it before the move and must now find nothing.
    EXPECT_EQ(ui.Raycast({350, 50}), panel);
    EXPECT_EQ(ui.Raycast({50, 50}), nullptr);
    // A raycast first (no layout read before it) answers from the moved panel too.
    rt.Place({0, 1}, {600, 0}, {200, 100}, {0, 1});
    engine.RunFrame();
    EXPECT_EQ(ui.Raycast({350, 50}), nullptr);
    EXPECT_EQ(ui.Raycast({650, 50}), panel);
    // Hiding is checked like a move: after a frame the raycast must miss, though the panel's
    // rectangle is unchanged.
    panel->gameObject().SetActive(false);
    engine.RunFrame();
    EXPECT_EQ(ui.Raycast({650, 50}), nullptr);
}

TEST_F(UiFixture, HitsGoToTheTopmostTargetAndSkipWhatCannotTakeThem) {
    Button *below = nullptr, *above = nullptr;
    Image* cover = nullptr;
    Build([&](GameObject& canvas) {
        below = &CreateButton(canvas, "Below", nullptr, "Below");
        RectTransform::Of(below->gameObject()).Place({0.5f, 0.5f}, {-50, 0}, {300, 100});
        above = &CreateButton(canvas, "Above", nullptr, "Above");  // later sibling: drawn on top
        RectTransform::Of(above->gameObject()).Place({0.5f, 0.5f}, {50, 0}, {300, 100});
        cover = &CreatePanel(canvas, "Cover", Color::Black().WithAlpha(0.5f));
        // Parked in the top left corner, 200 by 200, where it covers neither tap point until the
        // last part of the test moves it.
        RectTransform::Of(cover->gameObject()).Place({0, 1}, {0, 0}, {200, 200}, {0, 1});
    });
    int belowClicks = 0, aboveClicks = 0;
    below->onClick.AddListener([&] { ++belowClicks; });
    above->onClick.AddListener([&] { ++aboveClicks; });
    // Below spans x 440 to 740 and Above 540 to 840. So 640 lies on both buttons, while 460 lies
    // on Below alone.
    const Vec2 overlap{640, 360}, belowOnly{640 - 180, 360};

    Tap(overlap);
    EXPECT_EQ(aboveClicks, 1);
    EXPECT_EQ(belowClicks, 0);
    Tap(belowOnly);
    EXPECT_EQ(belowClicks, 1);

    // A control that is not interactable takes nothing, and its picture still covers what is under it.
    above->Interactable(false);
    // Neither count moves: Above refuses the click, yet its image still stops the pointer before
    // it gets to Below.
    Tap(overlap);
    EXPECT_EQ(aboveClicks, 1);
    EXPECT_EQ(belowClicks, 1);
    // A picture that is no raycast target lets pointers through.
    above->gameObject().GetComponent<Image>()->raycastTarget = false;
    Tap(overlap);
    EXPECT_EQ(belowClicks, 2);

    // A panel over a button blocks it; hidden, it does not.
    RectTransform::Of(cover->gameObject()).Place({0.5f, 0.5f}, {-50, 0}, {400, 200});
    // Cover now spans x 390 to 790 and, as the last sibling, lies on top. The tap at 460 therefore
    // ends on a panel that does nothing with it.
    Tap(belowOnly);
    EXPECT_EQ(belowClicks, 2);
    cover->gameObject().SetActive(false);
    Tap(belowOnly);
    EXPECT_EQ(belowClicks, 3);
}

TEST_F(UiFixture, TwoPointersHoldTwoButtons) {
    Button *gas = nullptr, *brake = nullptr;
    Build([&](GameObject& canvas) {
        gas = &CreateButton(canvas, "Gas", nullptr);
        RectTransform::Of(gas->gameObject()).Place({1, 0}, {-40, 40}, {200, 200}, {1, 0});
        brake = &CreateButton(canvas, "Brake", nullptr);
        RectTransform::Of(brake->gameObject()).Place({0, 0}, {40, 40}, {200, 200}, {0, 0});
    });
    std::vector<std::string> log;
    gas->onPress.AddListener([&] { log.push_back("gas down"); });
    gas->onRelease.AddListener([&] { log.push_back("gas up"); });
    gas->onClick.AddListener([&] { log.push_back("gas click"); });
    brake->onPress.AddListener([&] { log.push_back("brake down"); });
    brake->onRelease.AddListener([&] { log.push_back("brake up"); });
    brake->onClick.AddListener([&] { log.push_back("brake click"); });
    // Taken once, while both buttons are laid out. Gas is centred at {1140, 580} and Brake at
    // {140, 580}, far enough apart that neither finger can touch the other's button.
    const Vec2 gasAt = RefCenter(gas->gameObject()), brakeAt = RefCenter(brake->gameObject());

    input.InjectPointer(1, gasAt, true);
    engine.RunFrame();
    input.InjectPointer(2, brakeAt, true);
    engine.RunFrame();
    EXPECT_TRUE(gas->IsPressed());
    EXPECT_TRUE(brake->IsPressed());
    EXPECT_EQ(gas->CurrentState(), Selectable::State::Pressed);

    // The gas finger slides off the pedal and lifts there: released, but no click.
    input.InjectPointer(1, {640, 300}, true);
    engine.RunFrame();
    // The press belongs to the pointer that began it, so leaving the button does not end it. Only
    // the lift does, and where the lift happens decides whether it is also a click.
    EXPECT_TRUE(gas->IsPressed());
    input.InjectPointer(1, {640, 300}, false);
    engine.RunFrame();
    EXPECT_FALSE(gas->IsPressed());
    EXPECT_TRUE(brake->IsPressed());
    input.InjectPointer(2, brakeAt, false);
    engine.RunFrame();
    // Brake is lifted over itself and so adds a click, after its release. Gas has no click because
    // its finger lifted at {640, 300}, outside the button.
    EXPECT_EQ(log, (std::vector<std::string>{"gas down", "brake down", "gas up", "brake up", "brake click"}));

    // Down and up within one frame still make a whole press.
    log.clear();
    // Both events wait for the same frame. Reading only the pointer's final state would miss the
    // press, so they have to be handled one by one and in order.
    input.InjectPointer(3, gasAt, true);
    input.InjectPointer(3, gasAt, false);
    engine.RunFrame();
    EXPECT_EQ(log, (std::vector<std::string>{"gas down", "gas up", "gas click"}));

    // A held pedal whose object is hidden lets go, so the flag it drives cannot stick.
    log.clear();
    input.InjectPointer(1, gasAt, true);
    engine.RunFrame();
    gas->gameObject().SetActive(false);
    // Pointer 1 is never lifted here. The release comes from the button being hidden, and it must
    // not count as a click.
    engine.RunFrame();
    EXPECT_EQ(log, (std::vector<std::string>{"gas down", "gas up"}));
}

TEST_F(UiFixture, SliderDragSetsWholeNumbersAndDisplayOnlySlidersIgnorePointers) {
    Slider *volume = nullptr, *distance = nullptr;
    Build([&](GameObject& canvas) {
        volume = &CreateSlider(canvas, "Volume", 0, 10, 0);
        // The 400 units of travel cover ten steps, so each whole number is 40 units wide.
        volume->WholeNumbers(true);
        // The handle keeps 20 units clear at each end: the value runs across x 440..840.
        RectTransform::Of(volume->gameObject()).Place({0.5f, 0.5f}, {0, 0}, {440, 40});
        distance = &CreateSlider(canvas, "Distance", 0, 1, 0.25f, false);
        distance->Interactable(false);
        RectTransform::Of(distance->gameObject()).Place({0.5f, 1}, {0, -60}, {400, 30});
    });
    std::vector<float> seen;
    volume->onValueChanged.AddListener([&](float v) { seen.push_back(v); });

    input.InjectPointer(0, {440, 360}, true);
    // Pressing at the left end gives 0, the value it already has. No change is reported, which is
    // why the list of seen values starts with 2.
    engine.RunFrame();
    EXPECT_EQ(volume->Value(), 0.0f);
    // Each position gets its own frame and so its own value. The last one is far beyond the slider
    // and the window, which shows that the drag keeps its slider and that the value is held at the
    // maximum.
    for (float x : {500.0f, 588.0f, 700.0f, 2000.0f}) {
        input.InjectPointer(0, {x, 365}, true);
        engine.RunFrame();
    }
    input.InjectPointer(0, {2000, 365}, false);
    engine.RunFrame();
    // 60/400 -> 1.5 rounds to 2; 148/400 -> 3.7 -> 4; 260/400 -> 6.5 -> 7; past the end holds at 10.
    EXPECT_EQ(seen, (std::vector<float>{2, 4, 7, 10}));
    EXPECT_EQ(volume->Value(), 10.0f);
    // The handle follows the value.
    const auto* handle = volume->handleRect.Get();
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->anchorMin.x, 1.0f);

    // The bar is 400 wide, so 150 to either side of its centre is still on it. A slider that
    // listened would jump to another value at the first press.
    const Vec2 bar = RefCenter(distance->gameObject());
    input.InjectPointer(0, {bar.x - 150, bar.y}, true);
    engine.RunFrame();
    input.InjectPointer(0, {bar.x + 150, bar.y}, true);
    engine.RunFrame();
    input.InjectPointer(0, {bar.x + 150, bar.y}, false);
    engine.RunFrame();
    EXPECT_EQ(distance->Value(), 0.25f);
    // Interactable(false) shuts out pointers only. The range is 0 to 1, so the fill's right anchor
    // equals the value itself.
    distance->Value(0.8f);  // code still sets it
    EXPECT_FLOAT_EQ(distance->fillRect.Get()->anchorMax.x, 0.8f);
}

TEST_F(UiFixture, ADragAcrossCarouselButtonsScrollsInsteadOfClicking) {
    EventTrigger* carousel = nullptr;
    Button* item = nullptr;
    Build([&](GameObject& canvas) {
        Image& panel = CreatePanel(canvas, "Carousel", Color::Hex(0x203040));
        RectTransform::Of(panel.gameObject()).Place({0.5f, 0.5f}, {0, 0}, {800, 300});
        // The trigger sits on the panel, while the pointer goes down on the button inside it. A
        // drag that the button does not want must therefore reach its parent.
        carousel = &panel.gameObject().AddComponent<EventTrigger>();
        item = &CreateButton(panel.gameObject(), "Item", nullptr, "Map 1");
        RectTransform::Of(item->gameObject()).Place({0.5f, 0.5f}, {0, 0}, {300, 200});
    });
    std::vector<std::string> log;
    // Logs where the press began, not where the drag was noticed: 640, although the pointer is at
    // 500 by then.
    carousel->onBeginDrag.AddListener([&](const PointerEventData& e) { log.push_back("begin " + std::to_string(int(e.pressPosition.x))); });
    carousel->onEndDrag.AddListener([&](const PointerEventData& e) { log.push_back("end " + std::to_string(int(e.position.x))); });
    item->onClick.AddListener([&] { log.push_back("click"); });

    input.InjectPointer(0, {640, 360}, true);
    engine.RunFrame();
    EXPECT_TRUE(item->IsPressed());
    input.InjectPointer(0, {646, 360}, true);  // a wobble under the drag threshold
    engine.RunFrame();
    EXPECT_TRUE(log.empty());
    // The item spans x 490 to 790, so the pointer is still over it at 500. The missing click is
    // thus due to the drag taking over the press and not to the pointer leaving the button.
    input.InjectPointer(0, {500, 360}, true);
    engine.RunFrame();
    EXPECT_FALSE(item->IsPressed());
    input.InjectPointer(0, {500, 360}, false);
    engine.RunFrame();
    EXPECT_EQ(log, (std::vector<std::string>{"begin 640", "end 500"}));

    // A tap on the item is still a click and no drag.
    log.clear();
    Tap({640, 360});
    EXPECT_EQ(log, (std::vector<std::string>{"click"}));
}

TEST_F(UiFixture, InputFieldTakesTypingUpToItsLimitAndShowsMarkupAsTyped) {
    InputField* field = nullptr;
    Build([&](GameObject& canvas) {
        field = &CreateInputField(canvas, "InputName", "Your name");
        field->characterLimit = 6;
        RectTransform::Of(field->gameObject()).Place({0.5f, 0.5f}, {0, 0}, {400, 80});
    });
    std::vector<std::string> ended;
    field->onEndEdit.AddListener([&](const std::string& t) { ended.push_back(t); });

    // Text typed while no field has the focus is dropped. It must not be kept and turn up once the
    // tap gives the field the focus.
    input.InjectText("ignored");  // not focused yet
    engine.RunFrame();
    EXPECT_EQ(field->Text(), "");
    Tap({640, 360});
    ASSERT_TRUE(field->IsFocused());
    // Six characters but seven bytes, since ë takes two in UTF-8. It fits the limit only if
    // characters are counted.
    input.InjectText("<b>Zoë");
    engine.RunFrame();
    EXPECT_EQ(field->Text(), "<b>Zoë");
    // Text is applied before the key of the same frame: xyz meets a full field and is dropped,
    // then Backspace removes ë. The other way round, the freed place would have let x in.
    input.InjectText("xyz");  // over the limit of 6 characters
    input.InjectKey(Key::Backspace, true);
    engine.RunFrame();
    input.InjectKey(Key::Backspace, false);
    engine.RunFrame();
    EXPECT_EQ(field->Text(), "<b>Zo");  // the two-byte ë went as one character, nothing was added

    // The label draws the tag as text: its runs hold the literal characters.
    const Label* label = field->textComponent.Get();
    ASSERT_NE(label, nullptr);
    const TextBlock shown = label->Block();
    ASSERT_FALSE(shown.runs.empty());
    // Compares the first five characters only, so whatever the label draws after the text while
    // the field is edited does not matter.
    EXPECT_EQ(shown.runs[0].text.substr(0, 5), "<b>Zo");
    EXPECT_FALSE(shown.runs[0].bold);

    input.InjectKey(Key::Enter, true);
    engine.RunFrame();
    EXPECT_FALSE(field->IsFocused());
    EXPECT_EQ(ended, (std::vector<std::string>{"<b>Zo"}));
    // The label stores the escaped form, while Text and onEndEdit give the plain one. Code that
    // puts a name into rich text has to escape it itself.
    EXPECT_EQ(label->text, "&lt;b&gt;Zo");
}

TEST_F(UiFixture, TogglesInAGroupAreExclusive) {
    Toggle *red = nullptr, *blue = nullptr;
    Build([&](GameObject& canvas) {
        auto& group = canvas.AddComponent<ToggleGroup>();
        red = &CreateToggle(canvas, "Red", "Red", true);
        RectTransform::Of(red->gameObject()).Place({0.5f, 0.5f}, {0, 100}, {300, 64});
        blue = &CreateToggle(canvas, "Blue", "Blue");
        RectTransform::Of(blue->gameObject()).Place({0.5f, 0.5f}, {0, -100}, {300, 64});
        // Red is already on when it joins the group and Blue is off, so the group starts with
        // exactly one toggle on.
        red->Group(&group);
        blue->Group(&group);
    });
    std::vector<std::string> log;
    red->onValueChanged.AddListener([&](bool on) { log.push_back(on ? "red on" : "red off"); });
    blue->onValueChanged.AddListener([&](bool on) { log.push_back(on ? "blue on" : "blue off"); });
    Tap(RefCenter(blue->gameObject()));
    EXPECT_TRUE(blue->IsOn());
    EXPECT_FALSE(red->IsOn());
    EXPECT_FALSE(red->graphic.Get()->Enabled());  // the checkmark hides
    Tap(RefCenter(blue->gameObject()));           // the one that is on stays on
    EXPECT_TRUE(blue->IsOn());
    // The old choice is reported off before the new one is reported on. The second tap on Blue
    // changes nothing and so adds no entry.
    EXPECT_EQ(log, (std::vector<std::string>{"red off", "blue on"}));
}

TEST(InputSystemSdl, PolledEventsBecomeTheSameStateAsScriptedOnes) {
    // SDL reads the hint when the video subsystem starts, so it has to be set before the call
    // below.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");  // never a real display
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    {
        Engine engine;
        InputSystem input;  // polls SDL
        engine.AddSystem(&input);
        // SDL_PushEvent copies the event into its queue, so one variable can be changed and pushed
        // again, as e and click are below.
        auto push = [](SDL_Event e) { SDL_PushEvent(&e); };
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.scancode = SDL_SCANCODE_AC_BACK;
        push(e);
        e.key.keysym.scancode = SDL_SCANCODE_LEFT;
        push(e);
        SDL_Event click{};
        click.type = SDL_MOUSEBUTTONDOWN;
        click.button.button = SDL_BUTTON_LEFT;
        click.button.x = 100;
        click.button.y = 200;
        push(click);
        click.button.which = SDL_TOUCH_MOUSEID;  // the mouse echo of a touch is not a second pointer
        push(click);
        SDL_Event finger{};
        finger.type = SDL_FINGERDOWN;
        finger.tfinger.fingerId = 77;
        // SDL gives finger positions as fractions of the window: 0.5 * 1280 = 640 and 0.25 * 720 =
        // 180.
        finger.tfinger.x = 0.5f;
        finger.tfinger.y = 0.25f;
        push(finger);
        engine.RunFrame();
        EXPECT_TRUE(input.BackPressed());
        EXPECT_TRUE(input.WasKeyPressed(Key::Left));
        EXPECT_TRUE(Input::IsKeyDown(Key::Left));
        // Three presses went in and two come out, since the echo is dropped. The mouse is pointer
        // 0 and the first finger pointer 1, whatever id SDL gave it.
        ASSERT_EQ(input.PointerEvents().size(), 2u);
        EXPECT_EQ(input.PointerEvents()[0].pointerId, 0);
        EXPECT_EQ(input.PointerEvents()[0].position, (Vec2{100, 200}));
        EXPECT_EQ(input.PointerEvents()[1].pointerId, 1);
        EXPECT_EQ(input.PointerEvents()[1].position, (Vec2{640, 180}));

        e.type = SDL_KEYUP;
        e.key.keysym.scancode = SDL_SCANCODE_LEFT;
        push(e);
        engine.RunFrame();
        // No key-up was sent for the back key. BackPressed holds for one frame only and clears by
        // itself in the next.
        EXPECT_FALSE(input.BackPressed());
        EXPECT_TRUE(input.WasKeyReleased(Key::Left));
        EXPECT_FALSE(input.IsKeyDown(Key::Left));

        SDL_Event quit{};
        quit.type = SDL_QUIT;
        push(quit);
        engine.RunFrame();
        EXPECT_TRUE(engine.QuitRequested());
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// The platform's word on the app's life, as SDL delivers it: a phone's background and return, a
// desktop window's focus, low memory. Each reaches the systems once; keys held when the app left
// are let go.
TEST(InputSystemSdl, TheAppLeavingTheScreenReachesEverySystemOnceAndLetsGoOfHeldKeys) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    {
        // Keeps what it hears in order, so one comparison at the end checks the kind, the number
        // and the order of the events.
        struct Heard : EngineSystem {
            std::vector<AppEvent> events;
            void OnAppEvent(AppEvent e) override { events.push_back(e); }
        } heard;
        Engine engine;
        InputSystem input;
        engine.AddSystem(&input);
        engine.AddSystem(&heard);
        auto push = [](SDL_Event e) { SDL_PushEvent(&e); };
        SDL_Event key{};
        key.type = SDL_KEYDOWN;
        key.key.keysym.scancode = SDL_SCANCODE_RIGHT;
        push(key);
        engine.RunFrame();
        ASSERT_TRUE(input.IsKeyDown(Key::Right));

        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
        push(e);
        SDL_Event phone{};
        phone.type = SDL_APP_WILLENTERBACKGROUND;  // after the focus: the same leaving
        // Both signs of leaving fall into one frame and must add up to a single Background event.
        // No key-up follows, so the input system has to let go of Right by itself.
        push(phone);
        engine.RunFrame();
        EXPECT_FALSE(input.IsKeyDown(Key::Right)) << "its release never comes";
        EXPECT_TRUE(engine.InBackground());
        phone.type = SDL_APP_LOWMEMORY;
        push(phone);
        phone.type = SDL_APP_DIDENTERFOREGROUND;
        push(phone);
        e.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
        push(e);
        // Low memory is passed on while the app is still in the background. Of the two signs of
        // return, only the first makes a Foreground event.
        engine.RunFrame();
        EXPECT_FALSE(engine.InBackground());
        EXPECT_EQ(heard.events, (std::vector<AppEvent>{AppEvent::Background, AppEvent::LowMemory, AppEvent::Foreground}));
        // The engine was given the address of a local object, so it is taken out again before the
        // block ends.
        engine.RemoveSystem(&heard);
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// --- rich text ------------------------------------------------------------------------------------

struct RichCase {
    // Parsed on top of the test's base style: size 32, white and not bold.
    const char* markup;
    std::vector<TextRun> runs;
};

TEST(RichText, ParsesSizeColourAndBoldAndLeavesOtherTagsAsText) {
    const TextRun base{"", 32.0f, Color::White(), false};
    const Color red = Color::Hex(0xff0000), green = Color::Hex(0x00ff00);
    // A signed size adds to the size around it and a closing tag restores that one: 50, then +10,
    // gives 60 and afterwards 50 again. Unknown or broken tags stay in the text without splitting
    // the run, while a closing tag with nothing to close vanishes. No empty runs are returned.
    const RichCase cases[] = {
        {"plain", {{"plain", 32, Color::White(), false}}},
        {"a<b>b</b>c", {{"a", 32, Color::White(), false}, {"b", 32, Color::White(), true}, {"c", 32, Color::White(), false}}},
        {"<size=+8>big</size>n", {{"big", 40, Color::White(), false}, {"n", 32, Color::White(), false}}},
        {"<size=-12>s</size>", {{"s", 20, Color::White(), false}}},
        {"<size=50><size=+10>x</size>y</size>", {{"x", 60, Color::White(), false}, {"y", 50, Color::White(), false}}},
        {"<color=#ff0000>r<color=#00ff00>g</color>r</color>",
         {{"r", 32, red, false}, {"g", 32, green, false}, {"r", 32, red, false}}},
        {"<color=#ff000080>h</color>", {{"h", 32, Color::Hex(0xff0000, 128 / 255.0f), false}}},
        {"<b><size=+4><color=#00ff00>all</color></size></b>", {{"all", 36, green, true}}},
        {"<i>x</i> <size=big>", {{"<i>x</i> <size=big>", 32, Color::White(), false}}},
        {"1 < 2 <b", {{"1 < 2 <b", 32, Color::White(), false}}},
        {"</b></size>stray", {{"stray", 32, Color::White(), false}}},
        {"a &lt;b&gt; &amp; &co", {{"a <b> & &co", 32, Color::White(), false}}},
    };
    for (const RichCase& c : cases) {
        SCOPED_TRACE(c.markup);
        const std::vector<TextRun> runs = ParseRichText(c.markup, base);
        // Stops here when the counts differ, since the loop below uses one index for both lists.
        ASSERT_EQ(runs.size(), c.runs.size());
        for (std::size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i].text, c.runs[i].text) << "run " << i;
            EXPECT_EQ(runs[i].size, c.runs[i].size) << "run " << i;
            EXPECT_EQ(runs[i].bold, c.runs[i].bold) << "run " << i;
            EXPECT_NEAR(runs[i].color.r, c.runs[i].color.r, 1e-3f) << "run " << i;
            EXPECT_NEAR(runs[i].color.g, c.runs[i].color.g, 1e-3f) << "run " << i;
            EXPECT_NEAR(runs[i].color.a, c.runs[i].color.a, 1e-3f) << "run " << i;
        }
    }
}

TEST(RichText, EscapedNamesShowExactlyAsTyped) {
    const TextRun base{"", 32.0f, Color::White(), false};
    for (const char* name : {"<b>Boss</b>", "<size=200>HUGE", "<color=#ff0000>Red</color>", "Tom & Jerry", "&lt;", "a<b"}) {
        SCOPED_TRACE(name);
        // The name sits between tags as a real label would have it. An unescaped "<size=200>HUGE"
        // would enlarge the words after it, and "&lt;" would turn into "<", so the ampersand has
        // to be escaped as well.
        const std::string label = "<color=#ffd23c>" + EscapeRichText(name) + "</color> wins";
        const std::vector<TextRun> runs = ParseRichText(label, base);
        // One run for the coloured name and one for the rest. A name whose markup took effect
        // would change the number of runs, their text or their style.
        ASSERT_EQ(runs.size(), 2u);
        EXPECT_EQ(runs[0].text, name);
        EXPECT_FALSE(runs[0].bold);
        EXPECT_EQ(runs[0].size, 32.0f);
        EXPECT_EQ(runs[1].text, " wins");
    }
}

}  // namespace
}  // namespace eng
