// The menu scene as a player meets it, on a headless engine: the panels and their back steps, the
// cyclers, the shop at the exact price and one coin below, upgrades and their cap, the profile,
// the carousels, a damaged store, the rewarded offer and the developer code.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <functional>
#include <filesystem>
#include <set>
#include <string>

#include "MenuFixture.h"
#include "engine/audio/AudioSource.h"
#include "engine/platform/Files.h"
#include "state/SaveNotice.h"
#include "engine/audio/AudioSystem.h"
#include "engine/platform/Platform.h"
#include "engine/render/Screen.h"
#include "engine/render/Text.h"
#include "menus/MapScrolling.h"
#include "menus/MapSelection.h"
#include "menus/MenuUIOffline.h"
#include "menus/PartUpgradeScript.h"
#include "menus/ProfileScript.h"
#include "menus/SnapScrolling.h"
#include "state/GameMusic.h"

namespace {

// These prefixes end in a slash so that a control's name can be appended directly. kContent lies
// below kMain, so the race card and the cyclers need the longer root, while ButtonStart,
// ButtonWatch and ButtonHelp sit directly under kMain. kCoins is a complete path to a label, hence
// no slash.
const std::string kMaps = "Canvas/PanelMaps/";
const std::string kGarage = "Canvas/PanelGarage/";
const std::string kMain = "Canvas/PanelMain/";
const std::string kContent = "Canvas/PanelMain/PanelContent/";
const std::string kCoins = "Canvas/TopBar/Coins/Amount";

// Looks the component up at each call and keeps nothing, so a test that opens the menu several
// times gets the component of the scene it is in. The result is dereferenced unchecked: call it
// only while the menu scene is loaded.
MenuUIOffline& Menu() { return *eng::FindObject("Canvas")->GetComponent<MenuUIOffline>(); }
// Returned as the base type SnapCarousel, like Vehicles(), so that Step and the layout checks can
// treat the two rows alike. The same precondition as for Menu() holds.
SnapCarousel& Tracks() { return *eng::FindObject("Canvas/PanelMaps/Viewport/Content")->GetComponent<MapScrolling>(); }
SnapCarousel& Vehicles() {
    return *eng::FindObject("Canvas/PanelGarage/Viewport/Content")->GetComponent<SnapScrolling>();
}

// Adds carousel helpers to the shared fixture. The tests lean on one item layout: child 0 of an
// item is its card, which takes the focus, and child 1 is its unlock control, active for as long
// as the item is locked. Changing the order of those children breaks most of the checks below.
class MenuScene : public MenuFixture {
protected:
    // The track item i of the carousel (items share their template's name).
    eng::GameObject& Track(int i) { return *Tracks().Items()[static_cast<std::size_t>(i)]; }
    // The index is the position in the row, counted from 0, and is not checked, so it must be
    // below PanCount().
    eng::GameObject& Vehicle(int i) { return *Vehicles().Items()[static_cast<std::size_t>(i)]; }
    // Moves one item and then runs a second of game time, so the glide has ended and the new
    // selection has been taken up before the test looks at it. At an end of the row the carousel
    // stays where it is.
    void Step(SnapCarousel& c, bool right) {
        c.SlidePrevNext(right);
        Seconds(1.0);
    }
    // Needs the track panel in front and both centred items unlocked, because on a locked item
    // ButtonSelect asks for a purchase and doesn't move on. The assertion ends this helper alone;
    // the calling test carries on after a failure here.
    void ToMainPanel() {
        Click(kMaps + "ButtonSelect");
        Click(kGarage + "ButtonSelect");
        ASSERT_EQ(Menu().ActivePanel(), 0);
    }
};

// Panel numbers used throughout: 1 is the tracks, 2 the garage, 0 the main panel. A fresh save
// starts at 1, and each select moves on one panel in that order.
TEST_F(MenuScene, AFreshSaveAsksForANameAndWalksTrackVehicleMain) {
    Open();
    EXPECT_TRUE(Shown("Canvas/Popups/PanelProfile")) << "the name is still 'Player'";
    SkipProfile();
    EXPECT_FALSE(Shown("Canvas/Popups/PanelProfile"));
    EXPECT_EQ(Text("Canvas/TopBar/TextTitle"), "<size=+5>S</size>INGLE <size=+5>P</size>LAYER");
    EXPECT_TRUE(Shown(kMaps + "Viewport"));
    EXPECT_FALSE(Shown(kMain + "ButtonStart"));

    int locked = 0;
    // ActiveSelf() of the unlock control is a bool, so each locked item adds 1 to the sum.
    for (int i = 0; i < Tracks().PanCount(); ++i) locked += Track(i).GetChild(1)->ActiveSelf();
    EXPECT_EQ(locked, 7) << "seven locked tracks at a fresh start";
    // The price label is the third child of the unlock control, and amounts are written with a
    // comma between the thousands.
    EXPECT_EQ(Track(2).GetChild(1)->GetChild(2)->GetComponent<eng::Label>()->text, "5,000");

    Click(kMaps + "ButtonSelect");
    EXPECT_EQ(Menu().ActivePanel(), 2);
    // The counter is used again for the vehicles, so it has to go back to 0 first.
    locked = 0;
    for (int i = 0; i < Vehicles().PanCount(); ++i) locked += Vehicle(i).GetChild(1)->ActiveSelf();
    EXPECT_EQ(locked, 12) << "twelve locked vehicles at a fresh start";
    Click(kGarage + "ButtonSelect");
    EXPECT_EQ(Menu().ActivePanel(), 0);
    EXPECT_TRUE(Shown(kMain + "ButtonStart"));
    EXPECT_FALSE(Shown(kMain + "ButtonHelp"));
    // Back from the main panel goes to the title, not to the vehicles.
    Click("Canvas/TopBar/ButtonBack");
    // Scene() is read after a couple of frames, which give the requested scene change time to
    // happen.
    Frames(2);
    EXPECT_EQ(Scene(), "FirstScene");
}

TEST_F(MenuScene, AKeyboardPlayerLandsOnTheTrackCardOnceTheProfileHasAName) {
    // From the title by keys: the ring is already shown when the menu opens under the profile.
    ASSERT_TRUE(engine.LoadSceneNow("FirstScene"));
    Frames(3);
    Key(eng::Key::Enter);
    Frames(3);
    ASSERT_EQ(Scene(), "MainScene");
    ASSERT_TRUE(Shown("Canvas/Popups/PanelProfile"));
    // The first Enter opens the focused name field for typing, the injected text goes into it, and
    // the next Enter ends the typing and hands the focus to OK. The frame between them lets the
    // field take the text before Return arrives.
    Key(eng::Key::Enter);
    input.InjectText("Ada");
    Frames(1);
    Key(eng::Key::Enter);
    ASSERT_EQ(Focused(), &Object("Canvas/Popups/PanelProfile/Card/ButtonOk")) << "Return on the name goes on to OK";
    // One press is enough here because "Ada" has nothing to clean; a name that gets altered needs
    // a second OK, as the profile test below shows.
    Key(eng::Key::Enter);
    ASSERT_FALSE(Shown("Canvas/Popups/PanelProfile"));
    EXPECT_EQ(Focused(), Track(0).GetChild(0)) << "the chosen track's card, not the back control";
    // If the focus had landed on the back control, Right would move along the top bar and the
    // carousel would stay at 0, so this press checks the focus by its effect too.
    Key(eng::Key::Right);
    Seconds(0.5);
    EXPECT_EQ(Tracks().SelectedPanID(), 1) << "the arrows step the carousel at once";
}

// The screen's controls on each panel, the carousel's items apart (they slide off the edges by
// design) and the popups (closed here).
std::vector<eng::Selectable*> ShownControls() {
    std::vector<eng::Selectable*> all, shown;
    eng::FindObject("Canvas")->GetComponentsInChildren(all);
    for (eng::Selectable* s : all) {
        bool skip = !s->IsActiveAndEnabled();
        // Climbs from the control itself to the root. The loop ends as soon as skip turns true, so
        // a later ancestor can't overwrite it with false, and a disabled control doesn't enter the
        // loop at all.
        for (eng::GameObject* o = &s->gameObject(); o && !skip; o = o->Parent())
            skip = o->Name() == "Viewport" || o->Name() == "Popups";
        if (!skip) shown.push_back(s);
    }
    return shown;
}

// Maps two opposite corners to the screen and sorts them, since the transform may turn an axis
// round and swap which corner is the smaller. With just two corners the result is exact for
// objects that aren't rotated.
eng::Rect ScreenBox(eng::GameObject& o) {
    const auto& rt = eng::RectTransform::Of(o);
    const eng::Rect r = rt.LocalRect();
    const eng::Vec2 a = rt.ToScreen().Apply({r.x, r.y}), b = rt.ToScreen().Apply({r.XMax(), r.YMax()});
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
}

// Boxes count as overlapping when they share more than one unit on both axes, so neighbours that
// touch or meet through rounding pass. With a from 0 to 100, b starting at 99 gives 99 + 1 < 100,
// which is false; starting at 98 it gives 99 < 100, an overlap on that axis.
bool Overlap(eng::Rect a, eng::Rect b) {
    return a.x + 1.0f < b.XMax() && b.x + 1.0f < a.XMax() && a.y + 1.0f < b.YMax() && b.y + 1.0f < a.YMax();
}

// Sweeps three screen shapes by three panels. The controls are compared with the screen's edges
// and with one another, then the centred card with those same controls, since the cards are left
// out of ShownControls().
TEST_F(MenuScene, AtEveryScreenShapeTheControlsAndTheCentredCardFitWithoutCovering) {
    struct Shape {
        int w, h;
    };
    // The screen size is shared state that outlives a test. The destructor puts it back even when
    // an assertion leaves the body early, so the tests that follow still run at 1280x720.
    struct Restore {
        ~Restore() { eng::Screen::SetSize(1280, 720); }
    } restore;
    for (const Shape shape : {Shape{1280, 720}, Shape{1560, 720}, Shape{1024, 768}}) {
        ResetGameForTests();
        // A stored name keeps the profile popup from opening over the panels, which is why most
        // tests here set one before Open().
        Prefs().SetString("playerName", "Ada");
        // The size is set before the menu opens, so the scene is built and laid out for that shape
        // from its first frame.
        eng::Screen::SetSize(shape.w, shape.h);
        Open();
        for (const int panel : {1, 2, 0}) {
            SCOPED_TRACE(std::to_string(shape.w) + "x" + std::to_string(shape.h) + " panel " + std::to_string(panel));
            Menu().SetActivePanel(panel);
            Frames(2);
            // The boxes below come from the layout, so it is brought up to date after the panel
            // switch; otherwise they could still be those of the panel before.
            ui.UpdateLayout();
            const eng::Rect screen{0.0f, 0.0f, static_cast<float>(shape.w), static_cast<float>(shape.h)};
            const std::vector<eng::Selectable*> controls = ShownControls();
            // Keeps the loops below from passing on an empty or nearly empty list.
            ASSERT_GT(controls.size(), 4u);
            for (std::size_t i = 0; i < controls.size(); ++i) {
                const eng::Rect r = eng::FocusSystem::ScreenRect(*controls[i]);
                const std::string& name = controls[i]->gameObject().Name();
                // Half a unit of slack on each edge allows for rounding in the layout.
                EXPECT_TRUE(r.x >= -0.5f && r.y >= -0.5f && r.XMax() <= screen.w + 0.5f && r.YMax() <= screen.h + 0.5f)
                    << name << " is cut off";
                // Starting at i + 1 compares each pair once and no control with itself.
                for (std::size_t j = i + 1; j < controls.size(); ++j)
                    EXPECT_FALSE(Overlap(r, eng::FocusSystem::ScreenRect(*controls[j])))
                        << name << " and " << controls[j]->gameObject().Name() << " overlap";
            }
            // The main panel has no carousel, so the checks on the row, the neighbours and the
            // centred card apply to panels 1 and 2.
            if (panel == 0) continue;
            const eng::Rect strip = ScreenBox(Object((panel == 1 ? kMaps : kGarage) + "Viewport"));
            EXPECT_NEAR(strip.x, 0.0f, 0.5f) << "the row reaches the screen's edges";
            EXPECT_NEAR(strip.w, screen.w, 0.5f);
            SnapCarousel& carousel = panel == 1 ? Tracks() : Vehicles();
            // The round buttons beside the centred card leave the neighbours' lock and price free.
            const std::string root = panel == 1 ? kMaps : kGarage;
            for (const int side : {-1, 1}) {
                const int at = carousel.SelectedPanID() + side;
                // The row stands on item 0 after a fresh save, so side -1 gives -1 and is passed
                // over; the neighbour looked at is item 1, which is locked and therefore shows its
                // lock and price.
                if (at < 0 || at >= carousel.PanCount()) continue;
                eng::GameObject* unlock = carousel.Items()[static_cast<std::size_t>(at)]->GetChild(1);
                for (const char* part : {"Lock", "Coin"})
                    for (const char* arrow : {"ButtonPrev", "ButtonNext"})
                        EXPECT_FALSE(Overlap(ScreenBox(*unlock->Find(part)), ScreenBox(Object(root + arrow))))
                            << arrow << " covers the neighbour's " << part;
            }
            // The height is checked against the screen here, and the width indirectly: a card
            // spreading sideways would run into the controls beside it, which the next loop
            // catches.
            const eng::Rect card = ScreenBox(*carousel.SelectedItem()->GetChild(0));
            EXPECT_TRUE(card.y >= 0.0f && card.YMax() <= screen.h) << "the centred card is cut off";
            for (eng::Selectable* c : controls)
                EXPECT_FALSE(Overlap(card, eng::FocusSystem::ScreenRect(*c)))
                    << "the centred card and " << c->gameObject().Name() << " overlap";
        }
    }
}

// To cover a screen at 16:9 the picture has to stick out on one axis. At 1024x768 a height of 768
// needs a width of about 1365; at 1560x720 a width of 1560 needs a height of 877.5. Stretching it
// to fit would fail the ratio check, and fitting it inside would fail the cover check.
TEST_F(MenuScene, TheBackdropCoversEveryScreenShapeUnstretchedAndTheTitleCarStaysOnItsRoad) {
    struct Restore {
        ~Restore() { eng::Screen::SetSize(1280, 720); }
    } restore;
    Prefs().SetString("playerName", "Ada");
    for (const char* scene : {"FirstScene", "MainScene"})
        for (const eng::Vec2 size : {eng::Vec2{1280, 720}, eng::Vec2{1560, 720}, eng::Vec2{1024, 768}}) {
            SCOPED_TRACE(std::string(scene) + " " + std::to_string(size.x) + "x" + std::to_string(size.y));
            eng::Screen::SetSize(static_cast<int>(size.x), static_cast<int>(size.y));
            // The scene is loaded again for each size, after SetSize, so that its layout starts
            // from the new shape.
            ASSERT_TRUE(engine.LoadSceneNow(scene));
            Frames(2);
            ui.UpdateLayout();
            eng::GameObject& backdrop = Object("Canvas/Background");
            const eng::Rect drawn = ScreenBox(backdrop);
            EXPECT_NEAR(drawn.w / drawn.h, 16.0f / 9.0f, 0.01f) << "the picture keeps its shape";
            // Covering means each edge lies on or outside the screen's edge, again within half a
            // unit.
            EXPECT_TRUE(drawn.x <= 0.5f && drawn.y <= 0.5f && drawn.XMax() >= size.x - 0.5f && drawn.YMax() >= size.y - 0.5f)
                << "and covers the screen";
            // The std::string makes this a comparison of the text; two char pointers would compare
            // addresses.
            if (std::string(scene) == "FirstScene") {
                // The car is a child of the picture, and its place is measured as a share of the
                // picture, not of the screen. With the picture 877.5 tall, 0.70 puts the wheels
                // about 614 below its top edge, wherever that edge lies on the screen.
                eng::GameObject* car = eng::FindObject("Canvas/Background/TitleCar");
                ASSERT_NE(car, nullptr);
                // Where the car's wheels meet the road, as a share of the picture's height.
                const float wheels = (ScreenBox(*car).YMax() - drawn.y) / drawn.h;
                EXPECT_NEAR(wheels, 0.70f, 0.02f);
            }
        }
}

TEST_F(MenuScene, TheMenusBannerGoesWhenThePlayerIsBackOnTheTitle) {
    Prefs().SetString("playerName", "Ada");
    Open();
    // The banner isn't there on the first frame; a second gives it time to load.
    Seconds(1.0);
    // Without this the later check for a hidden banner would also pass if none had ever been
    // shown.
    ASSERT_TRUE(ads.IsBannerVisible());
    Click("Canvas/TopBar/ButtonBack");
    Frames(3);
    ASSERT_EQ(Scene(), "FirstScene");
    EXPECT_FALSE(ads.IsBannerVisible()) << "it would cover the quit control";
    // Opening the quit panel by a real click shows that the control can be reached, beyond the
    // flag saying the banner is gone.
    Click("Canvas/ButtonQuit");
    EXPECT_TRUE(Shown("Canvas/PanelQuit"));
}

TEST_F(MenuScene, ClicksPurchasesAndRefusalsAreHeard) {
    eng::AudioSystem audio{eng::AudioSystem::Backend::Manual};
    // With no video to be had, ButtonWatch leads to the notice, which is the path heard further
    // down.
    ads.NoFill(true);
    Prefs().SetString("playerName", "Ada");
    // 600 coins lie between two prices: too few for the track at 1,000, which gives the refusal,
    // and enough for the first engine upgrade at 500, which gives the purchase. One save thus
    // serves both sounds.
    Prefs().SetInt("playerCoin", 600);
    Open();
    // Counts the playing voices before and after the action. The count has to rise, so a sound
    // that was already playing, such as music, doesn't pass for the click's own.
    auto heard = [&](const char* what, const std::function<void()>& act) {
        const int before = audio.PlayingVoiceCount();
        act();
        EXPECT_GT(audio.PlayingVoiceCount(), before) << what << " is silent";
    };
    const std::string settings = "Canvas/Popups/PanelSettings/Card/";
    heard("opening the settings", [&] { Click("Canvas/TopBar/ButtonSettings"); });
    heard("a switch off", [&] { Click(settings + "ToggleSound"); });
    heard("and on again", [&] { Click(settings + "ToggleSound"); });
    eng::Platform::SetUrlOpener([](std::string_view) { return true; });
    heard("a link", [&] { Click(settings + "ButtonStore"); });
    eng::Platform::SetUrlOpener({});
    heard("saving the settings", [&] { Click(settings + "ButtonSave"); });
    Click("Canvas/TopBar/ButtonSettings");
    heard("a back press on the settings", [&] {
        input.InjectBack();
        Frames(2);
    });
    ASSERT_FALSE(Shown("Canvas/Popups/PanelSettings"));
    Click("Canvas/TopBar/ButtonProfile");
    // Sets the text directly, without the keyboard, as the sound of OK is what matters here.
    Object("Canvas/Popups/PanelProfile/Card/InputName").GetComponent<eng::InputField>()->Text("Bo");
    heard("a name taken", [&] { Click("Canvas/Popups/PanelProfile/Card/ButtonOk"); });
    ASSERT_FALSE(Shown("Canvas/Popups/PanelProfile"));
    // Centres track 1, which is locked, so the select button tries to buy it.
    Step(Tracks(), true);
    heard("a refused purchase", [&] { Click(kMaps + "ButtonSelect"); });
    ASSERT_TRUE(Shown("Canvas/Popups/TrackShop/PanelUnlockFailed"));
    Click("Canvas/Popups/TrackShop/PanelUnlockFailed/Card/ButtonOk");
    // The panel is switched directly, because ButtonSelect can't lead to the garage while the
    // centred track is locked.
    Menu().SetActivePanel(2);
    Frames(2);
    Click(kGarage + "ButtonPart1");
    heard("an upgrade", [&] { Click("Canvas/Popups/PanelPartUpgrade/Card/ButtonUpgrade"); });
    // Makes sure the sound heard belonged to an upgrade that went through and not to a refusal:
    // the first purchase takes level 1 to 2.
    ASSERT_EQ(Prefs().GetInt("part1Level"), 2);
    Menu().SetActivePanel(0);
    Frames(2);
    heard("the offer without a video", [&] { Click(kMain + "ButtonWatch"); });
    ASSERT_TRUE(Shown("Canvas/Popups/PanelRewardedNA"));
    Click("Canvas/Popups/PanelRewardedNA/Card/ButtonOk");
    Click("Canvas/TopBar/ButtonBack");
    Frames(2);
    ASSERT_EQ(Scene(), "FirstScene");
    heard("the title's quit control", [&] { Click("Canvas/ButtonQuit"); });
}

// Every shown label of the menu whose text is wider (or, wrapped, taller) than its box.
std::vector<std::string> Overflowing() {
    std::vector<eng::Label*> labels;
    eng::FindObject("Canvas")->GetComponentsInChildren(labels);
    std::vector<std::string> out;
    for (eng::Label* l : labels) {
        // Hidden labels and empty ones are skipped; neither can spill over anything on the screen.
        if (!l->IsActiveAndEnabled() || l->text.empty()) continue;
        const eng::Rect box = eng::RectTransform::Of(l->gameObject()).LocalRect();
        // A wrapped label is measured at the width of its box, so too much text shows up as
        // height. An unwrapped one is measured on its own terms and shows up as width.
        const eng::Vec2 size = l->wrap ? eng::Text::Measure(l->Block(box.w)) : l->PreferredSize();
        // Two units of slack, so that rounding in the text measure doesn't report a label that
        // fits.
        if (size.x > box.w + 2.0f || size.y > box.h + 2.0f)
            out.push_back(l->gameObject().Name() + " '" + l->text + "' needs " + std::to_string(size.x) + "x" +
                          std::to_string(size.y) + " in " + std::to_string(box.w) + "x" + std::to_string(box.h));
    }
    return out;
}

// Reads the cards of the whole row, including those off the screen, since the boxes come from the
// layout and not from what is visible.
TEST_F(MenuScene, EachVehicleCardSaysWhatItsVehicleIsGoodAtClearOfItsNameAndPrice) {
    Prefs().SetString("playerName", "Ada");
    Open();
    Menu().SetActivePanel(2);
    Frames(2);
    ui.UpdateLayout();
    // Collects the notes seen so far; insert() reports false in second for a text that is already
    // there, which exposes a duplicate.
    std::set<std::string> said;
    for (int v = 0; v < Vehicles().PanCount(); ++v) {
        SCOPED_TRACE(v);
        eng::GameObject& card = *Vehicle(v).GetChild(0);
        eng::GameObject* note = card.Find("Note");
        ASSERT_NE(note, nullptr);
        const std::string& text = note->GetComponent<eng::Label>()->text;
        EXPECT_FALSE(text.empty());
        EXPECT_TRUE(said.insert(text).second) << "two vehicles say the same: " << text;
        const eng::Rect cardBox = ScreenBox(card), noteBox = ScreenBox(*note), nameBox = ScreenBox(*card.Find("Name"));
        EXPECT_FALSE(Overlap(noteBox, nameBox));
        EXPECT_TRUE(noteBox.x >= cardBox.x && noteBox.XMax() <= cardBox.XMax() && noteBox.YMax() <= cardBox.YMax());
        // A locked card's price pill stays off its name.
        if (v > 0) {
            EXPECT_FALSE(Overlap(ScreenBox(*Vehicle(v).GetChild(1)->Find("Coin")), nameBox));
        }
    }
}

TEST_F(MenuScene, NoTextOverflowsItsBoxWithTheLongestNamesAndAmounts) {
    const std::string widest(16, 'W');  // the longest name a player can keep
    // The two balances reach opposite popups and widths: INT_MAX is the longest amount,
    // 2,147,483,647, and can pay for anything, so the unlock question opens; 0 opens the refusal
    // instead.
    for (const int coins : {INT_MAX, 0}) {
        SCOPED_TRACE(coins);
        ResetGameForTests();
        Prefs().SetString("playerName", widest);
        Prefs().SetInt("playerCoin", coins);
        // A two-digit level makes "19/20" as wide as a level gets while still leaving one upgrade
        // to offer.
        Prefs().SetInt("part1Level", 19);
        Prefs().SetInt("vehicleID", 6);
        Prefs().SetString("vehicleName", "Monster Truck");
        // The key holds the track and the distance, here track 0 over 1000, so the distance set
        // below decides whether this time is the one on the race card.
        Prefs().SetFloat("bestTime_0_1000", 5999.9f);
        GameController::MapDistance(1000);
        Open();
        // Adds a failure for each label and goes on, so one run lists the overflows of all the
        // panels visited. The layout is updated first, as the texts have just changed.
        auto check = [&](const std::string& where) {
            ui.UpdateLayout();
            for (const std::string& o : Overflowing()) ADD_FAILURE() << where << ": " << o;
        };
        check("the track panel");
        Menu().SetActivePanel(2);
        Frames(2);
        check("the garage");
        for (int v = 0; v < 12; ++v) Step(Vehicles(), true);  // the priciest, the Moon Rover
        Click(kGarage + "ButtonSelect");
        check(coins ? "the unlock question" : "the refusal");
        // Closes the popup before the next control is clicked; the garage's buttons lie beneath
        // it.
        input.InjectBack();
        Frames(2);
        Click(kGarage + "ButtonPart1");
        check("the engine upgrade");
        input.InjectBack();
        Frames(2);
        Menu().SetActivePanel(0);
        Frames(2);
        check("the race card");
        Click("Canvas/TopBar/ButtonProfile");
        // 40 characters is well past the 16 that can be kept, so OK leaves the popup open with its
        // message, and that message is what gets measured.
        Object("Canvas/Popups/PanelProfile/Card/InputName").GetComponent<eng::InputField>()->Text(std::string(40, 'W'));
        Click("Canvas/Popups/PanelProfile/Card/ButtonOk");
        check("the profile refusing a long name");
        input.InjectBack();
        Frames(2);
        Click("Canvas/TopBar/ButtonSettings");
        check("the settings");
        input.InjectBack();
        Frames(2);
        for (const char* notice : {"PanelHelp", "PanelRewardedNA", "PanelRewardedComplete"}) {
            // Switched on directly instead of being reached by play, then off again, so that the
            // next check measures one notice alone.
            Object(std::string("Canvas/Popups/") + notice).SetActive(true);
            Frames(2);
            check(notice);
            Object(std::string("Canvas/Popups/") + notice).SetActive(false);
        }
    }
}

bool InCarousel(const eng::Selectable& s) {
    // Starts at the control itself and climbs to the root, so the depth of the item inside the
    // viewport doesn't matter.
    for (const eng::GameObject* o = &s.gameObject(); o; o = o->Parent())
        if (o->Name() == "Viewport") return true;
    return false;
}

TEST_F(MenuScene, TheArrowsReachEveryControlOfEachPanelAndPopupAtEveryScreenShape) {
    struct Restore {
        ~Restore() { eng::Screen::SetSize(1280, 720); }
    } restore;
    // Walks every arrow from every control found, from where the focus is; the carousel's own
    // steps are left out, as its cards take left and right.
    auto walk = [&] {
        Frames(3);
        ui.UpdateLayout();
        // Move() has a different effect while the ring is hidden. Spending that press here means
        // each Move() in the search below really is a move.
        if (!focus.IsRingShown()) focus.Move(eng::MoveDirection::Up);  // the first key only shows the ring
        eng::Selectable* start = focus.Focused();
        ASSERT_NE(start, nullptr) << "the focus has a home";
        std::vector<eng::Selectable*> found{start};
        // A breadth-first search over the controls. The list grows while it is walked, so it uses
        // an index, which stays valid when push_back moves the storage. Each control is added
        // once, so the search ends when no arrow leads to a new one.
        for (std::size_t i = 0; i < found.size(); ++i)
            for (const eng::MoveDirection d : {eng::MoveDirection::Left, eng::MoveDirection::Right, eng::MoveDirection::Up,
                                               eng::MoveDirection::Down}) {
                // Left and right on a card would step the carousel and change which card is
                // centred in the middle of the search; up and down still lead out of the row.
                if (InCarousel(*found[i]) && (d == eng::MoveDirection::Left || d == eng::MoveDirection::Right)) continue;
                // The focus is put back before each arrow, as the previous Move() may have taken
                // it elsewhere.
                focus.SetFocus(found[i]);
                focus.Move(d);
                eng::Selectable* to = focus.Focused();
                if (to && std::find(found.begin(), found.end(), to) == found.end()) found.push_back(to);
            }
        // Compares against what the focus system itself counts as reachable. The cards are excused
        // because the search leaves their sideways steps out.
        for (eng::Selectable* s : focus.Reachable()) {
            if (InCarousel(*s)) continue;
            EXPECT_NE(std::find(found.begin(), found.end(), s), found.end())
                << s->gameObject().Name() << " cannot be reached with the arrows";
        }
        // Leaves the focus where the walk found it, so the next panel or popup doesn't start from
        // the last control tried.
        focus.SetFocus(start);
    };
    for (const eng::Vec2 size : {eng::Vec2{1280, 720}, eng::Vec2{1560, 720}, eng::Vec2{1024, 768}}) {
        const std::string shape = std::to_string(static_cast<int>(size.x)) + "x" + std::to_string(static_cast<int>(size.y));
        ResetGameForTests();
        Prefs().SetString("playerName", "Ada");
        eng::Screen::SetSize(static_cast<int>(size.x), static_cast<int>(size.y));
        Open();
        for (const int panel : {1, 2, 0}) {
            SCOPED_TRACE(shape + " panel " + std::to_string(panel));
            Menu().SetActivePanel(panel);
            walk();
        }
        for (const char* opener : {"Canvas/TopBar/ButtonSettings", "Canvas/TopBar/ButtonProfile"}) {
            SCOPED_TRACE(shape + " " + opener);
            Click(opener);
            walk();
            // Closes the popup so that the next opener in the top bar can be clicked.
            input.InjectBack();
            Frames(2);
        }
    }
}

// Before the main panel has been seen, back retraces the steps: garage, tracks, title. Once it has
// been reached, back from it goes straight to the title, as the first test checks.
TEST_F(MenuScene, BackStepsThroughThePanelsBeforeTheMainPanelWasReached) {
    Open();
    SkipProfile();
    Click(kMaps + "ButtonSelect");
    ASSERT_EQ(Menu().ActivePanel(), 2);
    input.InjectBack();
    Frames(2);
    EXPECT_EQ(Menu().ActivePanel(), 1);
    input.InjectBack();
    Frames(3);
    EXPECT_EQ(Scene(), "FirstScene");
}

TEST_F(MenuScene, CyclersChangeTheRaceAndTheBestTimeFollowsTheDistance) {
    // The time is stored for 250 while the race starts at 1000, so the card first reads N/A and
    // shows the time after the distance has changed. That proves the lookup uses the distance as
    // part of its key.
    Prefs().SetFloat("bestTime_0_250", 41.5f);
    // 1000 is the last of the distances, so a single click wraps round to 250.
    GameController::MapDistance(1000);
    Open();
    SkipProfile();
    ToMainPanel();
    EXPECT_EQ(Text(kContent + "ButtonMap/TextContent4"), "Best Time (1000m):  N/A");
    Click(kContent + "ButtonDistance");
    EXPECT_EQ(Text(kContent + "ButtonDistance/Value"), "250m");
    EXPECT_EQ(GameController::MapDistance(), 250);
    EXPECT_EQ(Text(kContent + "ButtonMap/TextContent4"), "Best Time (250m):  41:30s");
    Click(kContent + "ButtonEnemies");
    EXPECT_EQ(Text(kContent + "ButtonEnemies/Value"), "0") << "5 wraps to 0";
    EXPECT_EQ(GameController::TotalEnemies(), 0);
    Click(kContent + "ButtonLevel");
    EXPECT_EQ(Text(kContent + "ButtonLevel/Value"), "Normal");
    EXPECT_EQ(GameController::EnemyLevel(), 1);
}

TEST_F(MenuScene, OpeningTheMenuSetsTheOpponentLevelFromTheEngine) {
    Prefs().SetInt("part1Level", 12);
    // A value the opening has to overwrite: with the engine at level 12 the menu sets 3, shown as
    // Master, and doesn't keep what was there before.
    GameController::EnemyLevel(5);
    Open();
    EXPECT_EQ(GameController::EnemyLevel(), 3);
    EXPECT_EQ(Text(kContent + "ButtonLevel/Value"), "Master");
}

TEST_F(MenuScene, MultiplayerOpensOnTheMainPanelAndTheCyclersStayPut) {
    Prefs().SetString("playerName", "Ada");
    Open(true);
    EXPECT_EQ(Text("Canvas/TopBar/TextTitle"), "<size=+5>M</size>ULTIPLAYER");
    EXPECT_EQ(Menu().ActivePanel(), 0);
    EXPECT_FALSE(Shown(kContent + "ButtonDistance"));
    EXPECT_FALSE(Shown(kMain + "ButtonStart"));
    EXPECT_TRUE(Shown(kMain + "ButtonHelp"));
    EXPECT_TRUE(Shown(kMain + "Lobby"));
    // Remembers whatever text is there, so the check holds for any starting distance.
    const std::string distance = Text(kContent + "ButtonDistance/Value");
    // The handlers are called directly because the cyclers are hidden here and can't be clicked.
    // They must refuse on their own, without relying on the buttons being out of sight.
    Menu().OnChangeMapDistance();
    Menu().OnChangeTotalEnemies();
    Menu().OnChangeEnemyLevel();
    EXPECT_EQ(Text(kContent + "ButtonDistance/Value"), distance);
    // Still 5, where the same handler in single player would have wrapped to 0.
    EXPECT_EQ(GameController::TotalEnemies(), 5);
    Click(kMain + "ButtonHelp");
    EXPECT_TRUE(Shown("Canvas/Popups/PanelHelp"));
}

TEST_F(MenuScene, UnlockingATrackAtItsExactPriceAndOneCoinBelow) {
    // The price of track 1 is 1000, so 999 is the highest balance that must be refused and 1000
    // the lowest that must be accepted. A comparison off by one fails one of the two rounds.
    for (const int coins : {999, 1000}) {
        SCOPED_TRACE(coins);
        // Clears the purchases and the stored track of the round before, so that track 1 is locked
        // again.
        ResetGameForTests();
        Prefs().SetString("playerName", "Ada");
        Prefs().SetInt("playerCoin", coins);
        Open();
        EXPECT_EQ(Text(kMaps + "ButtonSelect/Text"), "SELECT");
        Step(Tracks(), true);
        // Centring stores the index even for a locked track. Whether that track may be raced is
        // checked separately, when the race is started.
        ASSERT_EQ(GameController::GetMapIdx(), 1) << "a step stores the centred track";
        EXPECT_EQ(Text(kMaps + "ButtonSelect/Text"), "UNLOCK") << "the big button says what it will do";
        Click(kMaps + "ButtonSelect");  // a locked track's select asks to unlock it
        const bool enough = coins >= 1000;
        EXPECT_EQ(Shown("Canvas/Popups/TrackShop/PanelUnlock"), enough);
        EXPECT_EQ(Shown("Canvas/Popups/TrackShop/PanelUnlockFailed"), !enough);
        if (!enough) {
            // The refusal names the shortfall, here 1000 - 999 = 1.
            EXPECT_NE(Text("Canvas/Popups/TrackShop/PanelUnlockFailed/Card/Refusal").find("for the 1 you still need"),
                      std::string::npos);
            Click("Canvas/Popups/TrackShop/PanelUnlockFailed/Card/ButtonOk");
            EXPECT_EQ(Prefs().GetInt("playerCoin"), 999);
            // The key reads the other way round from its name: 0 or no entry means locked, 1 means
            // unlocked.
            EXPECT_EQ(Prefs().GetInt("lockedMaps_1"), 0);
            EXPECT_TRUE(Track(1).GetChild(1)->ActiveSelf());
            // The rest of the body is the purchase, which this round can't make.
            continue;
        }
        Click("Canvas/Popups/TrackShop/PanelUnlock/Card/ButtonBuy");
        EXPECT_EQ(Prefs().GetInt("playerCoin"), 0);
        EXPECT_EQ(Prefs().GetInt("lockedMaps_1"), 1);
        EXPECT_EQ(Text(kCoins), "0");
        EXPECT_FALSE(Track(1).GetChild(1)->ActiveSelf()) << "the unlock control goes";
        EXPECT_EQ(Text(kMaps + "ButtonSelect/Text"), "SELECT");
        EXPECT_FALSE(Shown("Canvas/Popups/TrackShop/PanelUnlock"));
        // After buying, the track panel stays in front, and the select button has to be pressed
        // again to move on.
        EXPECT_EQ(Menu().ActivePanel(), 1) << "buying does not choose";
    }
}

// Coins and the unlock must land together: with two writes, a crash between them could take the
// coins and leave the track locked.
TEST_F(MenuScene, APurchaseReachesTheDiskInOneWrite) {
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("crest_menu_buy_" + std::to_string(::getpid()) + ".json");
    // Clears a file left by an earlier run that had the same process id.
    std::filesystem::remove(file);
    ASSERT_TRUE(Prefs().Open(file));
    Prefs().SetString("playerName", "Ada");
    Prefs().SetInt("playerCoin", 5000);
    Open();
    Step(Tracks(), true);
    Click(kMaps + "ButtonSelect");
    // Read right before the purchase, after the step and the select, so that writes made by those
    // don't count.
    const long writes = Prefs().WriteCount();
    Click("Canvas/Popups/TrackShop/PanelUnlock/Card/ButtonBuy");
    EXPECT_EQ(Prefs().WriteCount(), writes + 1) << "coins and lock in one atomic replace";
    Prefs().OpenInMemory();  // lets go of the file for the second reader
    // A second store that reads the file from the start shows what is on the disk; Prefs() could
    // answer from memory even if nothing had been written.
    eng::PreferenceStore reread;
    ASSERT_TRUE(reread.Open(file));
    EXPECT_EQ(reread.GetInt("playerCoin"), 4000);
    EXPECT_EQ(reread.GetInt("lockedMaps_1"), 1);
    // Lets go of the file before it is deleted.
    reread.OpenInMemory();
    std::filesystem::remove(file);
}

// A full disk: the purchase, the upgrade and the reward are undone on screen, and the player is
// told why; the coins stay.
TEST_F(MenuScene, APurchaseUpgradeOrRewardWhoseWriteFailsIsUndoneOnScreen) {
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("crest_menu_full_" + std::to_string(::getpid()) + ".json");
    std::filesystem::remove(file);
    ASSERT_TRUE(Prefs().Open(file));
    Prefs().SetString("playerName", "Ada");
    Prefs().SetInt("playerCoin", 5000);
    // Puts the starting balance on the disk while writing still works, so the failure below meets
    // a complete earlier state.
    ASSERT_TRUE(Prefs().Flush());
    Open();
    // From here on writes fail with "no space left on device", until the call with 0 further down.
    // It comes after Open() so that the menu itself starts normally.
    eng::Platform::SimulateWriteFailure(ENOSPC);
    Step(Tracks(), true);
    Click(kMaps + "ButtonSelect");
    Click("Canvas/Popups/TrackShop/PanelUnlock/Card/ButtonBuy");
    EXPECT_EQ(Prefs().GetInt("playerCoin"), 5000);
    EXPECT_EQ(Prefs().GetInt("lockedMaps_1"), 0);
    // The unlock is held in the store and again in GameController's table. Both have to be taken
    // back, or the track would count as unlocked until the next start.
    EXPECT_EQ(GameController::LockedMaps()[1], 0);
    EXPECT_EQ(Text(kCoins), "5,000");
    EXPECT_TRUE(Track(1).GetChild(1)->ActiveSelf()) << "the unlock control stays";
    EXPECT_EQ(Text(kMaps + "ButtonSelect/Text"), "UNLOCK");
    EXPECT_FALSE(Shown("Canvas/Popups/TrackShop/PanelUnlock"));
    // The notice names both the action that was undone and the reason, which comes from the error
    // number simulated above.
    EXPECT_EQ(SaveNotice::Shown(), "The purchase couldn't be saved, so it was undone (the storage is full)");

    Menu().SetActivePanel(1);
    Frames(2);
    Click(kMaps + "ButtonSelect");
    Menu().SetActivePanel(2);
    Frames(2);
    auto& upgrade = *eng::FindObject("Canvas/Popups")->GetComponent<PartUpgradeScript>();
    // Picks the part first; ButtonUpgrade_Click() takes no argument and acts on the part chosen
    // last. Calling the script directly also gives the test its return value.
    upgrade.ButtonPart_Click(1);
    EXPECT_FALSE(upgrade.ButtonUpgrade_Click());
    // 0 is the missing entry of a part that was never upgraded. The garage shows it as level 1,
    // which is why the label below says 1/20 and the first upgrade stores 2.
    EXPECT_EQ(Prefs().GetInt("part1Level"), 0);
    EXPECT_EQ(Prefs().GetInt("playerCoin"), 5000);
    EXPECT_EQ(Text(kGarage + "ButtonPart1/Level"), "1/20");
    EXPECT_EQ(SaveNotice::Shown(), "The upgrade couldn't be saved, so it was undone (the storage is full)");

    // Space comes back: the same purchase works and is on the disk.
    eng::Platform::SimulateWriteFailure(0);
    upgrade.ButtonPart_Click(1);
    EXPECT_TRUE(upgrade.ButtonUpgrade_Click());
    Prefs().OpenInMemory();
    eng::PreferenceStore reread;
    ASSERT_TRUE(reread.Open(file));
    EXPECT_EQ(reread.GetInt("part1Level"), 2);
    // 5000 - 500: the failed attempts before it cost nothing.
    EXPECT_EQ(reread.GetInt("playerCoin"), 4500);
    reread.OpenInMemory();
    std::filesystem::remove(file);
}

TEST_F(MenuScene, StartRefusesATrackThatWasOnlySwipedTo) {
    Prefs().SetString("playerName", "Ada");
    Open();
    Step(Tracks(), true);
    ASSERT_EQ(GameController::GetMapIdx(), 1);
    // Goes round ButtonSelect, which would have asked for the purchase, so that the check behind
    // ButtonStart stands alone.
    Menu().SetActivePanel(0);
    Frames(2);
    Click(kMain + "ButtonStart");
    Frames(2);
    EXPECT_EQ(Scene(), "MainScene") << "Beach is locked";
    EXPECT_EQ(Menu().ActivePanel(), 1) << "the track panel opens again";
}

// A hand-edited save that selects and unlocks a row with no track behind it: the index reads as
// track 0, so the menu shows and races track 0 and no other track is raced in that row's name.
TEST_F(MenuScene, ARowWithoutATrackInTheSaveReadsAsTrackZero) {
    Prefs().SetString("playerName", "Ada");
    // The playable tracks have the indices 0 to kPlayableMaps - 1, so this is the first one past
    // them.
    Prefs().SetInt("mapIdx", Catalogue::kPlayableMaps);
    // Unlocked on purpose: the row is then turned down for having no track and not merely for
    // being locked.
    Prefs().SetInt("lockedMaps_" + std::to_string(Catalogue::kPlayableMaps), 1);
    Open();
    EXPECT_EQ(GameController::GetMapIdx(), 0);
    ASSERT_NE(GameController::Instance(), nullptr);
    // The index, the name and the loaded scene are checked one by one, because a mix, such as
    // track 0 raced under another row's name, would store its results in the wrong place.
    EXPECT_EQ(GameController::Instance()->MapName(), "City");
    Menu().SetActivePanel(0);
    Frames(2);
    Click(kMain + "ButtonStart");
    Frames(2);
    EXPECT_EQ(Scene(), "Map_1");
}

TEST_F(MenuScene, UpgradesCostTheTablePriceAndStopAtTwenty) {
    Prefs().SetString("playerName", "Ada");
    // Exactly the price of the first step, so the purchase leaves 0 and the next attempt meets an
    // empty purse.
    Prefs().SetInt("playerCoin", 500);
    Open();
    Click(kMaps + "ButtonSelect");
    EXPECT_EQ(Text(kGarage + "ButtonPart1/Level"), "1/20");
    Click(kGarage + "ButtonPart1");
    const std::string panel = "Canvas/Popups/PanelPartUpgrade/Card/";
    EXPECT_EQ(Text(panel + "TextTitle"), "Engine (1/20)");
    EXPECT_EQ(Text(panel + "Price/Amount"), "500");
    Click(panel + "ButtonUpgrade");
    EXPECT_EQ(Prefs().GetInt("part1Level"), 2);
    EXPECT_EQ(Prefs().GetInt("playerCoin"), 0);
    EXPECT_EQ(Text(kGarage + "ButtonPart1/Level"), "2/20");
    EXPECT_EQ(Text(kCoins), "0");
    EXPECT_FALSE(Shown("Canvas/Popups/PanelPartUpgrade"));

    // Short of coins, and at the cap: the panel stays, nothing is stored.
    Click(kGarage + "ButtonPart1");
    Click(panel + "ButtonUpgrade");
    EXPECT_TRUE(Shown("Canvas/Popups/PanelPartUpgrade"));
    EXPECT_EQ(Prefs().GetInt("part1Level"), 2);
    // The button numbers and the stored part numbers differ: button 7 below works on the level
    // stored as part4Level, as its title with 20/20 shows.
    Prefs().SetInt("part4Level", 20);
    // Far more than any price here, so the refusal can come from the cap alone.
    Prefs().SetInt("playerCoin", 1000000);
    auto& upgrade = *eng::FindObject("Canvas/Popups")->GetComponent<PartUpgradeScript>();
    // The store was changed behind the script's back, so the script is told to read the levels
    // again.
    upgrade.RefreshLevels();
    upgrade.ButtonPart_Click(7);
    Frames(1);
    EXPECT_EQ(Text(panel + "TextTitle"), "Power Turbo (20/20)");
    EXPECT_EQ(Text(panel + "Price/Amount"), "80,000");
    EXPECT_FALSE(upgrade.ButtonUpgrade_Click());
    EXPECT_EQ(Prefs().GetInt("part4Level"), 20);
    EXPECT_EQ(Prefs().GetInt("playerCoin"), 1000000);
}

TEST_F(MenuScene, ProfileNamesAreCleanedAndColoursCycle) {
    Open();
    const std::string card = "Canvas/Popups/PanelProfile/Card/";
    auto& field = *Object(card + "InputName").GetComponent<eng::InputField>();
    EXPECT_EQ(field.Text(), "") << "the default name is not offered for editing";
    // Blanks alone count as no name, so the popup stays open and asks for one.
    field.Text("   ");
    Click(card + "ButtonOk");
    EXPECT_TRUE(Shown("Canvas/Popups/PanelProfile"));
    EXPECT_EQ(Text(card + "Message"), "Type a name first");

    // The literal is split because a \x escape takes as many hex digits as follow it: joined up,
    // \x01 and the letter a would become the single character 0x1A. As written, the name holds a
    // control character between "Ad" and "a", and cleaning removes it.
    field.Text("<b>Ad\x01" "a</b>");
    Click(card + "ButtonOk");
    EXPECT_TRUE(Shown("Canvas/Popups/PanelProfile")) << "a cleaned name is shown before it is kept";
    EXPECT_EQ(field.Text(), "<b>Ada</b>");
    // The first OK only puts the cleaned text into the field. The store is untouched until the
    // player has seen it and presses OK again.
    EXPECT_EQ(Prefs().GetString("playerName"), "");
    Click(card + "ButtonOk");
    EXPECT_FALSE(Shown("Canvas/Popups/PanelProfile"));
    EXPECT_EQ(Prefs().GetString("playerName"), "<b>Ada</b>");
    auto* name = Object("Canvas/TopBar/ButtonProfile/TextName").GetComponent<eng::Label>();
    // The tags are part of the name and survive the cleaning, so the label must not interpret
    // them; with rich text on, a player could style the menu through a name.
    EXPECT_FALSE(name->richText) << "names show as plain text";
    EXPECT_EQ(name->text, "<b>Ada</b>");

    auto& profile = *eng::FindObject("Canvas/Popups")->GetComponent<ProfileScript>();
    const eng::Color start = name->color;
    // There are six colours, numbered 0 to 5. The sixth click gives 6 % 6 = 0 and must bring back
    // the colour the label started with.
    for (int i = 1; i <= 6; ++i) {
        profile.OnClickColor();
        EXPECT_EQ(Prefs().GetInt("playerColor"), i % 6);
    }
    EXPECT_EQ(name->color.r, start.r);
    EXPECT_EQ(name->color.b, start.b);

    profile.OnClickAvatar(5);
    EXPECT_EQ(Prefs().GetInt("playerAvatar"), 5);
    EXPECT_EQ(Object("Canvas/TopBar/ButtonProfile/Avatar").GetComponent<eng::Image>()->sprite->path,
              "Sprites/Avatar/5_Head");
}

TEST_F(MenuScene, TheTrackCarouselOpensOnTheStoredTrackAndStepsOneAtATime) {
    struct Case {
        int stored, opens;
    };
    // 7 is a track and opens as stored. 9 and -2 have no track behind them and open on 0, not on
    // the nearest end of the row.
    for (const Case c : {Case{7, 7}, Case{9, 0}, Case{-2, 0}}) {
        SCOPED_TRACE(c.stored);
        ResetGameForTests();
        Prefs().SetString("playerName", "Ada");
        Prefs().SetInt("mapIdx", c.stored);
        Open();
        EXPECT_EQ(Tracks().SelectedPanID(), c.opens);
    }
    // At an end the carousel stays put, but still writes; two presses within one fixed step
    // move one item.
    Prefs().SetInt("mapIdx", 5);
    Tracks().OnButtonPrev_Click();
    Tracks().OnButtonPrev_Click();
    Seconds(0.05);
    EXPECT_EQ(Tracks().SelectedPanID(), 0);
    EXPECT_EQ(GameController::GetMapIdx(), 0);
    Tracks().OnButtonNext_Click();
    // The second press arrives before any frame has run. If both counted, the selection would be
    // 2.
    Tracks().OnButtonNext_Click();
    Frames(2);
    EXPECT_EQ(Tracks().SelectedPanID(), 1);
    Seconds(1.5);
    // The selection changes at once while the row glides after it, so the position is compared
    // after more time, to within one unit.
    EXPECT_NEAR(Tracks().ContentPosition().x, Tracks().PanPosition(1).x, 1.0f) << "the glide settles on the item";
}

TEST_F(MenuScene, DragsStepTheCarouselAndTheVehicleSwipeIsNotStored) {
    Prefs().SetString("playerName", "Ada");
    Open();
    Click(kMaps + "ButtonSelect");
    ASSERT_EQ(Menu().ActivePanel(), 2);
    // A finger moving left steps to the next vehicle; the content follows it while it moves.
    input.InjectPointer(0, {800, 320}, true);
    // A frame after each injected position lets the drag be seen as separate moves; without it the
    // press and the moves could merge.
    Frames(1);
    input.InjectPointer(0, {600, 320}, true);
    Frames(1);
    // The finger has moved 200 to the left, so a row that follows it must be well past -100
    // already, before the release.
    EXPECT_LT(Vehicles().ContentPosition().x, -100.0f) << "the row follows the finger";
    input.InjectPointer(0, {500, 320}, false);
    // The step is decided on release, and the second lets the glide finish.
    Seconds(1.0);
    EXPECT_EQ(Vehicles().SelectedPanID(), 1);
    // The swiped vehicle is current in memory, while the store keeps the chosen one. This differs
    // from the tracks, where a step is stored at once.
    EXPECT_EQ(GameController::VehicleID(), 1);
    EXPECT_EQ(Prefs().GetInt("vehicleID"), 0) << "a swipe does not choose";
    // A drag that ends where it began steps back.
    input.InjectPointer(0, {600, 320}, true);
    Frames(1);
    input.InjectPointer(0, {700, 320}, true);
    Frames(1);
    input.InjectPointer(0, {600, 320}, false);
    Seconds(1.0);
    // The finger goes from 600 to 700 and back, a net distance of 0, and the row still steps from
    // 1 to 0.
    EXPECT_EQ(Vehicles().SelectedPanID(), 0);
}

TEST_F(MenuScene, ADamagedStoreShowsWhatItReadsAndNeverBuysIntoTheRed) {
    Prefs().SetString("playerName", "Ada");
    Prefs().SetString("playerCoin", "lots");    // the wrong type reads as 0
    Prefs().SetInt("part1Level", -40);
    // Adding 1 to this level would overflow, so the cap has to be tested before any sum is made
    // with it.
    Prefs().SetInt("part2Level", INT_MAX);
    Prefs().SetInt("lockedMaps_3", -1);         // any non-zero entry is unlocked
    Prefs().SetFloat("bestTime_0_500", -3.0f);
    Open();
    EXPECT_EQ(Text(kCoins), "0");
    EXPECT_FALSE(Track(3).GetChild(1)->ActiveSelf());
    EXPECT_EQ(Text(kGarage + "ButtonPart1/Level"), "1/20") << "a level below 1 reads as 1";
    // A negative balance has to be refused like one that is too small, and the refusal must not
    // alter it.
    Prefs().SetInt("playerCoin", -1500);
    Step(Tracks(), true);
    Click(kMaps + "ButtonSelect");
    EXPECT_TRUE(Shown("Canvas/Popups/TrackShop/PanelUnlockFailed"));
    EXPECT_EQ(Prefs().GetInt("playerCoin"), -1500);
    Click("Canvas/Popups/TrackShop/PanelUnlockFailed/Card/ButtonOk");
    auto& upgrade = *eng::FindObject("Canvas/Popups")->GetComponent<PartUpgradeScript>();
    upgrade.ButtonPart_Click(2);
    EXPECT_FALSE(upgrade.ButtonUpgrade_Click()) << "at INT_MAX the part is past the cap";
    upgrade.ButtonPart_Click(1);
    // Part 1 reads as level 1, far below the cap, so here the balance is what refuses.
    EXPECT_FALSE(upgrade.ButtonUpgrade_Click());
    EXPECT_EQ(Prefs().GetInt("playerCoin"), -1500);
    Click("Canvas/Popups/PanelPartUpgrade/Card/ButtonClose");
    // A confirmation left open while the balance dropped does not take it below zero.
    Prefs().SetInt("playerCoin", 1000);
    Menu().SetActivePanel(1);
    Frames(2);
    Click(kMaps + "ButtonSelect");
    ASSERT_TRUE(Shown("Canvas/Popups/TrackShop/PanelUnlock"));
    // Changed while the question is open, so the balance has to be checked again on Buy. Trusting
    // the check made on opening would give 10 - 1000 = -990.
    Prefs().SetInt("playerCoin", 10);
    Click("Canvas/Popups/TrackShop/PanelUnlock/Card/ButtonBuy");
    EXPECT_EQ(Prefs().GetInt("playerCoin"), 10);
    EXPECT_EQ(Prefs().GetInt("lockedMaps_1"), 0);
}

// Two visits to the menu: in the first the video is broken off, in the second it is watched to the
// end. Each visit gets its own try at the offer.
TEST_F(MenuScene, TheRewardedOfferPaysOnceAndOnlyForAWatchedVideo) {
    Prefs().SetString("playerName", "Ada");
    Prefs().SetInt("playerCoin", INT_MAX - 10);
    Open();
    ToMainPanel();
    Seconds(1.0);  // the video loads
    // Closed early: nothing.
    Click(kMain + "ButtonWatch");
    // Makes sure a video is really on the screen, or the back press below would act on the menu
    // instead.
    ASSERT_EQ(ads.Covering(), eng::ads::DemoAdNetwork::Cover::Rewarded);
    // Back at once, before the video has run its length, counts as not watched.
    input.InjectBack();
    Frames(3);
    EXPECT_EQ(Prefs().GetInt("playerCoin"), INT_MAX - 10);
    EXPECT_FALSE(Shown(kMain + "ButtonWatch")) << "one try per visit";
    EXPECT_FALSE(Shown("Canvas/Popups/PanelRewardedComplete"));

    // The next visit watches to the end; the reward saturates at the top of the range.
    Prefs().SetInt("playerCoin", 100);
    // Opening the menu again starts the new visit, and with it ButtonWatch is offered again.
    Open();
    ToMainPanel();
    Seconds(1.0);
    Click(kMain + "ButtonWatch");
    // Long enough for the video to reach its end; the back press after it closes a finished one.
    Seconds(3.0);
    input.InjectBack();
    Frames(3);
    // The reward is 1,000: 100 + 1000 = 1100.
    EXPECT_EQ(Prefs().GetInt("playerCoin"), 1100);
    EXPECT_TRUE(Shown("Canvas/Popups/PanelRewardedComplete"));
    Seconds(2.0);
    EXPECT_EQ(Prefs().GetInt("playerCoin"), 1100) << "paid once however long the menu stays";
    EXPECT_EQ(Text(kCoins), "1,100");
}

TEST_F(MenuScene, NoVideoShowsTheNoticeAndLeavesTheScreenUsable) {
    // Set before Open(), so no video has been loaded by the time the button is pressed.
    ads.NoFill(true);
    Prefs().SetString("playerName", "Ada");
    Open();
    ToMainPanel();
    Seconds(1.0);
    Click(kMain + "ButtonWatch");
    EXPECT_TRUE(Shown("Canvas/Popups/PanelRewardedNA"));
    Click("Canvas/Popups/PanelRewardedNA/Card/ButtonOk");
    EXPECT_FALSE(Shown("Canvas/Popups/PanelRewardedNA"));
    // A click that gets through to the race card shows that no popup is left lying over it: the
    // count wraps from 5 to 0.
    Click(kContent + "ButtonEnemies");
    EXPECT_EQ(GameController::TotalEnemies(), 0);
}

TEST_F(MenuScene, TheDeveloperCodeIsASettingAndAnEmptyOneTurnsItOff) {
    std::vector<std::string> opened;
    // Records the addresses instead of opening them. The function refers to a local vector, so it
    // has to be removed before the test ends, which the last line does.
    eng::Platform::SetUrlOpener([&](std::string_view url) {
        opened.emplace_back(url);
        return true;
    });
    Prefs().SetString("playerName", "kelp27");
    Prefs().SetInt("playerCoin", 10);
    Open();
    const std::string links = "Canvas/Popups/PanelSettings/Card/";
    Click("Canvas/TopBar/ButtonSettings");
    Click(links + "ButtonPolicy");
    Click(links + "ButtonPolicy");
    // The two presses together add 100,000 to the 10 coins, and neither goes on to open a link.
    EXPECT_EQ(Prefs().GetInt("playerCoin"), 100010);
    EXPECT_TRUE(opened.empty());

    eng::Config::Set("links.developerCode", "");
    // The same two controls now behave as ordinary links: the balance stays, and one address is
    // recorded for each press.
    Click(links + "ButtonPolicy");
    Click(links + "ButtonWebsite");
    EXPECT_EQ(Prefs().GetInt("playerCoin"), 100010);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0], "https://example.com/crestrun/privacy");

    eng::Config::Set("links.developerCode", "kelp27");
    Click(links + "ButtonWebsite");
    // HasKey() tells a wiped entry from a stored 0, which GetInt() can't do.
    EXPECT_FALSE(Prefs().HasKey("playerCoin")) << "the website control wipes the store";
    eng::Platform::SetUrlOpener({});
}

