// The race HUD: reset at the race start, the countdown, the race clock, the frozen displays after
// the player's finish, the speedometer and the options panel on the back key.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "RaceFixture.h"
#include "engine/input/Input.h"
#include "engine/ui/Label.h"
#include "engine/ui/Slider.h"
#include "engine/ui/UiFactory.h"
#include "menus/OptionScript.h"
#include "race/Speedometer.h"
#include "race/UIController.h"

namespace {

// Tests the race HUD on a track scene whose builder also builds a hand-made canvas. The fixture
// hands that builder to the base class, so the widgets exist once EnterTrack has loaded the scene,
// and a later load builds them afresh. The tests write race state through GameController's
// class-wide accessors, let the engine run frames, and then read the labels, slider and needle
// that UIController and Speedometer have updated. State meant to look left over from an earlier
// race, and the length of the countdown, must therefore be set before EnterTrack.
class RaceHudTest : public RaceTest {
protected:
    void SetUp() override {
        RaceTest::SetUp();
        // This stores the builder without running it, so ui and speedometer stay null until a test
        // enters the track.
        content = [this](eng::Scene&) { BuildHud(); };
    }

    // Wires by hand the references UIController works with. The pedal picture transformGas is left
    // unset on purpose, since the countdown test checks that pressing gas copes without it.
    void BuildHud() {
        eng::GameObject& canvas = eng::CreateCanvas("Canvas");
        eng::GameObject& hud = eng::CreateElement(canvas, "HUD");
        ui = &hud.AddComponent<UIController>();
        ui->textCoin = &eng::CreateLabel(canvas, "TextCoin", "");
        ui->textTime = &eng::CreateLabel(canvas, "TextTime", "");
        ui->textDistanceHalf = &eng::CreateLabel(canvas, "TextHalf", "");
        ui->textDistanceFull = &eng::CreateLabel(canvas, "TextFull", "");
        ui->sliderDistance = &eng::CreateSlider(canvas, "SliderDistance", 0.0f, 1.0f, 0.0f, false);
        eng::GameObject& countdown = eng::CreateElement(canvas, "PanelCountdown");
        // The panel starts hidden, so a test that finds it shown knows the HUD opened it, and the
        // race without a countdown can check that it stayed closed.
        countdown.SetActive(false);
        ui->countdownPanel = &countdown;
        ui->textCountdown = &eng::CreateLabel(countdown, "TextCountdown", "");
        eng::GameObject& gauge = eng::CreateElement(canvas, "Speedometer");
        speedometer = &gauge.AddComponent<Speedometer>();
        eng::GameObject& needle = eng::CreateElement(gauge, "Needle");
        speedometer->imageArrow = &needle;
        ui->speedometer = &gauge;
        eng::GameObject& options = eng::CreateElement(canvas, "PanelOption");
        // Hidden at first, so that the first back key opens the panel and the second closes it.
        options.SetActive(false);
        options.AddComponent<OptionScript>();
        ui->optionPanel = &options;
    }

    std::string Text(const eng::Ref<eng::Label>& label) const { return label.Get()->text; }
    bool CountdownShown() const { return ui->countdownPanel.Get()->ActiveSelf(); }

