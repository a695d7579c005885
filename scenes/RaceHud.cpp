/*
 * Builds the race's on-screen layer from code and hands its parts to the components that drive
 * them. BuildRaceHud creates the canvas and its UIController, then runs one builder per area; each
 * creates elements, positions them, attaches the components that belong to them and stores
 * pointers in the RaceHud it returns. Input flows from a button's listener through an eng::Ref to
 * the component that acts, and for some controls through RaceInputs::Pass first. Output flows the
 * other way: components write to the labels, needles and panels they were given here. The order of
 * the builders matters, because the full-screen panels must lie over the rest and the fuel gauge
 * can learn of the out-of-fuel panel only once that exists.
 */
#include "scenes/RaceHud.h"

#include <cmath>
#include <string>

#include "ads/RewardedController.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/ui/FocusScope.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/UiFactory.h"
#include "menus/OptionScript.h"
#include "race/FinishController.h"
#include "race/FuelService.h"
#include "race/GameManagerOffline.h"
#include "race/MyCoinController.h"
#include "race/RaceReplays.h"
#include "race/Speedometer.h"
#include "race/UIController.h"
#include "scenes/MenuKit.h"
#include "scenes/RacePrefabs.h"
#include "scenes/RaceReplayScreens.h"
#include "scenes/RewardOffer.h"
#include "scenes/SceneCommon.h"
#include "state/GameController.h"
#include "state/RaceInputs.h"
#include "vehicle/FuelBackup.h"
#include "vehicle/Fuelmeter.h"
#include "vehicle/TurboSpeed.h"

