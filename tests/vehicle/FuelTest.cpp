// The tank, its gauge and warnings, backup fuel and the turbo, on a HUD with no vehicle: the
// throttle gauge (SpeedRPM) is set by the test as the vehicle would write it.
#include <string>

#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/UiFactory.h"
#include "tests/vehicle/VehicleFixture.h"
#include "vehicle/FuelBackup.h"
#include "vehicle/Fuelmeter.h"
#include "vehicle/TurboSpeed.h"

namespace vehicle_test {
namespace {

// Runs the fuel meter, the backup fuel and the turbo on small panels built in code, and checks the
// fuel level, flags and panels after a given time. The tests write the gauge and the fuel level
// into GameController, which the components read and change, and let frames pass so that their
// timed waits run. Meter builds the fuel meter's panel; tests that need a particular level set it
// after that call. Three tests also put a vehicle on the strip, for its thirst, its pickups and
// its racer record.
class FuelTest : public VehicleTest {
protected:
    // The fuel meter with its two panels and needle, live in the scene.
    Fuelmeter& Meter() {
        eng::GameObject& hud = eng::CreateObject("Hud");
        empty = &eng::CreateObject("PanelFuelEmpty", &hud);
        low = &eng::CreateObject("PanelFuelLow", &hud);
        // Both panels start hidden, so a test that finds one showing knows the meter switched it
        // on.
        empty->SetActive(false);
        low->SetActive(false);
        eng::GameObject& needle = eng::CreateObject("Needle", &hud);
        auto& meter = hud.AddComponent<Fuelmeter>();
        meter.panelFuelEmpty = empty;
        meter.panelFuelLow = low;
        meter.imageArrow = &needle.AddComponent<eng::Image>();
        // Last, once the panels and the needle are connected, so the meter never runs with unset
        // pointers.
        engine.GoLive(hud);
        return meter;
    }

    // Seconds, frame by frame, counting fuel units taken.
    int UnitsTakenIn(double seconds) {
        // The difference of two levels, so it counts units only as long as nothing refills the
        // tank in between.
        const int before = GameController::Fuel();
        Seconds(seconds);
        return before - GameController::Fuel();
    }