TEST_F(MenuScene, SettingsApplyOnSaveAndTheMusicFollowsTheSwitchAtOnce) {
    Prefs().SetString("playerName", "Ada");
    Open();
    Click("Canvas/TopBar/ButtonSettings");
    const std::string card = "Canvas/Popups/PanelSettings/Card/";
    // Flipping the switch changes what is heard at once, but the setting itself changes on Save.
    // The two are checked apart here because back has to undo the first without the second.
    Click(card + "ToggleMusic");
    EXPECT_TRUE(GameController::IsEnableMusic()) << "not yet saved";
    Click(card + "ButtonSave");
    EXPECT_FALSE(GameController::IsEnableMusic());
    EXPECT_FALSE(Shown("Canvas/Popups/PanelSettings"));
    // Opened again, each switch shows the face of the setting in force, knob and word included.
    Click("Canvas/TopBar/ButtonSettings");
    // The word of the on face is a child of the checkmark and is shown with it, so its absence
    // means the switch stands at off.
    EXPECT_FALSE(Shown(card + "ToggleMusic/Background/Checkmark/Word"));
    EXPECT_TRUE(Shown(card + "ToggleSound/Background/Checkmark/Word"));
    EXPECT_EQ(Text(card + "ToggleMusic/Background/Off/Word"), "OFF");
    Click(card + "ToggleMusic");
    Click(card + "ButtonSave");
    ASSERT_TRUE(GameController::IsEnableMusic());

    // Flipped and left by back without saving: the flip is taken back, so the switch and the
    // music agree when the panel opens again, and one flip turns the music off.
    Click("Canvas/TopBar/ButtonSettings");
    Click(card + "ToggleMusic");
    input.InjectBack();
    Frames(2);
    ASSERT_FALSE(Shown("Canvas/Popups/PanelSettings"));
    // The instance is tested first, so that a missing music object reads as silence and not as a
    // crash.
    const auto musicPlays = [] { return GameMusic::Instance() && GameMusic::Instance()->Source()->IsPlaying(); };
    EXPECT_TRUE(musicPlays()) << "the setting still says on";
    Click("Canvas/TopBar/ButtonSettings");
    EXPECT_TRUE(Shown(card + "ToggleMusic/Background/Checkmark/Word"));
    // One flip must be enough to silence the music. Had the abandoned flip stuck to the switch,
    // this press would have turned it on instead. Nothing is saved before the check.
    Click(card + "ToggleMusic");
    EXPECT_FALSE(musicPlays());
}

}  // namespace