namespace {

using eng::Color;
using eng::GameObject;
using eng::HAlign;
using eng::Vec2;

constexpr Color kInk = Color::Hex(0x1d1830);
// The same dark tone as kInk, let through at 62 percent so the road stays visible behind the
// readouts.
constexpr Color kPill = Color::Hex(0x1d1830, 0.62f);
constexpr Color kGold = Color::Hex(0xffd23f);
// Inset from the left and right screen edges, shared by the coins, rank button, pause button and
// rank panel so that they line up.
constexpr float kMargin = 40.0f;

eng::RectTransform& Rt(GameObject& o) { return eng::RectTransform::Of(o); }

// The anchor is a point of the parent as fractions (0,0 bottom left, 1,1 top right), and position
// is the offset of the element's own pivot from it, y up. So {0, 1} with {40, -36} and pivot {0,
// 1} puts the top left corner 40 in from the left and 36 down from the top.
void Place(GameObject& o, Vec2 anchor, Vec2 position, Vec2 size, Vec2 pivot) {
    Rt(o).Place(anchor, position, size, pivot);
}

// White bold text with a dark rim: reads over sky, snow and cave alike.
eng::Label& Text(GameObject& parent, const char* name, std::string text, float size, HAlign align = HAlign::Center,
                 Color color = Color::White()) {
    eng::Label& label = eng::CreateLabel(parent, name, std::move(text), size, color);
    label.bold = true;
    label.alignment = align;
    // The 60 unit threshold splits headline texts from the rest: the countdown (96) and the finish
    // banner (110) get the heavy rim and deep shadow, while the panel titles (50 and 56) keep the
    // thin one.
    label.outlineWidth = size >= 60.0f ? 5.0f : 2.5f;
    label.outlineColor = kInk;
    label.shadowOffset = {0.0f, size >= 60.0f ? -5.0f : -2.0f};
    return label;
}

eng::Image& Picture(GameObject& parent, const char* name, const char* path) {
    eng::Image& image = eng::CreateImage(parent, name, eng::Sprites::Load(path));
    // Pictures are decoration and must not take the pointer, or a needle or icon lying over a
    // control would swallow its touches.
    image.raycastTarget = false;
    return image;
}

// A radius of half the height gives round ends: the default 32 suits the 64 high bars, and callers
// with other heights pass their own, such as 19 for the 38 unit badge, which makes it a circle.
eng::Image& Pill(GameObject& parent, const char* name, Color color = kPill, float radius = 32.0f) {
    GameObject& o = eng::CreateElement(parent, name);
    eng::Image& image = o.AddComponent<eng::Image>(color, radius);
    image.raycastTarget = false;
    return image;
}

// A control whose touch area is larger than its picture (a thumb is not precise): the button sits
// on an invisible area, the picture is a child it tints when pressed.
eng::Button& TouchControl(GameObject& parent, const char* name, const char* picturePath, eng::Image** picture) {
    // The button is returned and the picture goes out through the last parameter, because the two
    // are sized separately by the caller: the area for the thumb, the picture for the eye. The
    // area's image does not come from Picture(), which would switch its raycast target off and
    // leave the button with nothing to touch.
    GameObject& area = eng::CreateElement(parent, name);
    area.AddComponent<eng::Image>(Color::Clear());
    auto& button = area.AddComponent<eng::Button>();
    eng::Image& image = Picture(area, "Picture", picturePath);
    // Points the button's tint at the child, since tinting the clear area would show nothing.
    button.targetGraphic = &image;
    button.colors.pressed = {0.82f, 0.82f, 0.82f, 1.0f};
    *picture = &image;
    return button;
}

// Shows a count badge only while it has a count: the controls empty it at their last use, and
// an empty red dot reads as a notice.
class BadgeFollowsCount : public eng::Component {
public:
    // The label inside the badge; the badge itself is found as this label's parent, so the label
    // must stay a direct child of it.
    eng::Ref<eng::Label> count;

protected:
    // Runs late in the frame, so a count changed during the update is followed in the same frame.
    void OnLateUpdate() override {
        eng::Label* label = count.Get();
        GameObject* badge = label ? label->gameObject().Parent() : nullptr;
        // Acts only when the state and the text disagree: shown with an empty text hides it,
        // hidden with a text shows it. In the other two cases SetActive is not called, so a steady
        // badge costs no activation work.
        if (badge && badge->ActiveSelf() == label->text.empty()) badge->SetActive(!label->text.empty());
    }
};

// The rank panel that opens by itself mid-race stands over the road ahead, so while the player
// races it is a compact corner card; from the player's finish on it shows at full size.
class RankPanelSize : public eng::Component {
public:
    static constexpr float kRacingScale = 0.72f;

protected:
    // Fitting on enable gives the panel its right size on the first frame it is shown; the late
    // update then catches the player's finish while it is already open.
    void OnEnable() override { Fit(); }
    void OnLateUpdate() override { Fit(); }

private:
    void Fit() {
        const float s = GameController::IsPlayerFinished() ? 1.0f : kRacingScale;
        // The exact comparison works because the scale is only ever compared with the two
        // constants written here, and it avoids touching the transform on frames where nothing
        // changed.
        if (gameObject().LocalScale().x != s) gameObject().LocalScale({s, s});
    }
};

// A small round count badge in a control's top right corner.
eng::Label& CountBadge(GameObject& control) {
    // The badge sticks out 4 units past the control's top right corner. Its text starts empty, so
    // it stays hidden until the control writes a count.
    eng::Image& badge = Pill(control, "Badge", Color::Hex(0xff3d5a), 19.0f);
    Place(badge.gameObject(), {1.0f, 1.0f}, {4.0f, 4.0f}, {38.0f, 38.0f}, {1.0f, 1.0f});
    eng::Label& count = Text(badge.gameObject(), "Text Count", "", 24.0f);
    Rt(count.gameObject()).Stretch();
    // The follower sits on the control and not on the badge: a component on the badge would stop
    // updating once it had hidden it, and could never show it again.
    control.AddComponent<BadgeFollowsCount>().count = &count;
    return count;
}

// Turns its UI element slowly: the sunburst behind the medal.
class Spin : public eng::Component {
public:
    // At 24 degrees a second a full turn takes 15 seconds.
    float degreesPerSec = 24.0f;

protected:
    void OnUpdate() override {
        // The result panel shows over a paused or finished race, so this runs on unscaled time.
        const double t = eng::Time::UnscaledNow();
        // The remainder is taken in double before the cast to float, so the turn stays smooth
        // however long the program has run. At t = 100 s the product is 2400, which leaves 240
        // degrees.
        gameObject().LocalRotation(static_cast<float>(std::fmod(t * degreesPerSec, 360.0)));
    }
};

// --- The top bar --------------------------------------------------------------------------

void BuildTopBar(GameObject& canvas, UIController& ui, GameManagerOffline* manager, RaceHud& hud) {
    eng::Image& coins = Pill(canvas, "Coins");
    Place(coins.gameObject(), {0.0f, 1.0f}, {kMargin, -36.0f}, {236.0f, 64.0f}, {0.0f, 1.0f});
    eng::Image& coinIcon = Picture(coins.gameObject(), "Icon", "Sprites/UI/Coin");
    Place(coinIcon.gameObject(), {0.0f, 0.5f}, {6.0f, 0.0f}, {54.0f, 54.0f}, {0.0f, 0.5f});
    eng::Label& coinText = Text(coins.gameObject(), "Text Coin", "0", 34.0f, HAlign::Left);
    // The icon ends at 6 + 54 = 60, so a left inset of 70 leaves 10 units before the digits.
    Rt(coinText.gameObject()).Stretch(70.0f, 0.0f, 14.0f, 0.0f);
    ui.textCoin = &coinText;

    // A podium, not a medal: a medal here reads as the player's place.
    eng::Button& rank = scenes::CreateIconButton(canvas, "ButtonRank", "IconStandings");
    if (GameObject* icon = rank.gameObject().Find("Icon")) Rt(*icon).Stretch(12.0f, 12.0f, 12.0f, 14.0f);
    Place(rank.gameObject(), {0.0f, 1.0f}, {kMargin, -112.0f}, {76.0f, 76.0f}, {0.0f, 1.0f});
    // The manager may be null, and it may be gone by the time of a click. The listener therefore
    // holds a Ref and looks it up each time; without a manager the button does nothing.
    eng::Ref<GameManagerOffline> managerRef(manager);
    rank.onClick.AddListener([managerRef] {
        if (GameManagerOffline* m = managerRef.Get()) m->OnClickRankPanel();
    });
    hud.rankToggle = &rank;

    eng::Image& clock = Pill(canvas, "Clock");
    // Wide enough for three-digit seconds ("130:30") clear of the stopwatch.
    Place(clock.gameObject(), {0.5f, 1.0f}, {0.0f, -36.0f}, {252.0f, 64.0f}, {0.5f, 1.0f});
    eng::Image& clockIcon = Picture(clock.gameObject(), "Icon", "Sprites/HUD/Clock");
    Place(clockIcon.gameObject(), {0.0f, 0.5f}, {6.0f, 2.0f}, {54.0f, 54.0f}, {0.0f, 0.5f});
    eng::Label& timeText = Text(clock.gameObject(), "Text Time", "00:00", 38.0f);
    Rt(timeText.gameObject()).Stretch(66.0f, 0.0f, 12.0f, 0.0f);
    ui.textTime = &timeText;

    // The distance bar: the car marker slides from the start to the chequered end.
    GameObject& bar = eng::CreateElement(canvas, "SliderDistance");
    Place(bar, {0.5f, 1.0f}, {0.0f, -114.0f}, {520.0f, 34.0f}, {0.5f, 1.0f});
    auto& slider = bar.AddComponent<eng::Slider>();
    // The slider is display only, and switching off its interaction puts it in the disabled state.
    // White as the disabled colour keeps the bar's picture, its target graphic, from being tinted.
    slider.colors.disabled = Color::White();
    slider.Interactable(false);
    eng::Image& back = Picture(bar, "Background", "Sprites/HUD/ProgressBar");
    Rt(back.gameObject()).Stretch();
    GameObject& fillArea = eng::CreateElement(bar, "Fill Area");
    // Insets of 8 on the left and 30 on the right leave 520 - 38 = 482 units of travel. The handle
    // area below uses the same side insets, so the marker and the end of the fill move together;
    // change both, and the mark positions further down, as one.
    Rt(fillArea).Stretch(8.0f, 9.0f, 30.0f, 9.0f);
    eng::Image& fill = Pill(fillArea, "Fill", Color::Hex(0x6ad04a), 8.0f);
    // With no size of its own beyond its anchors, the fill covers exactly the span they give it.
    Rt(fill.gameObject()).sizeDelta = {0.0f, 0.0f};
    slider.fillRect = &Rt(fill.gameObject());
    GameObject& handleArea = eng::CreateElement(bar, "Handle Slide Area");
    Rt(handleArea).Stretch(8.0f, 0.0f, 30.0f, 0.0f);
    eng::Image& car = Picture(handleArea, "Handle", "Sprites/HUD/ProgressCar");
    eng::RectTransform& carRect = Rt(car.gameObject());
    // The slider stretches the handle across the bar's height; the marker stands above it.
    carRect.pivot = {0.5f, 0.5f};
    // The height is added to the stretch across the 34 unit bar: 34 + 14 = 48, which makes the
    // marker 48 by 48. The offset of 10 then lifts it above the bar's middle.
    carRect.sizeDelta = {48.0f, 14.0f};
    carRect.anchoredPosition = {0.0f, 10.0f};
    slider.handleRect = &carRect;
    slider.fillArea = &Rt(handleArea);
    slider.targetGraphic = &back;
    // Sets the start position without running change listeners.
    slider.SetValueWithoutNotify(0.0f);
    ui.sliderDistance = &slider;
    // The two scale marks: half way and the finish.
    auto mark = [&](const char* name, float at) -> eng::Label& {
        // The parameter is a fraction of the bar's whole width, used as the anchor for both the
        // tick and its label. Both hang from the bar's lower edge, the tick reaching 10 below it
        // and the label starting there.
        eng::Image& tick = Pill(bar, "Tick", Color::White(), 2.0f);
        Place(tick.gameObject(), {at, 0.0f}, {0.0f, 2.0f}, {4.0f, 12.0f}, {0.5f, 1.0f});
        eng::Label& label = Text(bar, name, "", 24.0f);
        Place(label.gameObject(), {at, 0.0f}, {0.0f, -10.0f}, {120.0f, 32.0f}, {0.5f, 1.0f});
        return label;
    };
    // The fill area ends 30 units short of the bar's end, where the chequered flag is drawn.
    ui.textDistanceHalf = &mark("Text Distance Half", (8.0f + (520.0f - 38.0f) * 0.5f) / 520.0f);
    // The marks are measured along the 482 units of travel, not the bar's full width. Half way is
    // (8 + 241) / 520, about 0.479, and the finish is 490 / 520, about 0.942, so the marker's
    // centre stands over a mark when the slider reaches that value. Both labels start empty and
    // are filled through the UIController.
    ui.textDistanceFull = &mark("Text Distance Full", (520.0f - 30.0f) / 520.0f);

    // The gap to the ghost: under the scale marks, shown for a moment at each mark.
    eng::Image& gap = Pill(canvas, "PanelGhostGap", kPill, 24.0f);
    // The bar ends 148 below the top and the mark labels reach 42 further, to 190, so a start at
    // 196 just clears them.
    Place(gap.gameObject(), {0.5f, 1.0f}, {0.0f, -196.0f}, {196.0f, 48.0f}, {0.5f, 1.0f});
    eng::Label& gapText = Text(gap.gameObject(), "Text Gap", "", 34.0f);
    Rt(gapText.gameObject()).Stretch();
    // Built hidden; the panel and its label go out through the RaceHud for whoever shows the gap.
    gap.gameObject().SetActive(false);
    hud.ghostGapPanel = &gap.gameObject();
    hud.ghostGap = &gapText;

    eng::Button& pause = eng::CreateButton(canvas, "ButtonOption", eng::Sprites::Load("Sprites/HUD/Pause"));
    Place(pause.gameObject(), {1.0f, 1.0f}, {-kMargin, -36.0f}, {76.0f, 76.0f}, {1.0f, 1.0f});
    eng::Ref<UIController> uiRef(&ui);
    pause.onClick.AddListener([uiRef] {
        if (UIController* u = uiRef.Get()) u->Button_Option_Click();
    });
    hud.pause = &pause;

    // The fuel gauge and, under it, the low-fuel warning the gauge blinks (clear of the distance
    // bar's chequered end and above the rank panel).
    eng::Image& gauge = Picture(canvas, "FuelGauge", "Sprites/HUD/FuelGauge");
    // The pause button covers 40 to 116 from the right edge, so the gauge's right side at 132
    // leaves 16 units between them.
    Place(gauge.gameObject(), {1.0f, 1.0f}, {-132.0f, -24.0f}, {132.0f, 132.0f}, {1.0f, 1.0f});
    eng::Image& fuelNeedle = Picture(gauge.gameObject(), "Needle", "Sprites/HUD/Needle");
    Rt(fuelNeedle.gameObject()).Stretch(4.0f, 4.0f, 4.0f, 4.0f);
    eng::Image& low = Pill(canvas, "PanelFuelLow", Color::Hex(0xc4162a, 0.9f), 17.0f);
    // The x offset is the gauge's right inset plus half its width, which centres the warning under
    // it. It spans 158 to 192 below the top, between the gauge's end at 156 and the rank panel's
    // start at 194.
    Place(low.gameObject(), {1.0f, 1.0f}, {-132.0f - 66.0f, -158.0f}, {168.0f, 34.0f}, {0.5f, 1.0f});
    eng::Image& lowIcon = Picture(low.gameObject(), "Icon", "Sprites/HUD/FuelLow");
    Place(lowIcon.gameObject(), {0.0f, 0.5f}, {2.0f, 0.0f}, {32.0f, 32.0f}, {0.0f, 0.5f});
    eng::Label& lowText = Text(low.gameObject(), "Text", "LOW FUEL", 22.0f, HAlign::Center, Color::Hex(0xffe14d));
    Rt(lowText.gameObject()).Stretch(34.0f, 0.0f, 6.0f, 0.0f);
    low.gameObject().SetActive(false);
    hud.fuelLowPanel = &low.gameObject();

    // Only the low-fuel panel can be given here. The meter's out-of-fuel panel is built later, and
    // BuildRaceHud connects it at the end.
    auto& meter = gauge.gameObject().AddComponent<Fuelmeter>();
    meter.imageArrow = &fuelNeedle;
    meter.panelFuelLow = &low.gameObject();
}

// --- The controls along the bottom ----------------------------------------------------------

void BuildControls(GameObject& canvas, UIController& ui, RaceHud& hud) {
    eng::Ref<UIController> uiRef(&ui);
    // One pointer serves both pedals and the second TouchControl call overwrites it, so the
    // brake's picture must be placed and handed to the UIController before the gas pedal is
    // created.
    eng::Image* pedal = nullptr;

    eng::Button& brake = TouchControl(canvas, "ButtonBrake", "Sprites/HUD/PedalBrake", &pedal);
    // The touch area is 220 by 244 around a picture of 170 by 201: 25 units spare on each side, 24
    // below and 19 above.
    Place(brake.gameObject(), {0.0f, 0.0f}, {24.0f, 16.0f}, {220.0f, 244.0f}, {0.0f, 0.0f});
    Place(pedal->gameObject(), {0.5f, 0.0f}, {0.0f, 24.0f}, {170.0f, 201.0f}, {0.5f, 0.0f});
    ui.transformBrake = &Rt(pedal->gameObject());
    // A pedal needs the press and the release as separate events, because it acts for as long as
    // it is held; onClick would report only the finished tap. The handlers are the same ones the
    // driving aid calls in RaceAutodrive::Press.
    brake.onPress.AddListener([uiRef] {
        if (UIController* u = uiRef.Get()) u->Button_Brake_KeyDown();
    });
    brake.onRelease.AddListener([uiRef] {
        if (UIController* u = uiRef.Get()) u->Button_Brake_KeyUp();
    });
    hud.brake = &brake;

    eng::Button& gas = TouchControl(canvas, "ButtonGas", "Sprites/HUD/PedalGas", &pedal);
    Place(gas.gameObject(), {1.0f, 0.0f}, {-24.0f, 16.0f}, {220.0f, 244.0f}, {1.0f, 0.0f});
    Place(pedal->gameObject(), {0.5f, 0.0f}, {0.0f, 24.0f}, {170.0f, 201.0f}, {0.5f, 0.0f});
    ui.transformGas = &Rt(pedal->gameObject());
    gas.onPress.AddListener([uiRef] {
        if (UIController* u = uiRef.Get()) u->Button_Gas_KeyDown();
    });
    gas.onRelease.AddListener([uiRef] {
        if (UIController* u = uiRef.Get()) u->Button_Gas_KeyUp();
    });
    hud.gas = &gas;

    eng::Image& dial = Picture(canvas, "Speedometer", "Sprites/HUD/Speedometer");
    Place(dial.gameObject(), {0.5f, 0.0f}, {0.0f, 24.0f}, {196.0f, 196.0f}, {0.5f, 0.0f});
    eng::Image& needle = Picture(dial.gameObject(), "Needle", "Sprites/HUD/Needle");
    Rt(needle.gameObject()).Stretch();
    auto& speedometer = dial.gameObject().AddComponent<Speedometer>();
    speedometer.imageArrow = &needle.gameObject();
    ui.speedometer = &dial.gameObject();

    eng::Image* picture = nullptr;
    eng::Button& turbo = TouchControl(canvas, "ButtonTurbo", "Sprites/HUD/Turbo", &picture);
    // The gas pedal's touch area ends 24 + 220 = 244 from the right, so 258 leaves 14 units
    // between the two areas. The turbo then reaches to 382, and the backup fuel control starts at
    // 404.
    Place(turbo.gameObject(), {1.0f, 0.0f}, {-258.0f, 36.0f}, {124.0f, 124.0f}, {1.0f, 0.0f});
    Rt(picture->gameObject()).Stretch(4.0f, 4.0f, 4.0f, 4.0f);
    // TurboSpeed must sit on the button's own object: RaceAutodrive::MaybeTurbo looks it up there,
    // starting from hud.turbo, to read how many uses are left.
    auto& turboSpeed = turbo.gameObject().AddComponent<TurboSpeed>();
    turboSpeed.panelTurbo = &turbo.gameObject();
    turboSpeed.textTurbo = &CountBadge(turbo.gameObject());
    auto& turboSound = turbo.gameObject().AddComponent<eng::AudioSource>();
    turboSound.Clip(eng::AudioClips::Load(GameController::SOUND_TURBO));
    eng::Ref<TurboSpeed> turboRef(&turboSpeed);
    turbo.onClick.AddListener([turboRef] {
        // The order of the test matters: RaceInputs::Pass is asked only while the component still
        // exists, and the turbo is activated only if it returns true. The driving aid clicks this
        // same button, so its use of the turbo takes the same way.
        if (TurboSpeed* t = turboRef.Get(); t && RaceInputs::Pass(RaceControl::Turbo)) t->Button_Turbo_Activated();
    });
    hud.turbo = &turbo;

    eng::Button& backup = TouchControl(canvas, "ButtonFuelBackup", "Sprites/HUD/BackupFuel", &picture);
    // Beside the turbo, so the right column stays free for the rank panel.
    Place(backup.gameObject(), {1.0f, 0.0f}, {-404.0f, 42.0f}, {112.0f, 112.0f}, {1.0f, 0.0f});
    Rt(picture->gameObject()).Stretch(4.0f, 4.0f, 4.0f, 4.0f);
    // Same arrangement as the turbo: the component lives on the control, is given the control as
    // its panel and the badge's label as its count, and is reached through a guarded Ref.
    auto& fuelBackup = backup.gameObject().AddComponent<FuelBackup>();
    fuelBackup.panelFuelBackup = &backup.gameObject();
    fuelBackup.textFuelBackup = &CountBadge(backup.gameObject());
    eng::Ref<FuelBackup> backupRef(&fuelBackup);
    backup.onClick.AddListener([backupRef] {
        if (FuelBackup* b = backupRef.Get(); b && RaceInputs::Pass(RaceControl::BackupFuel)) b->Button_FuelBackup_Activated();
    });
    hud.backupFuel = &backup;
}

// --- Panels over the HUD --------------------------------------------------------------------

void BuildCountdown(GameObject& canvas, UIController& ui, RaceHud& hud) {
    GameObject& panel = eng::CreateElement(canvas, "PanelCountdown");
    // Under the distance bar's marks and above the speedometer.
    Place(panel, {0.5f, 0.5f}, {0.0f, -6.0f}, {264.0f, 264.0f}, {0.5f, 0.5f});
    eng::Image& bubble = Picture(panel, "Bubble", "Sprites/HUD/CountdownBubble");
    Rt(bubble.gameObject()).Stretch();
    eng::Label& number = Text(panel, "Text Countdown", "", 96.0f);
    // The label is about twice as wide as the 264 unit bubble, so a text longer than a digit has
    // room to run past the rim.
    Place(number.gameObject(), {0.5f, 0.5f}, {0.0f, 4.0f}, {520.0f, 150.0f}, {0.5f, 0.5f});
    panel.SetActive(false);
    // The UIController gets the panel and the label to run the countdown with, and the RaceHud
    // keeps the panel for other users.
    ui.countdownPanel = &panel;
    ui.textCountdown = &number;
    hud.countdownPanel = &panel;
}

void BuildFuelEmpty(GameObject& canvas, RaceHud& hud) {
    GameObject& panel = eng::CreateElement(canvas, "PanelFuelEmpty");
    // Ahead of the player's vehicle (the camera keeps it in the left half), left of the rank
    // panel and above the speedometer; the button lies inside the card.
    Place(panel, {0.5f, 0.5f}, {-40.0f, 24.0f}, {380.0f, 250.0f}, {0.5f, 0.5f});
    eng::Image& card = Picture(panel, "Card", "Sprites/HUD/FuelEmpty");
    Rt(card.gameObject()).Stretch();
    eng::Label& title = Text(panel, "Title", "OUT OF FUEL!", 36.0f);
    Place(title.gameObject(), {0.5f, 1.0f}, {0.0f, -10.0f}, {360.0f, 52.0f}, {0.5f, 1.0f});
    eng::Label& body = Text(panel, "Text", "Call the tanker to fill up", 24.0f);
    Place(body.gameObject(), {0.5f, 1.0f}, {0.0f, -70.0f}, {360.0f, 40.0f}, {0.5f, 1.0f});
    // The service component sits on the panel, which is switched off below, so it is inactive
    // along with the panel while there is no need for it.
    auto& service = panel.AddComponent<FuelService>();
    eng::Button& call = scenes::CreateMenuButton(panel, "ButtonFuelService", "ButtonOrange", "FUEL SERVICE", 30.0f);
    // Centred 62 above the card's lower edge and 88 high, the button spans 18 to 106 and stays
    // inside the card.
    Place(call.gameObject(), {0.5f, 0.0f}, {0.0f, 62.0f}, {300.0f, 88.0f}, {0.5f, 0.5f});
    eng::Ref<FuelService> serviceRef(&service);
    call.onClick.AddListener([serviceRef] {
        if (FuelService* s = serviceRef.Get(); s && RaceInputs::Pass(RaceControl::FuelService)) s->Button_Service_Click();
    });
    panel.SetActive(false);
    // RaceAutodrive watches whether this panel is active and, after its delay, clicks the button
    // stored on the next line, so the two must belong together.
    hud.fuelEmptyPanel = &panel;
    hud.fuelService = &call;
}

void BuildRankPanel(GameObject& canvas, GameManagerOffline* manager, RaceHud& hud) {
    // The 28 extra units are a 14 unit border on each side of the rows; the content below is
    // offset by the same 14.
    const float width = kRankRowWidth + 28.0f, header = 44.0f;
    GameObject& panel = eng::CreateElement(canvas, "PanelRank");
    // Top right under the fuel gauge: the camera keeps the player's vehicle in the left half. Made
    // for six racers; the race manager fits it to the rows it creates.
    Place(panel, {1.0f, 1.0f}, {-kMargin, -194.0f}, {width, header + 6.0f * kRankRowHeight + 10.0f}, {1.0f, 1.0f});
    eng::Image& back = Pill(panel, "Background", Color::Hex(0x241d3d, 0.82f), 22.0f);
    Rt(back.gameObject()).Stretch();
    eng::Image& strip = Pill(panel, "Header", Color::Hex(0x3a2f63, 0.95f), 22.0f);
    Rt(strip.gameObject()).StretchBetween({0.0f, 1.0f}, {1.0f, 1.0f}, 0.0f, -header, 0.0f, 0.0f);
    eng::Label& title = Text(panel, "Title", "RANKING", 26.0f, HAlign::Center, kGold);
    Place(title.gameObject(), {0.5f, 1.0f}, {0.0f, -4.0f}, {width, header - 8.0f}, {0.5f, 1.0f});
    GameObject& content = eng::CreateElement(panel, "Content");
    // The rows start 4 under the header, at 48, and the panel is 54 plus six rows high, which
    // leaves 6 units below the last one.
    Place(content, {0.0f, 1.0f}, {14.0f, -header - 4.0f}, {kRankRowWidth, 6.0f * kRankRowHeight}, {0.0f, 1.0f});
    // The panel's pivot is its top right corner, so scaling it to 0.72 shrinks it into that corner
    // and the margins to the screen edge hold at both sizes.
    panel.AddComponent<RankPanelSize>();
    panel.SetActive(false);
    hud.rankPanel = &panel;
    // Without a manager the panel is still built and stored in the RaceHud, but it stays without
    // anyone here to fill its rows.
    if (manager) {
        manager->rankPanel = &panel;
        manager->rankContentPanel = &content;
    }
}

void BuildFinishBanner(GameObject& canvas, RaceHud& hud) {
    eng::Label& banner = Text(canvas, "PanelGoal", "FINISH!", 110.0f, HAlign::Center, kGold);
    // Left of the rank panel, which opens at the same moment.
    Place(banner.gameObject(), {0.5f, 0.5f}, {-200.0f, 60.0f}, {700.0f, 160.0f}, {0.5f, 0.5f});
    // Hidden until the finish; the RaceHud carries the object, not the label, since only its
    // visibility has to change.
    banner.gameObject().SetActive(false);
    hud.finishBanner = &banner.gameObject();
}

// A dimmed full-screen layer that takes every touch, so nothing under a panel reacts; the same
// shade as the menu's popups.
GameObject& Modal(GameObject& canvas, const char* name) {
    return eng::CreatePanel(canvas, name, Color::Hex(0x14102a, 0.62f)).gameObject();
}

void BuildResultPanel(GameObject& canvas, RaceHud& hud) {
    GameObject& root = Modal(canvas, "PanelFinish");
    eng::Image& card = Picture(root, "Card", "Sprites/HUD/ResultPanel");
    // The card sits 26 above the centre because its buttons hang over its lower edge: centred 10
    // above that edge and 96 high, they reach 38 below it.
    Place(card.gameObject(), {0.5f, 0.5f}, {0.0f, 26.0f}, {860.0f, 592.0f}, {0.5f, 0.5f});
    GameObject& c = card.gameObject();
    // The controller goes on the full-screen root, so switching the root off hides the shade and
    // the card and stops the controller together.
    auto& result = root.AddComponent<FinishController>();

    result.textTitle = &Text(c, "Text Title", "", 50.0f);
    Place(result.textTitle->gameObject(), {0.5f, 1.0f}, {0.0f, -22.0f}, {560.0f, 74.0f}, {0.5f, 1.0f});

    // Created before the medal and on the same centre, so the 300 unit rays lie behind the 210
    // unit medal and show around it while they turn.
    eng::Image& rays = Picture(c, "Rays", "Sprites/HUD/CountdownBubble");
    rays.color = Color::Hex(0xffffff, 0.35f);
    Place(rays.gameObject(), {0.0f, 1.0f}, {200.0f, -280.0f}, {300.0f, 300.0f}, {0.5f, 0.5f});
    rays.gameObject().AddComponent<Spin>();
    eng::Image& medal = Picture(c, "Image Champion", "Images/Medal_1");
    medal.preserveAspect = true;
    Place(medal.gameObject(), {0.0f, 1.0f}, {200.0f, -280.0f}, {210.0f, 210.0f}, {0.5f, 0.5f});
    result.imageChampion = &medal;

    // The offer's parts are used twice: its bonus label goes to the FinishController here, and its
    // controller's object to ResultExtras further down.
    const RewardOffer offer = BuildRewardOffer(c, {0.0f, 1.0f}, {192.0f, -455.0f});
    result.textFreeBonus = offer.textBonus;

    // The two arrays run in parallel: the label created under names[i] is stored in fields[i]. A
    // new row has to be added at the same place in both, and the loop's count raised with it.
    const char* names[] = {"Text Map", "Text Time", "Text Best Time", "Text Coin", "Text Broken", "Text Refuel"};
    eng::Ref<eng::Label>* fields[] = {&result.textMap,  &result.textTime,   &result.textBestTime,
                                      &result.textCoin, &result.textBroken, &result.textRefuel};
    for (int i = 0; i < 6; ++i) {
        // Row 0, the map, is slightly larger, and row 2, the best time, is gold. Inserting a row
        // above them would move these styles to the wrong lines.
        eng::Label& line = Text(c, names[i], "", i == 0 ? 32.0f : 30.0f, HAlign::Left,
                                i == 2 ? kGold : Color::White());
        // Rows are 52 apart. The last, at 150 + 52 * 5 = 410, ends at 456, and the line for a
        // beaten best time starts at 462, so a seventh row would land on it.
        Place(line.gameObject(), {0.0f, 1.0f}, {350.0f, -150.0f - 52.0f * i}, {460.0f, 46.0f}, {0.0f, 1.0f});
        *fields[i] = &line;
    }

    eng::Label& beaten = Text(c, "Text Best Beaten", "", 28.0f, HAlign::Left, Color::Hex(0x7dff9a));
    Place(beaten.gameObject(), {0.0f, 1.0f}, {350.0f, -462.0f}, {460.0f, 40.0f}, {0.0f, 1.0f});
    hud.bestBeaten = &beaten;

    eng::Ref<FinishController> resultRef(&result);
    eng::Button& restart = scenes::CreateMenuButton(c, "ButtonRestart", "ButtonOrange", "RESTART", 34.0f);
    // The three buttons are 250 wide with centres 270 apart, which leaves gaps of 20.
    Place(restart.gameObject(), {0.5f, 0.0f}, {-270.0f, 10.0f}, {250.0f, 96.0f}, {0.5f, 0.5f});
    eng::Button& watch = scenes::CreateMenuButton(c, "ButtonWatch", "ButtonBlue", "WATCH", 34.0f);
    Place(watch.gameObject(), {0.5f, 0.0f}, {0.0f, 10.0f}, {250.0f, 96.0f}, {0.5f, 0.5f});
    watch.onClick.AddListener([] { WatchLastRace(); });
    hud.watch = &watch;
    // ResultExtras takes the parts of the panel that FinishController is not given: the
    // beaten-time line, the watch button and the reward offer.
    auto& extras = root.AddComponent<ResultExtras>();
    extras.bestBeaten = &beaten;
    extras.watch = &watch;
    extras.rewardOffer = &offer.controller->gameObject();
    restart.onClick.AddListener([resultRef] {
        if (FinishController* f = resultRef.Get()) f->OnClickRestart();
    });
    eng::Button& menu = scenes::CreateMenuButton(c, "ButtonMenu", "ButtonGreen", "MENU", 34.0f);
    Place(menu.gameObject(), {0.5f, 0.0f}, {270.0f, 10.0f}, {250.0f, 96.0f}, {0.5f, 0.5f});
    menu.onClick.AddListener([resultRef] {
        if (FinishController* f = resultRef.Get()) f->OnClickMenu();
    });
    // Keys and the gamepad reach the panel's controls; the back key stays the race's own.
    root.AddComponent<eng::FocusScope>().defaultSelection = &menu;
    // Hidden last, after its contents are in place. BuildRaceHud passes the root to the race
    // manager, if there is one.
    root.SetActive(false);
    hud.resultPanel = &root;
}

void BuildOptionPanel(GameObject& canvas, UIController& ui, RaceHud& hud) {
    GameObject& root = Modal(canvas, "PanelOption");
    eng::Image& card = Picture(root, "Card", "Sprites/UI/Panel");
    // Tall enough that the bottom row of buttons clears the card's rim, and the ghost's switch the
    // resume button.
    Place(card.gameObject(), {0.5f, 0.5f}, {0.0f, 0.0f}, {640.0f, 630.0f}, {0.5f, 0.5f});
    GameObject& c = card.gameObject();
    auto& options = root.AddComponent<OptionScript>();

    eng::Label& title = Text(c, "Title", "PAUSED", 56.0f, HAlign::Center, kGold);
    Place(title.gameObject(), {0.5f, 1.0f}, {0.0f, -30.0f}, {560.0f, 80.0f}, {0.5f, 1.0f});
    options.textOptionMap = &Text(c, "Text Option Map", "", 32.0f);
    Place(options.textOptionMap->gameObject(), {0.5f, 1.0f}, {0.0f, -122.0f}, {560.0f, 46.0f}, {0.5f, 1.0f});
    options.textOptionEnemy = &Text(c, "Text Option Enemy", "", 32.0f);
    Place(options.textOptionEnemy->gameObject(), {0.5f, 1.0f}, {0.0f, -170.0f}, {560.0f, 46.0f}, {0.5f, 1.0f});

    eng::Image& coins = Pill(c, "Coins", Color::Hex(0x1d1830, 0.45f), 26.0f);
    // Spans 260 to 40 left of the card's centre line; the switches start 20 left of it, so 20
    // units separate them.
    Place(coins.gameObject(), {0.5f, 1.0f}, {-150.0f, -230.0f}, {220.0f, 54.0f}, {0.5f, 1.0f});
    eng::Image& coinIcon = Picture(coins.gameObject(), "Icon", "Sprites/UI/Coin");
    Place(coinIcon.gameObject(), {0.0f, 0.5f}, {6.0f, 0.0f}, {46.0f, 46.0f}, {0.0f, 0.5f});
    eng::Label& coinText = Text(coins.gameObject(), "Text Coin", "0", 30.0f, HAlign::Left);
    Rt(coinText.gameObject()).Stretch(62.0f, 0.0f, 10.0f, 0.0f);
    coins.gameObject().AddComponent<MyCoinController>().textCoin = &coinText;

    eng::Ref<OptionScript> optionsRef(&options);
    // Beside the coins: the frame-rate readout's switch, in the menu settings' style.
    eng::Toggle& fps = scenes::kit::Switch(c, "Toggle Fps", "Frame rate", false);
    Place(fps.gameObject(), {0.5f, 1.0f}, {-20.0f, -229.0f}, {310.0f, 56.0f}, {0.0f, 1.0f});
    // The switch's label is looked up by name and given the width right of the first 126 units,
    // 184 of the 310. The fit comes after the stretch because the stretch sets the width to fit
    // into. The object named Label is taken to carry an eng::Label.
    if (GameObject* label = fps.gameObject().Find("Label")) {
        Rt(*label).Stretch(126.0f, 0.0f, 0.0f, 0.0f);
        scenes::kit::FitWidth(*label->GetComponent<eng::Label>());
    }
    options.toggleFps = &fps;
    fps.onValueChanged.AddListener([optionsRef](bool on) {
        if (OptionScript* o = optionsRef.Get()) o->OnChangeFps(on);
    });
    // Under it, the ghost of the best run (a stored setting; the race's ghost follows it at once).
    eng::Toggle& ghost = scenes::kit::Switch(c, "Toggle Ghost", "Ghost", RaceReplays::IsGhostShown());
    // Starts 8 under the frame-rate switch and ends 349 below the card's top, which is 281 above
    // its lower edge. The resume button's top is at 256, so 25 units stay clear.
    Place(ghost.gameObject(), {0.5f, 1.0f}, {-20.0f, -293.0f}, {310.0f, 56.0f}, {0.0f, 1.0f});
    if (GameObject* label = ghost.gameObject().Find("Label")) {
        Rt(*label).Stretch(126.0f, 0.0f, 0.0f, 0.0f);
        scenes::kit::FitWidth(*label->GetComponent<eng::Label>());
    }
    // Added after the switch was created with the stored setting, so showing that setting does not
    // write it back. The change goes straight to RaceReplays and needs no OptionScript.
    ghost.onValueChanged.AddListener([](bool on) { RaceReplays::ShowGhost(on); });
    hud.ghostSwitch = &ghost;
    eng::Button& resume = scenes::CreateMenuButton(c, "ButtonResume", "ButtonGreen", "RESUME", 40.0f);
    Place(resume.gameObject(), {0.5f, 0.0f}, {0.0f, 206.0f}, {380.0f, 100.0f}, {0.5f, 0.5f});
    resume.onClick.AddListener([optionsRef] {
        // Resume has to get through RaceInputs::Pass before the race goes on, while restart and
        // menu, which leave this race, call the OptionScript directly.
        if (OptionScript* o = optionsRef.Get(); o && RaceInputs::Pass(RaceControl::Resume)) o->OnClickResume();
    });
    eng::Button& restart = scenes::CreateMenuButton(c, "ButtonRestart", "ButtonOrange", "RESTART", 34.0f);
    // Spans 56 to 144 above the card's lower edge, 12 under the resume button; the offsets of 135
    // either way leave 20 between the two 250 wide buttons.
    Place(restart.gameObject(), {0.5f, 0.0f}, {-135.0f, 100.0f}, {250.0f, 88.0f}, {0.5f, 0.5f});
    restart.onClick.AddListener([optionsRef] {
        if (OptionScript* o = optionsRef.Get()) o->OnClickRestart();
    });
    eng::Button& menu = scenes::CreateMenuButton(c, "ButtonMenu", "ButtonBlue", "MENU", 34.0f);
    Place(menu.gameObject(), {0.5f, 0.0f}, {135.0f, 100.0f}, {250.0f, 88.0f}, {0.5f, 0.5f});
    menu.onClick.AddListener([optionsRef] {
        if (OptionScript* o = optionsRef.Get()) o->OnClickMenu();
    });
    // Resume is the first selection for keys and gamepad, so a confirm right after pausing returns
    // to the race and does not leave it.
    root.AddComponent<eng::FocusScope>().defaultSelection = &resume;
    root.SetActive(false);
    ui.optionPanel = &root;
    hud.optionPanel = &root;
}

}  // namespace