    // Set by Meter and null until it is called; the objects themselves belong to the scene.
    eng::GameObject* empty = nullptr;
    eng::GameObject* low = nullptr;
};

TEST_F(FuelTest, TheDrainPaceFollowsTheThrottleGauge) {
    struct Case {
        int rpm;
        double waitSec;
    };
    // The pace changes in steps of 30 on the gauge, and the cases sit on the edges: 151 still
    // waits 0.1 s, 150 already 0.2 s. Only a gauge of exactly 0 gets the slowest wait, since 1 is
    // in the band above it.
    for (const Case c : {Case{180, 0.1}, Case{151, 0.1}, Case{150, 0.2}, Case{121, 0.2}, Case{91, 0.3},
                         Case{61, 0.4}, Case{31, 0.5}, Case{1, 0.6}, Case{0, 0.7}}) {
        SCOPED_TRACE("gauge " + std::to_string(c.rpm));
        GameController::SpeedRPM(c.rpm);
        GameController::Fuel(180);
        EXPECT_FLOAT_EQ(Fuelmeter::WaitPerUnitSec(c.rpm), static_cast<float>(c.waitSec));
    }
    GameController::SpeedRPM(180);
    Fuelmeter& meter = Meter();
    EXPECT_EQ(GameController::Fuel(), 180) << "the scene starts with a full tank";
    Frames(1);
    EXPECT_EQ(GameController::Fuel(), 180) << "the first run takes nothing";
    EXPECT_EQ(UnitsTakenIn(6.0), 60) << "one unit every 0.1 s at full gauge";
    GameController::SpeedRPM(0);
    // A wait keeps the length it had when it began, so a new gauge reading counts only from the
    // next unit. Letting the old wait run out first makes the 7 s below hold ten whole waits of
    // 0.7 s.
    Seconds(0.1);  // the wait already begun at full gauge
    EXPECT_EQ(UnitsTakenIn(7.0), 10) << "one unit every 0.7 s at rest";
    Steps(1);
    // A full tank of 180 puts the needle at -90 and an empty one at 90.
    EXPECT_EQ(meter.NeedleRotation(), 90 - GameController::Fuel()) << "turned in the fixed step";
    EXPECT_FLOAT_EQ(meter.imageArrow->gameObject().LocalRotation(), 90.0f - GameController::Fuel());
}

// A thirsty vehicle drains its tank faster at every gauge, a frugal one slower.
TEST_F(FuelTest, TheVehiclesThirstScalesTheDrain) {
    Flat();
    VehicleController& car = Spawn(0, "Player");
    GameController::SpeedRPM(0);
    Meter();
    Frames(2);
    for (const float fuelUse : {2.0f, 0.5f}) {
        SCOPED_TRACE(fuelUse);
        car.fuelUse = fuelUse;
        Seconds(1.5);  // the wait already begun at the old pace
        // A thirst of 2 should take 20 units and 0.5 should take 5. The tolerance of one unit
        // allows for the window starting in the middle of a wait.
        EXPECT_NEAR(UnitsTakenIn(7.0), 10.0f * fuelUse, 1.0f) << "a unit every 0.7 s at rest, times the thirst";
    }
}

TEST_F(FuelTest, TheDrainStopsAtZeroShowsTheEmptyPanelAndRestartsAfterARefill) {
    GameController::SpeedRPM(180);
    Meter();
    GameController::Fuel(2);
    Seconds(0.5);
    EXPECT_EQ(GameController::Fuel(), 0);
    EXPECT_TRUE(empty->ActiveSelf()) << "the player has not finished (rank 0)";
    // Long enough for 20 more units at this pace, had the drain gone on.
    Seconds(2.0);
    EXPECT_EQ(GameController::Fuel(), 0) << "never below 0";

    GameController::Fuel(100);
    Frames(1);
    EXPECT_FALSE(empty->ActiveSelf()) << "hidden in the frame after the refill";
    Seconds(0.05);
    EXPECT_EQ(GameController::Fuel(), 100) << "the new drain waits once before its first unit";
    // About 0.17 s after the refill, so one wait of 0.1 s is over and the second is not.
    Seconds(0.1);
    EXPECT_EQ(GameController::Fuel(), 99);
}

TEST_F(FuelTest, ARefillInTheFrameAfterTheLastUnitWentStillDrains) {
    GameController::SpeedRPM(180);
    Meter();
    GameController::Fuel(1);
    // Goes frame by frame to stop in the very frame that takes the last unit, before the meter can
    // react to the empty tank. The limit of 60 frames keeps a drain that never runs from hanging
    // the test.
    for (int i = 0; i < 60 && GameController::Fuel() > 0; ++i) Frames(1);
    ASSERT_EQ(GameController::Fuel(), 0);
    GameController::Fuel(100);  // a can taken before the meter's next update saw the empty tank
    Seconds(1.0);
    EXPECT_LT(GameController::Fuel(), 100) << "the drain runs whenever there is fuel";
    // One drain takes about 10 units in this second; a second one running beside it would take
    // about 20 and leave the tank near 80.
    EXPECT_GE(GameController::Fuel(), 90) << "and only one drain runs";
}

TEST_F(FuelTest, AfterTheFinishTheTankKeepsItsLevelAndAnEmptyTankShowsNoPanel) {
    GameController::MapDistance(100);
    // The distance equals the map's length and the player has a rank, so the race counts as
    // finished. Otherwise the 3 s below would take about 30 units.
    GameController::Distance(100.0f);
    GameController::PlayerRank(2);
    GameController::SpeedRPM(180);
    Meter();
    GameController::Fuel(60);
    Seconds(3.0);
    EXPECT_EQ(GameController::Fuel(), 60);
    GameController::Fuel(0);
    Frames(2);
    EXPECT_FALSE(empty->ActiveSelf());
}

TEST_F(FuelTest, LowFuelBlinksOnForASecondOffForAFifthWithABeepEachTime) {
    GameController::SpeedRPM(0);
    Meter();
    GameController::Fuel(40);
    const int voices = Voices();
    Frames(1);
    EXPECT_TRUE(low->ActiveSelf());
    EXPECT_EQ(Voices(), voices + 1);
    // The checks fall on both sides of each change: about 0.97 s is still on, 1.07 s is off, and
    // 1.27 s is on again with the second beep.
    Seconds(0.95);
    EXPECT_TRUE(low->ActiveSelf());
    Seconds(0.1);
    EXPECT_FALSE(low->ActiveSelf()) << "off after 1 s";
    Seconds(0.2);
    EXPECT_TRUE(low->ActiveSelf()) << "on again 1.2 s after the first";
    EXPECT_EQ(Voices(), voices + 2);
}

TEST_F(FuelTest, FiftyUnitsIsNotLow) {
    GameController::SpeedRPM(0);
    Meter();
    GameController::Fuel(50);
    const int voices = Voices();
    // Shorter than the 0.7 s a unit takes at rest, so the level is still exactly 50 when the panel
    // is checked.
    Seconds(0.5);
    EXPECT_FALSE(low->ActiveSelf());
    EXPECT_EQ(Voices(), voices);
}

TEST_F(FuelTest, BackupFuelAddsThirtyUpToAFullTankAsOftenAsItsLevel) {
    GameController::Part3Level(2);
    eng::GameObject& panel = eng::CreateObject("PanelFuelBackup");
    eng::Label& text = eng::CreateObject("Text", &panel).AddComponent<eng::Label>();
    auto& backup = panel.AddComponent<FuelBackup>();
    backup.panelFuelBackup = &panel;
    backup.textFuelBackup = &text;
    engine.GoLive(panel);
    Frames(1);
    EXPECT_EQ(text.text, "2");

    // 170 + 30 would be 200, so the cap at 180 is what decides the result. The use is spent all
    // the same, and the count drops to 1.
    GameController::Fuel(170);
    backup.Button_FuelBackup_Activated();
    EXPECT_EQ(GameController::Fuel(), 180) << "capped at a full tank";
    EXPECT_EQ(text.text, "1");
    EXPECT_TRUE(panel.ActiveSelf());
    GameController::Fuel(20);
    backup.Button_FuelBackup_Activated();
    EXPECT_EQ(GameController::Fuel(), 50);
    EXPECT_FALSE(panel.ActiveSelf()) << "gone for the race after the last use";
}

TEST_F(FuelTest, TheTurboRunsTwoSecondsFromEachPressAndTheFirstCountdownEndsIt) {
    GameController::Part4Level(2);
    eng::GameObject& panel = eng::CreateObject("PanelTurbo");
    eng::Button& button = eng::CreateObject("Button", &panel).AddComponent<eng::Button>();
    eng::Label& text = eng::CreateObject("Text", &panel).AddComponent<eng::Label>();
    auto& turbo = panel.AddComponent<TurboSpeed>();
    turbo.panelTurbo = &panel;
    turbo.textTurbo = &text;
    engine.GoLive(panel);
    Frames(1);
    EXPECT_EQ(text.text, "2");

    turbo.Button_Turbo_Activated();
    EXPECT_TRUE(GameController::IsTurboActivated());
    EXPECT_EQ(text.text, "1");
    Seconds(1.5);
    // Each press starts its own countdown and does not extend the one already running. The first
    // ends at 2 s and clears the flag, although the second press came at 1.5 s: it is still on at
    // 1.95 s and off at 2.05 s.
    turbo.Button_Turbo_Activated();
    EXPECT_EQ(text.text, "") << "no uses left";
    EXPECT_FALSE(button.Interactable());
    EXPECT_TRUE(panel.ActiveSelf()) << "the control stays visible";
    Seconds(0.45);
    EXPECT_TRUE(GameController::IsTurboActivated());
    Seconds(0.1);
    EXPECT_FALSE(GameController::IsTurboActivated()) << "off 2 s after the first press";

    eng::Time::SetTimeScale(0.0f);
    // Raised by hand while the second press's countdown still has about 1.45 s to go. If that ran
    // during the pause, it would clear the flag within these 5 s.
    GameController::IsTurboActivated(true);
    Seconds(5.0);
    EXPECT_TRUE(GameController::IsTurboActivated()) << "paused, nothing runs out";
}

TEST_F(FuelTest, PickupsCreditOnlyTheLocalPlayer) {
    Flat();
    VehicleController& car = Player(0);
    Frames(1);
    PlayerInfo& info = *car.GetPlayerInfo();
    GameController::Fuel(100);
    EXPECT_TRUE(info.AddFuel(150));
    EXPECT_EQ(GameController::Fuel(), 180);
    GameController::SetPlayerCoin(10);
    EXPECT_TRUE(info.AddCoin(5));
    // Two separate counts: the coins collected are the 5 just picked up, while the stored purse
    // goes from 10 to 15.
    EXPECT_EQ(GameController::CoinCollected(), 5);
    EXPECT_EQ(eng::PreferenceStore::Global().GetInt("playerCoin"), 15) << "stored at once";

    GameController::IsMultiplayer(true);
    eng::NetworkSession::SetRole(eng::NetworkRole::Client);
    EXPECT_FALSE(info.AddCoin(5)) << "another device's vehicle";
    EXPECT_EQ(GameController::CoinCollected(), 5);
    info.SetOwnedHere(true);
    // The tank is already full, so the true result means that the pickup was credited to this
    // device's player, not that the level rose.
    EXPECT_TRUE(info.AddFuel(1));
    eng::NetworkSession::SetRole(eng::NetworkRole::None);
}

TEST_F(FuelTest, RacerInfoMarksAFieldChangedOnlyWhenItsValueChanges) {
    Flat();
    PlayerInfo& info = *Player(0).GetPlayerInfo();
    EXPECT_EQ(info.PlayerRank(), 1);
    EXPECT_EQ(info.PlayerName(), "Player");
    EXPECT_EQ(info.PlayerId(), "Player1");
    EXPECT_EQ(info.PlayerColor(), (eng::Color{0, 0, 1, 1}));
    // Setting up the racer may have marked fields already, so the mask is emptied before the
    // setters are tried with the values they already hold.
    info.ClearChangeMask();
    info.PlayerRank(1);
    info.PlayerName("Player");
    EXPECT_EQ(info.ChangeMask(), 0u);
    info.IsPlayerFinish(true);
    EXPECT_EQ(info.ChangeMask(), PlayerInfo::kFinishBit) << "the finish flag alone is the mask 128";
    info.PlayerDistance(12.0f);
    info.PlayerColor(eng::Color{1, 0, 0, 1});
    // Marks add up until they are cleared, so the finish bit set earlier is still there beside
    // distance (64) and colour (4).
    EXPECT_EQ(info.ChangeMask(), 128u | 64u | 4u);
}

}  // namespace
}  // namespace vehicle_test
