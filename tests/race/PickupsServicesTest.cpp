// Track pickups, the breakdown and fuel services, the repair panel, the coin label, the finish
// flag and the goal.
#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

#include "RaceFixture.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/ui/Label.h"
#include "engine/ui/Slider.h"
#include "engine/ui/UiFactory.h"
#include "race/CarService.h"
#include "race/CoinController.h"
#include "race/FinishFlags.h"
#include "race/FuelController.h"
#include "race/FuelService.h"
#include "race/Goal.h"
#include "race/MyCoinController.h"
#include "race/PlayerInfo.h"

namespace {

// The prefabs build nothing, since the tests look only at whether an instance exists and where it
// stands. The instance is found by the last part of the path: "Test/Crane" appears as "Crane".
// They are constants at file scope because the service is given their address.
const eng::Prefab kCrane{"Test/Crane", [](eng::GameObject&) {}};
const eng::Prefab kFuelTank{"Test/FuelTank", [](eng::GameObject&) {}};

// Tests put their objects into the track by setting content before EnterTrack, which runs it while
// the scene is built. Pointers filled in by such a lambda are therefore null until EnterTrack
// returns.
class PickupsServicesTest : public RaceTest {
protected:
    // A racer body resting inside the pickups at x = 10, so the first physics step overlaps them.
    eng::GameObject& AddRacer(eng::Scene& scene, const std::string& tag, bool withInfo = true) {
        eng::GameObject& racer = scene.CreateObject("Racer" + tag);
        racer.Tag(tag);
        racer.Position({10.0f, 1.0f, 0.0f});
        auto& body = racer.AddComponent<eng::Rigidbody2D>();
        // Without gravity the body stays at y = 1, so the overlap does not depend on any ground.
        body.GravityScale(0.0f);
        racer.AddComponent<eng::BoxCollider2D>(eng::Vec2{1.0f, 0.5f});
        if (withInfo) racer.AddComponent<PlayerInfo>();
        return racer;
    }
    // Stands exactly where AddRacer puts its body. The box is a trigger, so it reports the overlap
    // without pushing the racer away.
    static eng::GameObject& AddPickup(eng::Scene& scene, const std::string& name) {
        eng::GameObject& pickup = scene.CreateObject(name);
        pickup.Position({10.0f, 1.0f, 0.0f});
        pickup.AddComponent<eng::BoxCollider2D>(eng::Vec2{0.6f, 0.6f}).IsTrigger(true);
        return pickup;
    }
    static bool Exists(const std::string& name) { return eng::FindObject(name) != nullptr; }