namespace {

// Where each arrow leads, as a player expects it, on every screen at every shape: the nearest
// control in that direction, the same panel first; the top bar by Up from a card, and Down
// straight back to that card.
TEST_F(MenuScene, EachArrowLeadsWhereAPlayerExpectsAtEveryScreenShape) {
    struct Restore {
        ~Restore() { eng::Screen::SetSize(1280, 720); }
    } restore;
    using D = eng::MoveDirection;
    // Inside this test the name hides the fixture's Step(), so a carousel can't be moved by that
    // call here.
    struct Step {
        const char* screen;
        const char* from;
        D arrow;
        const char* to;  // the same as from: the focus stays
    };
    const std::string bar = "Canvas/TopBar/", settings = "Canvas/Popups/PanelSettings/Card/",
                      profile = "Canvas/Popups/PanelProfile/Card/";
    // Rows for one screen stand together because the loop below reopens a screen whenever the name
    // changes. A row out of place still works and costs one more opening, as with the tracks after
    // the garage.
    const Step table[] = {
        {"tracks", "ButtonProfile", D::Right, "ButtonSettings"},  // not back into the carousel
        {"tracks", "card", D::Up, "ButtonProfile"},
        {"tracks", "card", D::Down, "ButtonSelect"},
        {"garage", "card", D::Up, "ButtonProfile"},
        {"garage", "ButtonPart1", D::Left, "ButtonPart1"},
        {"garage", "ButtonPart1", D::Right, "ButtonPart2"},
        {"garage", "ButtonPart1", D::Down, "ButtonPart1"},
        {"garage", "ButtonPart4", D::Up, "card"},
        {"garage", "ButtonPart4", D::Right, "ButtonSelect"},
        {"garage", "ButtonSelect", D::Left, "ButtonPart4"},
        {"garage", "ButtonSelect", D::Up, "ButtonSettings"},  // right above it
        {"tracks", "ButtonSelect", D::Up, "ButtonSettings"},
        {"tracks", "ButtonSettings", D::Down, "ButtonSelect"},
        {"main", "ButtonBack", D::Down, "ButtonMap"},
        {"main", "ButtonSettings", D::Down, "ButtonDistance"},
        {"main", "ButtonSettings", D::Right, "ButtonSettings"},
        {"main", "ButtonMap", D::Up, "ButtonProfile"},
        {"main", "ButtonMap", D::Right, "ButtonVehicle"},
        {"main", "ButtonMap", D::Down, "ButtonWatch"},
        {"main", "ButtonVehicle", D::Up, "ButtonProfile"},
        {"main", "ButtonVehicle", D::Right, "ButtonEnemies"},
        {"main", "ButtonVehicle", D::Down, "ButtonStart"},
        {"main", "ButtonDistance", D::Up, "ButtonSettings"},
        {"main", "ButtonDistance", D::Down, "ButtonEnemies"},
        {"main", "ButtonDistance", D::Right, "ButtonDistance"},
        {"main", "ButtonEnemies", D::Left, "ButtonVehicle"},
        {"main", "ButtonLevel", D::Down, "ButtonStart"},
        {"main", "ButtonWatch", D::Right, "ButtonStart"},
        {"main", "ButtonWatch", D::Down, "ButtonWatch"},
        {"main", "ButtonStart", D::Up, "ButtonLevel"},
        {"main", "ButtonStart", D::Right, "ButtonStart"},
        {"settings", "ToggleSound", D::Right, "ToggleMusic"},  // not the Social link below
        {"settings", "ToggleSound", D::Left, "ToggleSound"},
        {"settings", "ToggleSound", D::Down, "ButtonSocial"},
        {"settings", "ToggleMusic", D::Left, "ToggleSound"},
        {"settings", "ToggleMusic", D::Down, "ButtonPolicy"},
        {"settings", "ButtonStore", D::Up, "ToggleSound"},
        {"settings", "ButtonStore", D::Right, "ButtonSocial"},
        {"settings", "ButtonWebsite", D::Up, "ToggleMusic"},
        {"settings", "ButtonPolicy", D::Right, "ButtonPolicy"},
        {"settings", "ButtonSocial", D::Down, "ButtonSave"},
        {"settings", "ButtonSave", D::Up, "ButtonSocial"},
        {"settings", "ButtonSave", D::Left, "ButtonSave"},
        {"profile", "InputName", D::Right, "ButtonColor"},
        {"profile", "InputName", D::Up, "InputName"},
        {"profile", "ButtonColor", D::Down, "Avatar8"},
        {"profile", "Avatars/Avatar1", D::Right, "Avatars/Avatar2"},
        {"profile", "Avatars/Avatar3", D::Up, "InputName"},
        {"profile", "Avatars/Avatar5", D::Down, "ButtonOk"},
        {"profile", "ButtonOk", D::Up, "Avatars/Avatar5"},
        {"profile", "ButtonOk", D::Down, "ButtonOk"},
    };
    // A control by the table's short name: the centred carousel card, a top-bar control, or a
    // path under the screen's own root.
    auto control = [&](const std::string& screen, const std::string& name) -> eng::Selectable* {
        eng::GameObject* o = nullptr;
        if (name == "card") {
            SnapCarousel& c = screen == "tracks" ? Tracks() : Vehicles();
            // The card is looked up at the time of the call, as the centred item depends on where
            // the row stands.
            o = c.SelectedItem()->GetChild(0);
        } else if (name.rfind("Button", 0) == 0 && eng::FindObject(bar + name) && screen != "settings" &&
                   screen != "profile") {
            // A button the top bar has is taken from there first, so the panels can name
            // ButtonProfile or ButtonSettings without a path. The two popups are left out, since
            // their own buttons are the ones meant while they are open.
            o = eng::FindObject(bar + name);
        } else {
            const std::string root = screen == "tracks"   ? kMaps
                                     : screen == "garage" ? kGarage
                                     : screen == "main"   ? kMain
                                     : screen == "settings" ? settings
                                                            : profile;
            o = eng::FindObject(root + name);
            // The race card and the cyclers lie one level deeper than ButtonStart and ButtonWatch,
            // so the main panel has a second root to try.
            if (!o && screen == "main") o = eng::FindObject(kContent + name);
            // Lets a row say plain Avatar8, as the one for ButtonColor does; rows that spell out
            // Avatars/ are found by the first lookup.
            if (!o && screen == "profile") o = eng::FindObject(profile + "Avatars/" + name);
        }
        EXPECT_NE(o, nullptr) << screen << " " << name;
        // The failure is already reported above, and the null makes the loop skip this row instead
        // of stopping the whole table.
        return o ? o->GetComponent<eng::Selectable>() : nullptr;
    };
    // Panels are switched directly, while the popups are opened by their button over whichever
    // panel is in front.
    auto open = [&](const std::string& screen) {
        if (screen == "tracks") Menu().SetActivePanel(1);
        if (screen == "garage") Menu().SetActivePanel(2);
        if (screen == "main") Menu().SetActivePanel(0);
        if (screen == "settings") Click(bar + "ButtonSettings");
        if (screen == "profile") Click(bar + "ButtonProfile");
        Frames(3);
        ui.UpdateLayout();
        if (!focus.IsRingShown()) focus.Move(D::Up);  // the first key only shows the ring
    };
    auto close = [&](const std::string& screen) {
        // Only popups need closing; a panel gives way when the next one is set. An empty name, as
        // at the start of each shape, does nothing.
        if (screen == "settings" || screen == "profile") {
            input.InjectBack();
            Frames(2);
        }
    };
    // Indexed by the value of the direction, so the order here has to match the order of
    // eng::MoveDirection.
    const char* arrowName[] = {"Left", "Right", "Up", "Down"};
    for (const eng::Vec2 size : {eng::Vec2{1280, 720}, eng::Vec2{1560, 720}, eng::Vec2{1024, 768}}) {
        const std::string shape = std::to_string(static_cast<int>(size.x)) + "x" + std::to_string(static_cast<int>(size.y));
        ResetGameForTests();
        Prefs().SetString("playerName", "Ada");
        eng::Screen::SetSize(static_cast<int>(size.x), static_cast<int>(size.y));
        Open();
        // Starts empty for each shape, so the first row opens its screen in the newly built menu.
        std::string shown;
        for (const Step& step : table) {
            if (shown != step.screen) {
                close(shown);
                shown = step.screen;
                open(shown);
            }
            eng::Selectable* from = control(step.screen, step.from);
            // Looked up after the screen has been opened, never before the loop, because objects
            // from the previous shape's menu would no longer be valid.
            eng::Selectable* to = control(step.screen, step.to);
            if (!from || !to) continue;
            // Each row sets its own starting point, so a wrong move in one row doesn't spread to
            // the next.
            focus.SetFocus(from);
            focus.Move(step.arrow);
            EXPECT_EQ(focus.Focused(), to) << shape << " " << step.screen << ": " << step.from << " "
                                           << arrowName[static_cast<int>(step.arrow)] << " should lead to " << step.to
                                           << ", not " << (focus.Focused() ? focus.Focused()->gameObject().Name() : "none");
        }
        // The table ends on the profile popup, which would otherwise cover the tracks opened next.
        close(shown);
        // Up from a card into the top bar and Down again: back on that card, not the control
        // under the chip.
        open("tracks");
        focus.SetFocus(control("tracks", "card"));
        // The two moves must follow each other without a SetFocus() between them. The table has
        // Down from ButtonSettings leading to ButtonSelect; here the way back depends on having
        // come up from the card.
        focus.Move(D::Up);
        focus.Move(D::Down);
        EXPECT_EQ(focus.Focused(), control("tracks", "card")) << shape;
    }
}

}  // namespace