    // Both pointers belong to objects of the loaded scene and are overwritten when the scene is
    // built again, so a test must not keep a copy of them across a load.
    UIController* ui = nullptr;
    Speedometer* speedometer = nullptr;
};

// Fills the class-wide state with the leavings of a finished race, then loads the track and
// expects the HUD to have cleared it. The second pass loads the scene again, so it also starts
// from dirty values.
TEST_F(RaceHudTest, ARaceStartResetsTheLastRaceButNotTheFuel) {
    struct Case {
        int distance;
        const char* half;
        const char* full;
    };
    // The half-way label drops the fraction: 501 / 2 is 250.5 and shows as 250, while 750 gives an
    // even 375.
    for (const Case c : {Case{750, "375", "750"}, Case{501, "250", "501"}}) {
        SCOPED_TRACE(c.distance);
        GameController::MapDistance(c.distance);
        GameController::PlayerRank(3);
        GameController::RaceTime(41.0f);
        GameController::CoinCollected(25);
        GameController::TotalBroken(2);
        GameController::TotalRefuel(1);
        GameController::IsRaceSync(true);
        GameController::IsRaceStarted(true);
        GameController::IsRaceCompleted(true);
        EnterTrack();
        GameController::Fuel(40);  // the scene's controller refilled it; the HUD must not touch it
        RunFrames(2);
        EXPECT_EQ(GameController::PlayerRank(), 0);
        EXPECT_EQ(GameController::RaceTime(), 0.0f);
        EXPECT_EQ(GameController::CoinCollected(), 0);
        EXPECT_EQ(GameController::TotalBroken(), 0);
        EXPECT_EQ(GameController::TotalRefuel(), 0);
        EXPECT_FALSE(GameController::IsRaceSync());
        EXPECT_FALSE(GameController::IsRaceStarted());
        EXPECT_FALSE(GameController::IsRaceCompleted());
        EXPECT_EQ(GameController::Fuel(), 40);
        EXPECT_EQ(Text(ui->textDistanceHalf), c.half);
        EXPECT_EQ(Text(ui->textDistanceFull), c.full);
    }
}

// Follows the countdown frame by frame, then lets the clock run past a minute, where a
// minutes-and-seconds display would differ from the one checked here.
TEST_F(RaceHudTest, CountdownShowsTwoOneStartAndTheClockCountsFromTheStart) {
    EnterTrack();
    std::vector<std::string> shown;
    int framesBeforeStart = 0;
    // The limit of 400 frames, about 6.7 seconds, ends the loop if the race does not start; the
    // three-second check below then fails instead of the test hanging.
    while (!GameController::IsRaceStarted() && framesBeforeStart < 400) {
        ASSERT_TRUE(CountdownShown());
        const std::string text = Text(ui->textCountdown);
        // A text is noted when it differs from the last one, so the 60 or so frames that show "2"
        // leave a single entry.
        if (shown.empty() || shown.back() != text) shown.push_back(text);
        // The gas flag may be held during the countdown; the vehicle acts on it after the start.
        if (framesBeforeStart == 30) ui->Button_Gas_KeyDown();
        engine->RunFrame();
        ++framesBeforeStart;
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"2", "1", "START"}));
    // Three texts of one second make about 180 frames; two frames of slack allow for where the
    // steps fall.
    EXPECT_NEAR(framesBeforeStart / 60.0, 3.0, 2.0 / 60.0) << "one second each, the start after START's second";
    EXPECT_FALSE(CountdownShown());
    EXPECT_TRUE(GameController::IsGasPressed());
    EXPECT_EQ(ui->transformGas.Get(), nullptr) << "a missing pedal picture is skipped";

    EXPECT_LT(GameController::RaceTime(), 0.05f) << "the clock starts at the start, not at the scene load";
    // The label is written in the fixed steps, so it shows the clock of one of the last frames.
    std::vector<std::string> recent;
    // 4530 frames at 60 per second are 75.5 seconds.
    for (int frame = 0; frame < 4530; ++frame) {
        engine->RunFrame();
        char shownFields[16];
        std::snprintf(shownFields, sizeof shownFields, "%02d:%02d", ui->Minute(), ui->Second());
        recent.push_back(shownFields);
        // Keeping the fields of the last three frames lets the label lag slightly behind the clock
        // without failing the search below.
        if (recent.size() > 3) recent.erase(recent.begin());
    }
    EXPECT_NEAR(GameController::RaceTime(), 75.5f, 0.05f);
    const float t = ui->RaceClock();
    const int seconds = static_cast<int>(t);
    EXPECT_EQ(ui->Minute(), seconds) << "the first field is whole seconds, not minutes";
    // The second field is the fraction of a second in sixtieths: at 75.5 the fraction 0.5 times 60
    // gives 30, so the label reads about "75:30".
    EXPECT_EQ(ui->Second(), static_cast<int>((t - static_cast<float>(seconds)) * 60.0f));
    EXPECT_NE(std::find(recent.begin(), recent.end(), Text(ui->textTime)), recent.end()) << Text(ui->textTime);
    EXPECT_EQ(Text(ui->textTime).substr(0, 3), "75:");
}

// A countdown of zero must be set before the scene loads; the race then counts as started by the
// end of the first frame.
TEST_F(RaceHudTest, WithoutACountdownTheRaceStartsAtOnceWithoutThePanel) {
    GameController::StartCountdown(0);
    EnterTrack();
    EXPECT_TRUE(GameController::IsRaceStarted());
    EXPECT_FALSE(CountdownShown());
}

