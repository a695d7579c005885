// The race HUD as a player sees it, at the three screen shapes it is laid out for: nothing a
// player needs is covered, in each state of a race (countdown, racing with the rank panel open,
// low fuel, out of fuel, the finish), and the texts fit their boxes at their widest.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "engine/render/Text.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "race/PlayerInfo.h"
#include "race/PlayerRank.h"
#include "scenes/RacePrefabs.h"
#include "scenes/RacerLabels.h"
#include "tests/scenario/TrackFixture.h"
#include "vehicle/VehicleController.h"

namespace {

// The name only labels failures through SCOPED_TRACE; w and h go to eng::Screen::SetSize before
// the race scene is started.
struct Shape {
    int w, h;
    const char* name;
};
// Width over height runs from 1.33 (1024/768) over 1.78 (1280/720) to 2.17 (1560/720), so the
// layout is tried both narrower and wider than 16:9.
constexpr Shape kShapes[] = {{1280, 720, "16:9"}, {1560, 720, "phone 19.5:9"}, {1024, 768, "tablet 4:3"}};

// The element's rectangle in screen pixels (y down) from the last layout.
eng::Rect ScreenRect(const eng::GameObject& o) {
    const auto* rt = o.GetComponent<eng::RectTransform>();
    const eng::Rect r = rt->LocalRect();
    // The bounds start inside out, so the first corner replaces all four of them whatever its
    // position.
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    // All four corners go through the transform, not just two opposite ones: if it turns or
    // mirrors the element, any corner can become the outermost. The result is the upright box
    // around the element, which can be larger than a turned picture.
    for (eng::Vec2 c : {eng::Vec2{r.x, r.y}, eng::Vec2{r.XMax(), r.y}, eng::Vec2{r.x, r.YMax()}, eng::Vec2{r.XMax(), r.YMax()}}) {
        const eng::Vec2 p = rt->ToScreen().Apply(c);
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

// The comparisons are strict, so rectangles that merely touch do not overlap: one ending at x = 10
// and another starting at x = 10 give 10 < 10, which is false.
bool Overlap(const eng::Rect& a, const eng::Rect& b) {
    return a.x < b.XMax() && b.x < a.XMax() && a.y < b.YMax() && b.y < a.YMax();
}

// Values are cut to whole pixels, so an overlap of less than a pixel can read like a touch in the
// failure message.
std::string Describe(const eng::Rect& r) {
    return "(" + std::to_string(static_cast<int>(r.x)) + ", " + std::to_string(static_cast<int>(r.y)) + ") " +
           std::to_string(static_cast<int>(r.w)) + "x" + std::to_string(static_cast<int>(r.h));
}

// Width of a label's text as drawn, in its own units.
float TextWidth(const eng::Label& label) { return eng::Text::Measure(label.Block()).x; }

// Left and right screen x of a centred label's text.
eng::Vec2 TextSpanOnScreen(const eng::GameObject& o) {
    const auto* rt = o.GetComponent<eng::RectTransform>();
    // The text can be narrower than its box, so the span is measured from the text and laid around
    // the box's centre, which is right for centred labels only. In the returned Vec2, x is the
    // left end and y the right end; both are horizontal screen positions.
    const float half = 0.5f * TextWidth(*o.GetComponent<eng::Label>());
    const eng::Vec2 c = rt->LocalRect().Center();
    return {rt->ToScreen().Apply({c.x - half, c.y}).x, rt->ToScreen().Apply({c.x + half, c.y}).x};
}

class HudLayoutTest : public TrackTest {
protected:
    // The screen size is shared by the whole process and outlives the fixture, so it goes back to
    // the default here. Tests that loop over shapes call this by hand as well and must therefore
    // set their size again after SetUp.
    void TearDown() override {
        eng::Screen::SetSize(eng::Screen::kDefaultWidth, eng::Screen::kDefaultHeight);
        TrackTest::TearDown();
    }

    // A missing element fails the test but hands back the HUD root, so the caller can go on
    // without a null reference. HUD itself must exist. A fatal ASSERT is not possible in a
    // function that returns a value.
    eng::GameObject& Must(const char* path) {
        eng::GameObject* o = Object(path);
        EXPECT_NE(o, nullptr) << path;
        return o ? *o : *Object("HUD");
    }

    // Every pair of the given shown elements lies apart.
    void ExpectApart(const std::vector<const char*>& paths) {
        // Starting j at i + 1 checks each pair once and never an element against itself: 14 paths
        // make 91 pairs.
        for (std::size_t i = 0; i < paths.size(); ++i)
            for (std::size_t j = i + 1; j < paths.size(); ++j) {
                // A hidden element would pass the overlap check without proving anything, so it
                // counts as a failure. The loop goes on, so one run reports every bad pair.
                if (!IsShown(paths[i]) || !IsShown(paths[j])) {
                    ADD_FAILURE() << "not shown: " << (IsShown(paths[i]) ? paths[j] : paths[i]);
                    continue;
                }
                const eng::Rect a = ScreenRect(Must(paths[i])), b = ScreenRect(Must(paths[j]));
                EXPECT_FALSE(Overlap(a, b)) << paths[i] << " " << Describe(a) << " covers " << paths[j] << " "
                                            << Describe(b);
            }
    }

    // Each of the panels lies clear of each of the others.
    void ExpectClear(const std::vector<const char*>& panels, const std::vector<const char*>& others) {
        for (const char* panel : panels)
            for (const char* other : others) {
                // Only the panel has to be shown; the others are measured by their last layout
                // even if they are hidden by now. A failed ASSERT leaves this helper only, and the
                // test body carries on.
                ASSERT_TRUE(IsShown(panel)) << panel;
                const eng::Rect a = ScreenRect(Must(panel)), b = ScreenRect(Must(other));
                EXPECT_FALSE(Overlap(a, b)) << panel << " " << Describe(a) << " covers " << other << " " << Describe(b);
            }
    }
};

// What a player reads or touches all race long.
const std::vector<const char*> kControls = {
    "HUD/Coins", "HUD/ButtonRank", "HUD/Clock", "HUD/SliderDistance", "HUD/SliderDistance/Text Distance Half",
    "HUD/SliderDistance/Text Distance Full", "HUD/FuelGauge", "HUD/ButtonOption", "HUD/ButtonBrake/Picture",
    "HUD/ButtonGas/Picture", "HUD/Speedometer", "HUD/ButtonTurbo", "HUD/ButtonFuelBackup"};

TEST_F(HudLayoutTest, NothingCoversWhatAPlayerNeedsInAnyStateOfTheRace) {
    for (const Shape shape : kShapes) {
        SCOPED_TRACE(shape.name);
        // The framework has already run SetUp once, so each pass first takes down the fixture that
        // stands and builds a new one. The last one is left for the framework to take down.
        TearDown();
        SetUp();
        // This comes after TearDown, which resets the size, and before StartRace, so the HUD is
        // made for this shape.
        eng::Screen::SetSize(shape.w, shape.h);
        StartRace({.race = 0, .distance = 500, .enemies = 5}, /*autodrive=*/false);

        Seconds(2.2);  // "START"
        ExpectClear({"HUD/PanelCountdown"}, {"HUD/SliderDistance", "HUD/SliderDistance/Text Distance Half",
                                             "HUD/SliderDistance/Text Distance Full", "HUD/Speedometer", "HUD/Clock"});

        GameController::IsGasPressed(true);
        // With the 2.2 s above this makes 21.7 s, just past the moment the panel opens.
        Seconds(19.5);  // the rank panel opens by itself after 20 s
        ASSERT_TRUE(IsShown("HUD/PanelRank"));
        // A copy that grows with each state: everything shown earlier stays in the list and is
        // checked against what comes next.
        std::vector<const char*> racing = kControls;
        racing.push_back("HUD/PanelRank");
        ExpectApart(racing);

        // The tank is set directly instead of being driven down. 30 must be low enough for the
        // warning and still above empty, since ExpectApart fails if the low-fuel panel is not
        // shown.
        GameController::Fuel(30);
        Frames(2);
        racing.push_back("HUD/PanelFuelLow");
        ExpectApart(racing);

        GameController::Fuel(0);
        Frames(2);
        // ExpectClear fits here because it does not compare the panel with its own child button,
        // and does not ask that the low-fuel panel, still in the list, remains on screen.
        ExpectClear({"HUD/PanelFuelEmpty", "HUD/PanelFuelEmpty/ButtonFuelService"}, racing);
        // Nor does it hide the player's vehicle, which the camera keeps left of the middle.
        const eng::Vec2 car = eng::Camera::Main()->WorldToScreen(eng::FindWithTag("Player")->Position().XY());
        // Only the vehicle's origin is tested, not its whole outline.
        EXPECT_FALSE(ScreenRect(Must("HUD/PanelFuelEmpty")).Contains(car))
            << "the player's vehicle at (" << car.x << ", " << car.y << ")";
    }
}

TEST_F(HudLayoutTest, TheRankPanelHasOneRowPerRacer) {
    // Zero opponents is the smallest case: the panel must shrink to the player's single row.
    for (int enemies : {0, 2, 5}) {
        SCOPED_TRACE(std::to_string(enemies) + " opponents");
        TearDown();
        SetUp();
        StartRace({.race = 1, .distance = 250, .enemies = enemies}, /*autodrive=*/false);
        Frames(1);
        // The panel would open by itself only much later, so it is opened by hand, and the next
        // frame lays it out.
        GameManagerOffline::sInstance->DisplayRankPanel(true);
        Frames(1);
        const int rows = enemies + 1;
        // Fatal, because back() below needs at least one row.
        ASSERT_EQ(static_cast<int>(GameManagerOffline::sInstance->RankRows().size()), rows);
        const eng::Rect panel = ScreenRect(Must("HUD/PanelRank"));
        const eng::Rect content = ScreenRect(Must("HUD/PanelRank/Content"));
        const float scale = Must("HUD/PanelRank").LocalScale().y;
        // The row height is in the panel's own units while ScreenRect gives pixels, so the panel's
        // scale has to be multiplied in. Two opponents give 3 * kRankRowHeight * scale.
        EXPECT_NEAR(content.h, rows * kRankRowHeight * scale, 0.5f);
        const eng::Rect last = ScreenRect(GameManagerOffline::sInstance->RankRows().back()->gameObject());
        // With y down, YMax is the lower edge: the last row must end inside the panel, and the
        // next check limits the space left under it to 16 scaled units.
        EXPECT_LE(last.YMax(), panel.YMax());
        EXPECT_LT(panel.YMax() - last.YMax(), 16.0f * scale) << "no empty rows below the last racer";
    }
}

TEST_F(HudLayoutTest, TheRankPanelIsACompactCornerCardWhileRacingAndFullSizeFromTheFinish) {
    StartRace({.race = 0, .distance = 250, .enemies = 5}, /*autodrive=*/false);
    Frames(1);
    GameManagerOffline::sInstance->DisplayRankPanel(true);
    Frames(1);
    const eng::Rect racing = ScreenRect(Must("HUD/PanelRank"));
    // The car still stands on the start grid, so the race is shortened to nothing instead of being
    // driven to its end.
    GameController::MapDistance(0);  // the player is through
    Frames(1);
    const eng::Rect finished = ScreenRect(Must("HUD/PanelRank"));
    // A finished panel 400 pixels high, for example, would need a racing one below 320.
    EXPECT_LT(racing.h, 0.8f * finished.h) << "mid-race it leaves the road ahead in view";
    EXPECT_LT(racing.w, 0.8f * finished.w);
    EXPECT_NEAR(racing.XMax(), finished.XMax(), 0.5f) << "both stand in the same corner";
}

TEST_F(HudLayoutTest, TimesOfAHundredSecondsAndMoreFitTheClockAndTheRankPanel) {
    StartRace({.race = 0, .distance = 250, .enemies = 5}, /*autodrive=*/false);
    Frames(2);
    GameManagerOffline::sInstance->DisplayRankPanel(true);
    // Every racer gets the wide values, so each row of the panel is tested and not only the
    // player's. The half second of 130.5 appears as 30 in the texts expected below.
    for (VehicleController* v : GameManagerOffline::sVehicles) {
        v->GetPlayerInfo()->PlayerTime(130.5f);
        v->GetPlayerInfo()->PlayerDistance(1000.0f);
        v->GetPlayerInfo()->IsPlayerFinish(true);
    }
    GameController::MapDistance(1000);
    Frames(3);

    const auto& clockText = *Must("HUD/Clock/Text Time").GetComponent<eng::Label>();
    // The live clock shows a short time, so a copy of its text block gets the wide text. Font and
    // size stay those of the label, and the label itself is not changed.
    eng::TextBlock wide = clockText.Block();
    ASSERT_EQ(wide.runs.size(), 1u);
    wide.runs[0].text = "130:30";
    // Measure works in the label's own units, hence the comparison with LocalRect and not with the
    // screen rectangle.
    EXPECT_LE(eng::Text::Measure(wide).x, clockText.gameObject().GetComponent<eng::RectTransform>()->LocalRect().w);
    EXPECT_FALSE(Overlap(ScreenRect(Must("HUD/Clock/Icon")), ScreenRect(clockText.gameObject())))
        << "the stopwatch stands clear of the time";

    for (PlayerRank* row : GameManagerOffline::sInstance->RankRows()) {
        eng::GameObject& o = row->gameObject();
        const auto& time = *o.Find("Text Time")->GetComponent<eng::Label>();
        const auto& distance = *o.Find("Text Distance")->GetComponent<eng::Label>();
        // The texts are checked before their widths; a shorter text would fit and make the width
        // checks worthless.
        ASSERT_EQ(time.text, "130:30");
        ASSERT_EQ(distance.text, "1000 m");
        EXPECT_LE(TextWidth(time), time.gameObject().GetComponent<eng::RectTransform>()->LocalRect().w);
        EXPECT_LE(TextWidth(distance), distance.gameObject().GetComponent<eng::RectTransform>()->LocalRect().w);
        EXPECT_FALSE(Overlap(ScreenRect(time.gameObject()), ScreenRect(distance.gameObject())));
    }
}

TEST_F(HudLayoutTest, FireworksBurstOnScreenAndClearOfTheRankPanel) {
    for (const Shape shape : kShapes) {
        SCOPED_TRACE(shape.name);
        TearDown();
        SetUp();
        eng::Screen::SetSize(shape.w, shape.h);
        StartRace({.race = 0, .distance = 250, .enemies = 5});
        // The driving aid brings the player to the line; a rank above 0 marks the finish that
        // starts the show.
        ASSERT_TRUE(RunUntil([] { return GameController::PlayerRank() > 0; }, 90.0));
        auto* show = engine->FindObjectOfType<FireworksShow>();
        ASSERT_NE(show, nullptr);
        const eng::Rect panel = ScreenRect(Must("HUD/PanelRank"));
        const eng::Camera& camera = *eng::Camera::Main();
        int bursts = 0;
        // One remembered place per child, indexed like the children, so the slots of the even ones
        // stay unused.
        std::vector<eng::Vec2> last(static_cast<std::size_t>(show->gameObject().ChildCount()));
        for (int frame = 0; frame < 5 * 60; ++frame) {
            Frames(1);
            for (int i = 1; i < show->gameObject().ChildCount(); i += 2) {
                // A burst moves within the show, which keeps its place under the moving camera.
                const eng::Vec2 at = show->gameObject().GetChild(i)->Position().XY();
                const eng::Vec2 within = at - show->gameObject().Position().XY();
                // A burst counts only when its place within the show has changed since the last
                // frame, so one that stays put is not counted again each frame.
                if (within == last[static_cast<std::size_t>(i)]) continue;
                last[static_cast<std::size_t>(i)] = within;
                // The first frame compares with zeros, so any child away from the origin would
                // look like a new burst. It only records the starting places.
                if (frame == 0) continue;
                ++bursts;
                // The whole burst: its centre and its reach on either side.
                for (float dx : {-show->burstRadius, 0.0f, show->burstRadius}) {
                    const eng::Vec2 p = camera.WorldToScreen(at + eng::Vec2{dx, 0.0f});
                    EXPECT_GE(p.x, -1.0f);
                    EXPECT_LE(p.x, panel.x + 1.0f) << "behind the rank panel";
                    EXPECT_GE(p.y, 0.0f);
                    EXPECT_LE(p.y, static_cast<float>(shape.h));
                }
            }
        }
        // Without a minimum the test would also pass if nothing had burst at all.
        EXPECT_GT(bursts, 5);
    }
}

TEST_F(HudLayoutTest, RacersSideBySideShowTheirRankAndNameOnOneLineClearOfEachOther) {
    StartRace({.race = 0, .distance = 250, .enemies = 5}, /*autodrive=*/false);
    Frames(3);  // on the start grid, a unit apart
    std::vector<const RacerLabels*> labels;
    for (VehicleController* v : GameManagerOffline::sVehicles)
        labels.push_back(v->gameObject().Find("Canvas")->GetComponent<RacerLabels>());
    ASSERT_EQ(labels.size(), 6u);
    for (std::size_t i = 0; i < labels.size(); ++i) {
        // These rectangles are in world units, not pixels. Overlap treats both axes alike, so it
        // does not matter which way y runs.
        for (std::size_t j = i + 1; j < labels.size(); ++j)
            EXPECT_FALSE(Overlap(labels[i]->WorldRect(), labels[j]->WorldRect()))
                << Describe(labels[i]->WorldRect()) << " and " << Describe(labels[j]->WorldRect());
        const eng::GameObject& canvas = labels[i]->gameObject();
        const eng::Vec2 rank = TextSpanOnScreen(*canvas.Find("Text Rank"));
        const eng::Vec2 name = TextSpanOnScreen(*canvas.Find("Text Name"));
        // rank.y is the right end of the rank's text and name.x the left end of the name's, so
        // this compares the gap between the two texts.
        EXPECT_LT(rank.y, name.x) << "the rank stands left of the name";
    }
    const eng::GameObject* player = eng::FindWithTag("Player");
    const RacerLabels* own = player->Find("Canvas")->GetComponent<RacerLabels>();
    // The label must be centred over its own vehicle, although the neighbours on the grid stand
    // close enough to crowd it.
    EXPECT_NEAR(own->WorldRect().Center().x, player->Position().x, 0.01f);
    EXPECT_LT(own->WorldRect().y - player->Position().y, 1.5f) << "the player's own label keeps its place";
}

}  // namespace

TEST_F(HudLayoutTest, ACountBadgeShowsOnlyWhileItHasACount) {
    StartRace({.race = 0, .distance = 250, .enemies = 0}, /*autodrive=*/false);
    Seconds(3.5);  // past the countdown, when the controls respond
    // Both badges must be seen first, or their absence later would not show that the click removed
    // one.
    ASSERT_TRUE(IsShown("HUD/ButtonTurbo/Badge"));
    ASSERT_TRUE(IsShown("HUD/ButtonFuelBackup/Badge"));
    // A fresh save has one turbo: its last use empties the count, and the badge goes with it.
    Object("HUD/ButtonTurbo")->GetComponent<eng::Button>()->Click();
    Frames(2);
    EXPECT_FALSE(IsShown("HUD/ButtonTurbo/Badge"));
    EXPECT_TRUE(IsShown("HUD/ButtonTurbo"));
    // The other badge stays, so hiding depends on each control's own count and not on any use of a
    // control.
    EXPECT_TRUE(IsShown("HUD/ButtonFuelBackup/Badge"));
}