// The manager may be null: the HUD is then complete, but the rank button does nothing and no
// manager receives the rank and result panels. The returned RaceHud refers to objects that live
// under the canvas and does not keep them alive by being held.
RaceHud BuildRaceHud(GameManagerOffline* manager) {
    RaceHud hud;
    GameObject& canvas = eng::CreateCanvas("HUD");
    hud.canvas = &canvas;
    // Must exist before the builders run, since they store their labels and panels in it and let
    // the pedals and the pause button refer to it.
    auto& ui = canvas.AddComponent<UIController>();
    hud.ui = &ui;

    BuildTopBar(canvas, ui, manager, hud);
    BuildControls(canvas, ui, hud);
    BuildRankPanel(canvas, manager, hud);
    BuildCountdown(canvas, ui, hud);
    BuildFuelEmpty(canvas, hud);
    BuildFinishBanner(canvas, hud);
    // The result and option panels come last so that their full-screen layers lie over the
    // controls and readouts built before them and can catch the touches.
    BuildResultPanel(canvas, hud);
    BuildOptionPanel(canvas, ui, hud);

    // Closes the loop left open in BuildTopBar, now that BuildFuelEmpty has made the panel. The
    // gauge is found by its object name, so renaming it there without changing this line would
    // silently leave the meter without its out-of-fuel panel.
    if (GameObject* gauge = canvas.Find("FuelGauge"))
        if (auto* meter = gauge->GetComponent<Fuelmeter>()) meter->panelFuelEmpty = hud.fuelEmptyPanel;
    if (manager) manager->finishPanel = hud.resultPanel;
    return hud;
}