// Goes through three stages: racing, the player over the line, and the whole race completed. The
// gauge and slider stop at the second stage, the clock at the third.
TEST_F(RaceHudTest, AfterThePlayerFinishesGaugeAndSliderFreezeWhileTheClockAndCoinsRunOn) {
    GameController::MapDistance(500);
    GameController::StartCountdown(0);
    GameController::SetPlayerCoin(1234);
    EnterTrack();
    GameController::Distance(250.0f);
    GameController::SpeedRPM(120);
    RunFrames(3);
    EXPECT_EQ(Text(ui->textCoin), "1,234");
    // 250 of 500 is half the slider, and a gauge of 120 turns the needle to 90 - 120 = -30.
    EXPECT_FLOAT_EQ(ui->sliderDistance.Get()->Value(), 0.5f);
    EXPECT_EQ(speedometer->Rotation(), -30);

    // Reaching the map distance is what counts as the finish. The values set after these frames
    // would move the needle to 90 and the slider off 0.5 if the displays were still live.
    GameController::Distance(500.0f);
    RunFrames(3);
    GameController::SetPlayerCoin(9999);
    GameController::SpeedRPM(0);
    GameController::Distance(520.0f);
    const std::string timeAtFinish = Text(ui->textTime);
    RunSeconds(2.0);
    EXPECT_EQ(Text(ui->textCoin), "9,999") << "coins taken in the finish frame or rolling out still show";
    EXPECT_EQ(speedometer->Rotation(), -30);
    EXPECT_FLOAT_EQ(ui->sliderDistance.Get()->Value(), 0.5f) << "the slider keeps its last value before the line";
    EXPECT_NE(Text(ui->textTime), timeAtFinish) << "the clock goes on until every racer is through";

    GameController::IsRaceCompleted(true);
    // Two frames let the completed flag take effect before the reference values are read.
    RunFrames(2);
    const std::string timeAtCompletion = Text(ui->textTime);
    const float raceTime = GameController::RaceTime();
    RunSeconds(2.0);
    EXPECT_EQ(Text(ui->textTime), timeAtCompletion);
    EXPECT_EQ(GameController::RaceTime(), raceTime);
}

TEST_F(RaceHudTest, SpeedometerNeedleGoesFromNinetyAtRestToMinusNinetyAtFullGauge) {
    EnterTrack();
    RunFrames(2);
    EXPECT_EQ(speedometer->imageArrow.Get()->LocalRotation(), 90.0f) << "the HUD's first fixed step shows rest";
    struct Case {
        int gauge;
        int angle;
    };
    // The angle is 90 minus the size of the gauge value, whatever its sign, with the size capped
    // at 180: -120 gives -30, and both 900 and -100000 end at -90.
    for (const Case c : {Case{0, 90}, Case{120, -30}, Case{-120, -30}, Case{180, -90}, Case{900, -90},
                         Case{-100000, -90}}) {
        SCOPED_TRACE(c.gauge);
        // No frame runs between setting and reading, so the HUD's own update cannot overwrite the
        // value under test.
        speedometer->SetValue(c.gauge);
        EXPECT_EQ(speedometer->Rotation(), c.angle);
        EXPECT_EQ(speedometer->imageArrow.Get()->LocalRotation(), static_cast<float>(c.angle));
    }
}

// The input system lives on the test's stack while the engine lives until TearDown, so it is
// removed again at the end of the test.
TEST_F(RaceHudTest, BackKeyOpensTheOptionsPanelPausingTheRaceAndClosesItAgain) {
    // With SDL polling off, the back key comes from InjectBack alone, and the frame that follows
    // handles it.
    eng::InputSystem input(eng::InputSystem::Def{.pollSdl = false});
    engine->AddSystem(&input);
    GameController::StartCountdown(0);
    EnterTrack();
    RunSeconds(1.0);
    eng::GameObject& panel = *ui->optionPanel.Get();

    input.InjectBack();
    engine->RunFrame();
    EXPECT_TRUE(panel.ActiveSelf());
    EXPECT_EQ(eng::Time::TimeScale(), 0.0f);
    const float pausedAt = GameController::RaceTime();
    // RunSeconds counts frames, not scene time, so it still runs 60 frames while the time scale is
    // zero.
    RunSeconds(1.0);
    EXPECT_EQ(GameController::RaceTime(), pausedAt) << "the clock runs on scene time, which stands still";

    input.InjectBack();
    engine->RunFrame();
    EXPECT_FALSE(panel.ActiveSelf());
    EXPECT_EQ(eng::Time::TimeScale(), 1.0f);
    RunSeconds(1.0);
    // About one second is gained after closing; asking for 0.9 leaves room for a few frames.
    EXPECT_GT(GameController::RaceTime(), pausedAt + 0.9f);
    engine->RemoveSystem(&input);
}

}  // namespace