    // Needs a track that has been entered: the object tagged GameController is looked up on each
    // call and has to be there.
    CarServiceController& Service() {
        return *eng::FindWithTag("GameController")->GetComponent<CarServiceController>();
    }
};

// The coin and the can lie on the same spot, so one racer meets both at once and each case checks
// the pair. A racer that may not take them has to leave the objects, the coin counts and the fuel
// untouched.
TEST_F(PickupsServicesTest, CoinsAndFuelCansAreTakenOnlyByThePlayersOwnRacerInfo) {
    struct Case {
        const char* what;
        const char* tag;
        bool withInfo;
        bool multiplayer;
        bool taken;
    };
    for (const Case c : {Case{"player", "Player", true, false, true},
                         Case{"opponent", "Enemy", true, false, false},
                         Case{"a collider without racer info (a wheel)", "Player", false, false, false},
                         Case{"another device's player online", "Player", true, true, false}}) {
        SCOPED_TRACE(c.what);
        // The counters and flags of GameController are class state, so without this reset the
        // coins collected in one case would be counted in the next.
        GameController::ResetClassStateForTests();
        GameController::IsMultiplayer(c.multiplayer);
        GameController::SetPlayerCoin(100);
        content = [&](eng::Scene& scene) {
            AddPickup(scene, "Coin").AddComponent<CoinController>();
            AddPickup(scene, "FuelCan").AddComponent<FuelController>();
            AddRacer(scene, c.tag, c.withInfo);
        };
        EnterTrack();
        // Set after entering the track, so that 100 is what the tank holds when the frames run.
        // Taking the can would give 100 + 150 = 250, which the cap brings down to 180.
        GameController::Fuel(100);
        RunFrames(4);
        EXPECT_EQ(Exists("Coin"), !c.taken);
        EXPECT_EQ(Exists("FuelCan"), !c.taken);
        EXPECT_EQ(GameController::CoinCollected(), c.taken ? 5 : 0);
        EXPECT_EQ(GameController::GetPlayerCoin(), c.taken ? 105 : 100);
        EXPECT_EQ(GameController::Fuel(), c.taken ? 180 : 100) << "a can adds 150, capped at a full tank";
    }
}

// A hand-edited balance near the top of int: the coin stops at the top instead of wrapping negative.
TEST_F(PickupsServicesTest, ACoinOnABalanceNearTheIntMaximumSaturates) {
    // Two below the top, while a coin is worth 5: a plain addition would pass INT_MAX by 3, which
    // is undefined for a signed int.
    GameController::SetPlayerCoin(INT_MAX - 2);
    content = [&](eng::Scene& scene) {
        AddPickup(scene, "Coin").AddComponent<CoinController>();
        AddRacer(scene, "Player", true);
    };
    EnterTrack();
    RunFrames(4);
    EXPECT_FALSE(Exists("Coin"));
    EXPECT_EQ(GameController::GetPlayerCoin(), INT_MAX);
}

// The wait is pinned from both sides: nothing has changed after 5.4 s, and 0.2 s later the tank is
// full, the start is requested and the fuel tank object is gone.
TEST_F(PickupsServicesTest, FuelServiceHidesItsControlAndFillsTheTankAfterFiveAndAHalfSeconds) {
    FuelService* control = nullptr;
    content = [&](eng::Scene&) {
        eng::GameObject& canvas = eng::CreateCanvas("Canvas");
        control = &eng::CreateElement(canvas, "ButtonFuelService").AddComponent<FuelService>();
    };
    EnterTrack();
    Service().fuelTankPrefab = &kFuelTank;
    // The tank is placed relative to the camera: 40 - 6 = 34 across and 3 - 1.2 = 1.8 up. The
    // camera's own depth of -10 must not carry over.
    CameraObject().Position({40.0f, 3.0f, -10.0f});
    GameController::Fuel(0);

    control->Button_Service_Click();
    EXPECT_FALSE(control->gameObject().ActiveSelf());
    EXPECT_EQ(GameController::TotalRefuel(), 1);
    EXPECT_TRUE(GameController::IsStopVehicle());
    eng::GameObject* tank = eng::FindObject("FuelTank");
    ASSERT_NE(tank, nullptr);
    EXPECT_EQ(tank->Position(), (eng::Vec3{34.0f, 1.8f, 0.0f})) << "left of and below the camera, at depth 0";

    GameController::IsStopVehicle(false);  // the vehicle takes the request
    RunSeconds(5.4);
    EXPECT_EQ(GameController::Fuel(), 0);
    EXPECT_FALSE(GameController::IsStartVehicle());
    RunSeconds(0.2);
    EXPECT_EQ(GameController::Fuel(), 180);
    EXPECT_TRUE(GameController::IsStartVehicle());
    EXPECT_EQ(eng::FindObject("FuelTank"), nullptr);
}

// Only the offline player's breakdown is counted. The engine speed follows a different rule: it
// drops to 0 for both racers tagged Player, the online Player2 included, and stays at 77 for the
// opponent.
TEST_F(PickupsServicesTest, BreakdownServiceLiftsTheRacerUntaggedForItsWaitAndIgnoresRepeats) {
    struct Case {
        const char* tag;
        bool multiplayer;
        const char* playerId;
        int broken;
        int rpm;
    };
    for (const Case c : {Case{"Player", false, "Player1", 1, 0}, Case{"Enemy", false, "Enemy3", 0, 77},
                         Case{"Player", true, "Player2", 0, 0}}) {
        SCOPED_TRACE(std::string(c.tag) + (c.multiplayer ? " online" : ""));
        GameController::ResetClassStateForTests();
        eng::GameObject* racer = nullptr;
        content = [&](eng::Scene& scene) {
            // The racer lies on its roof; no VehicleController, so only freeze and release are skipped.
            racer = &scene.CreateObject("Car");
            racer->Tag(c.tag);
            racer->Position({30.0f, 2.0f, 0.0f});
            racer->Rotation(180.0f);
            racer->AddComponent<PlayerInfo>().PlayerId(c.playerId);
        };
        EnterTrack();
        GameController::IsMultiplayer(c.multiplayer);
        GameController::SpeedRPM(77);
        Service().cranePrefab = &kCrane;

        Service().CarAutoService(*racer);
        EXPECT_EQ(GameController::TotalBroken(), c.broken);
        EXPECT_EQ(GameController::SpeedRPM(), c.rpm);
        EXPECT_EQ(racer->Tag(), "Untagged");
        eng::GameObject* crane = eng::FindObject("Crane");
        ASSERT_NE(crane, nullptr);
        EXPECT_EQ(crane->Position(), (eng::Vec3{29.0f, 2.0f, 0.0f}));

        Service().CarAutoService(*racer);  // still in service: ignored
        // Only the first case can show a repeat being counted, as 2 instead of 1; in the others
        // the count is 0 either way.
        EXPECT_EQ(GameController::TotalBroken(), c.broken);
        RunSeconds(5.4);
        EXPECT_EQ(racer->Tag(), "Untagged");
        RunSeconds(0.2);
        EXPECT_EQ(racer->Tag(), c.tag);
        // Set down 2 m above where it lay (y = 2 to 4) and turned from its roof, 180 degrees, to
        // upright.
        EXPECT_EQ(racer->Position(), (eng::Vec3{30.0f, 4.0f, 0.0f}));
        EXPECT_EQ(racer->Rotation(), 0.0f);
        EXPECT_EQ(eng::FindObject("Crane"), nullptr);
    }
}

// A track: level to x = 20, a climb of 10 m over the next 20 m (27 degrees), level again.
TEST_F(PickupsServicesTest, BreakdownServiceSetsTheVehicleDownWhereItCanDriveOn) {
    struct Case {
        const char* what;
        float at;
        float lastAt;  // NaN: no service before
        int mapDistance;
        float x;       // expected, within the search step
        float y;
    };
    // NaN compares unequal to everything and is near no position, so it can stand for "no service
    // before" without taking up a real x.
    const float none = std::nanf("");
    // The expected heights are the ground plus 1.2 m: 0 + 1.2 on the run-up and 10 + 1.2 on the
    // upper level. A last service at 28 is 2 m from the breakdown at 30 and counts as the same
    // place; one at 70, 40 m away, does not. With the finish at 45, the spot at 42 is given up for
    // the run-up although it lies 3 m short of the line.
    for (const Case c : {Case{"on the climb: back to the level run-up", 30.0f, none, 1000, 15.5f, 1.2f},
                         Case{"on level ground: where it lay", 60.0f, none, 1000, 60.0f, 11.2f},
                         Case{"the climb again: over it", 30.0f, 28.0f, 1000, 42.0f, 11.2f},
                         Case{"a service long ago elsewhere: the run-up", 30.0f, 70.0f, 1000, 15.5f, 1.2f},
                         Case{"never past the finish line", 30.0f, 28.0f, 45, 15.5f, 1.2f}}) {
        SCOPED_TRACE(c.what);
        GameController::ResetClassStateForTests();
        EnterTrack();
        GameController::MapDistance(c.mapDistance);
        CarServiceController& service = Service();
        // The line is emptied first so that the profile below is the only ground the search sees.
        service.groundLine.clear();
        // A step of 0.5 is exact in binary, so x gathers no rounding error and the last point
        // falls on 120. The clamp makes the climb: x = 30 gives (30 - 20) * 0.5 = 5, everything up
        // to 20 gives 0 and everything from 40 on gives 10.
        for (float x = -40.0f; x <= 120.0f; x += 0.5f)
            service.groundLine.push_back({x, std::clamp((x - 20.0f) * 0.5f, 0.0f, 10.0f)});
        const CarServiceController::Placement place = service.AfterServicePlace({c.at, 5.0f, 0.0f}, c.lastAt);
        EXPECT_NEAR(place.position.x, c.x, 0.5f);
        EXPECT_NEAR(place.position.y, c.y, 0.3f);
        EXPECT_NEAR(place.rotationDeg, 0.0f, CarServiceController::kLevelDeg);
    }
}

// Here no earlier position is handed in, so the service has to remember by itself where it last
// worked. The vehicle is put back at exactly x = 30, which makes the second breakdown a repeat at
// the same place.
TEST_F(PickupsServicesTest, BreakdownsAtOnePlaceInTurnMoveTheVehicleOnWhenServicedOnATrack) {
    eng::GameObject* racer = nullptr;
    content = [&](eng::Scene& scene) {
        racer = &scene.CreateObject("Car");
        racer->Tag("Enemy");
        racer->Position({30.0f, 7.0f, 0.0f});
        racer->Rotation(180.0f);
    };
    EnterTrack();
    GameController::MapDistance(1000);
    for (float x = -40.0f; x <= 120.0f; x += 0.5f)
        Service().groundLine.push_back({x, std::clamp((x - 20.0f) * 0.5f, 0.0f, 10.0f)});
    Service().CarAutoService(*racer);
    RunSeconds(5.6);
    // The climb starts at x = 20 and ends at x = 40, so these two bounds tell the run-up from the
    // upper level.
    EXPECT_LT(racer->Position().x, 20.0f) << "first, a run-up";
    racer->Position({30.0f, 7.0f, 0.0f});  // it flipped on the same climb again
    Service().CarAutoService(*racer);
    RunSeconds(5.6);
    EXPECT_GT(racer->Position().x, 40.0f) << "then, over the top";
    EXPECT_NEAR(racer->Position().y, 11.2f, 0.3f);
}

TEST_F(PickupsServicesTest, RepairPanelRunsOneRepairOfAboutTenSecondsThenRisesAndHides) {
    CarService* repair = nullptr;
    content = [&](eng::Scene&) {
        eng::GameObject& canvas = eng::CreateCanvas("Canvas");
        eng::GameObject& panel = eng::CreateElement(canvas, "PanelRepair");
        repair = &panel.AddComponent<CarService>();
        // The slider starts at 50 and the label empty, so the 0 and the text expected after
        // EnterTrack can only come from the panel setting itself up.
        repair->slider = &eng::CreateSlider(panel, "Slider", 0.0f, 100.0f, 50.0f, false);
        repair->textProgress = &eng::CreateLabel(panel, "Text", "");
    };
    EnterTrack();
    eng::GameObject& panel = repair->gameObject();
    EXPECT_EQ(repair->textProgress.Get()->text, "CALL CAR SERVICE");
    EXPECT_EQ(repair->slider.Get()->Value(), 0.0f);
    // Taken before the click, because the panel has moved by the time it hides.
    const eng::Vec3 start = panel.Position();

    repair->Button_Service_Click();
    // The second click comes while the first repair runs and has to be ignored. Two repairs
    // stepping the same slider would bring it to about 100 after 5 s instead of 51.
    repair->Button_Service_Click();
    EXPECT_EQ(repair->textProgress.Get()->text, "REPAIRING CAR..");
    RunSeconds(5.0);
    EXPECT_NEAR(repair->slider.Get()->Value(), 51.0f, 1.0f) << "a single repair, one step per 0.1 s";
    // At 9.8 s the panel still shows and at 10.2 s it is hidden, which brackets the ten seconds.
    RunSeconds(4.8);
    EXPECT_TRUE(panel.ActiveSelf());
    RunSeconds(0.4);
    EXPECT_EQ(repair->slider.Get()->Value(), 100.0f);
    EXPECT_FALSE(panel.ActiveSelf());
    EXPECT_EQ(panel.Position(), (eng::Vec3{start.x, start.y + 2.0f, start.z}));
    EXPECT_TRUE(repair->IsRepairing()) << "until the panel is shown again";

    // Showing the panel again is what ends the repairing state and restores the text; hiding alone
    // leaves both as they were.
    panel.SetActive(true);
    EXPECT_FALSE(repair->IsRepairing());
    EXPECT_EQ(repair->textProgress.Get()->text, "CALL CAR SERVICE");
}

TEST_F(PickupsServicesTest, CoinLabelFollowsTheStoreFinishFlagStandsAtTheDistanceGoalOpensForThePlayer) {
    MyCoinController* coins = nullptr;
    eng::GameObject* flag = nullptr;
    eng::GameObject* finishPanel = nullptr;
    content = [&](eng::Scene& scene) {
        eng::GameObject& canvas = eng::CreateCanvas("Canvas");
        coins = &eng::CreateElement(canvas, "Coins").AddComponent<MyCoinController>();
        coins->textCoin = &eng::CreateLabel(canvas, "TextCoin", "");
        finishPanel = &eng::CreateElement(canvas, "PanelFinish");
        // Hidden from the start, so that its being active later can only be the goal's doing.
        finishPanel->SetActive(false);
        flag = &scene.CreateObject("FinishFlag");
        flag->Position({1000.0f, 3.5f, 0.5f});
        flag->AddComponent<FinishFlags>();
        // The goal shares x = 10 with the opponent, which therefore overlaps it from the first
        // physics step.
        eng::GameObject& goal = AddPickup(scene, "Goal");
        goal.AddComponent<Goal>().panelFinish = finishPanel;
        AddRacer(scene, "Enemy");
    };
    // Both values are set before the track is entered, because the flag and the label are checked
    // right after it, before any frame has been run by the test. The flag moves only along x, from
    // 1000 to 750, and keeps its height and depth.
    GameController::MapDistance(750);
    GameController::SetPlayerCoin(12345);
    EnterTrack();
    EXPECT_EQ(coins->textCoin.Get()->text, "12,345") << "grouped, as every coin count";
    EXPECT_EQ(flag->Position(), (eng::Vec3{750.0f, 3.5f, 0.5f}));
    RunFrames(4);
    EXPECT_FALSE(finishPanel->ActiveSelf()) << "an opponent at the goal opens nothing";

    // The balance changes while the track runs and nobody tells the label, which has to pick it up
    // within a few frames.
    GameController::SetPlayerCoin(20);
    RunFrames(3);
    EXPECT_EQ(coins->textCoin.Get()->text, "20");

    // A player arriving at the goal.
    eng::GameObject& player = eng::CreateObject("Arriving");
    player.Tag("Player");
    player.Position({10.0f, 1.0f, 0.0f});
    // This player gets no PlayerInfo and still opens the panel, while the opponent, which has one,
    // does not: the goal goes by the tag, unlike the coins and fuel cans.
    player.AddComponent<eng::Rigidbody2D>().GravityScale(0.0f);
    player.AddComponent<eng::BoxCollider2D>(eng::Vec2{1.0f, 0.5f});
    // The player is created after the track was entered, so it has to be brought to life by hand
    // before the frames run.
    engine->GoLive(player);
    RunFrames(4);
    EXPECT_TRUE(finishPanel->ActiveSelf());
}

}  // namespace
