// Camera follow, background pieces, the snow or rain holder and the turbo smoke trail.
#include <string>

#include "RaceFixture.h"
#include "race/PlayerInfo.h"
#include "vehicle/BackgroundMover.h"
#include "vehicle/BackgroundScroller.h"
#include "vehicle/CameraController.h"
#include "vehicle/SmokeController.h"
#include "vehicle/SnowRain.h"

namespace {

// Checks the scenery components by exact positions and by whether a smoke trail object exists.
// Each test builds its few objects in the content callback, enters the track, then changes an
// input such as the camera position, the gauge or the turbo flag and runs frames before reading
// the outcome. The smoke tests put a vehicle with an exhaust child on top of this, because the
// smoke depends on who owns the vehicle.
const eng::Prefab kSmokeTrail{"Test/SmokeTrail", [](eng::GameObject&) {}};

class SceneryTest : public RaceTest {};

TEST_F(SceneryTest, CameraLeadsTheFollowedObjectAndWeatherStaysAboveTheCamera) {
    eng::GameObject* followed = nullptr;
    eng::GameObject* snow = nullptr;
    content = [&](eng::Scene& scene) {
        followed = &scene.CreateObject("Followed");
        followed->Position({12.0f, 3.0f, 0.0f});
        // The controller sits on the object to be followed, not on the camera it moves.
        followed->AddComponent<CameraController>();
        snow = &scene.CreateObject("Snow");
        snow->Position({0.0f, 0.0f, 2.0f});
        snow->AddComponent<SnowRain>();
    };
    EnterTrack();
    // More than one frame, so the snow can settle on the camera's final place whichever of the two
    // is updated first.
    RunFrames(3);
    // The camera ends 5 ahead of and 1 above the followed object: 12 + 5 and 3 + 1. The snow takes
    // the camera's x, stays 10 above it at 4 + 10, and keeps its own z of 2.
    EXPECT_EQ(CameraObject().Position(), (eng::Vec3{17.0f, 4.0f, -10.0f}));
    EXPECT_EQ(snow->Position(), (eng::Vec3{17.0f, 14.0f, 2.0f}));
}

TEST_F(SceneryTest, BackgroundMoverJumpsOnceWhenTheCameraIsMoreThanItsOffsetAhead) {
    eng::GameObject* piece = nullptr;
    content = [&](eng::Scene& scene) {
        piece = &scene.CreateObject("Far");
        piece->Position({5.0f, 2.0f, 0.0f});
        piece->AddComponent<BackgroundMover>();
    };
    EnterTrack();
    // The piece starts at 5, so the camera is 20 ahead. The comparison is strict, and being level
    // with the offset does not move it.
    CameraObject().Position({25.0f, 0.0f, -10.0f});  // exactly scrollOffset ahead
    RunFrames(2);
    EXPECT_EQ(piece->Position().x, 5.0f);
    CameraObject().Position({26.0f, 0.0f, -10.0f});
    RunFrames(2);
    // Now 21 ahead, so the piece moves by 40, from 5 to 45.
    EXPECT_EQ(piece->Position(), (eng::Vec3{45.0f, 2.0f, 0.0f}));
    // 155 ahead of the moved piece, which would trigger another jump if the target were worked out
    // from the current position.
    CameraObject().Position({200.0f, 0.0f, -10.0f});
    RunFrames(2);
    EXPECT_EQ(piece->Position().x, 45.0f) << "the target depends only on the start";
}

TEST_F(SceneryTest, BackgroundScrollerShiftsByWholeStepsOfTheGauge) {
    eng::GameObject* piece = nullptr;
    content = [&](eng::Scene& scene) {
        piece = &scene.CreateObject("Near");
        piece->Position({8.0f, 1.5f, 0.0f});
        piece->AddComponent<BackgroundScroller>();
    };
    EnterTrack();
    struct Case {
        int gauge;
        float x;
    };
    // One step is 180, and the quotient is cut towards zero: 179 and -179 give 0, 900 gives 5 and
    // -180 gives -1. The shift is added to the starting x of 8, not to the last position, so the
    // piece returns from 13 to 8 when the gauge goes from 900 to -179.
    for (const Case c : {Case{179, 8.0f}, Case{180, 9.0f}, Case{900, 13.0f}, Case{-179, 8.0f}, Case{-180, 7.0f}}) {
        SCOPED_TRACE(c.gauge);
        GameController::SpeedRPM(c.gauge);
        engine->RunFrame();
        EXPECT_EQ(piece->Position(), (eng::Vec3{c.x, 1.5f, 0.0f}));
    }
}

class SmokeTest : public SceneryTest {
protected:
    // Tag and player id sit on the vehicle while the smoke component sits on its child, so the
    // component has to look to its parent to learn whose exhaust it is. The returned pointer
    // belongs to the scene and is lost at the next load.
    SmokeController* AddExhaust(eng::Scene& scene, const std::string& tag, const std::string& id) {
        eng::GameObject& vehicle = scene.CreateObject("Vehicle" + tag + id);
        vehicle.Tag(tag);
        vehicle.AddComponent<PlayerInfo>().PlayerId(id);
        eng::GameObject& exhaust = scene.CreateObject("Exhaust", &vehicle);
        // An offset from the vehicle makes the later position check meaningful: a trail placed at
        // the vehicle's own origin would fail it.
        exhaust.LocalPosition({-1.0f, 0.2f, 0.0f});
        auto& smoke = exhaust.AddComponent<SmokeController>();
        smoke.smokeTrailPrefab = &kSmokeTrail;
        return &smoke;
    }
};

TEST_F(SmokeTest, OnlyTheLocalPlayersVehicleSmokes) {
    struct Case {
        const char* tag;
        bool multiplayer;
        const char* id;
        bool smokes;
    };
    // Offline the tag decides. Online both vehicles are tagged "Player", so the id has to tell the
    // local Player1 from Player7.
    for (const Case c : {Case{"Player", false, "Player1", true}, Case{"Enemy", false, "Enemy2", false},
                         Case{"Player", true, "Player1", true}, Case{"Player", true, "Player7", false}}) {
        SCOPED_TRACE(std::string(c.tag) + " " + c.id + (c.multiplayer ? " online" : ""));
        // Clears the turbo and multiplayer flags of the previous case, so it must come before the
        // flag is set for this one.
        GameController::ResetClassStateForTests();
        GameController::IsMultiplayer(c.multiplayer);
        SmokeController* smoke = nullptr;
        content = [&](eng::Scene& scene) { smoke = AddExhaust(scene, c.tag, c.id); };
        EnterTrack();
        // On in each case, so a missing trail can only come from the ownership check.
        GameController::IsTurboActivated(true);
        RunFrames(2);
        EXPECT_EQ(smoke->IsLocalPlayer(), c.smokes);
        EXPECT_EQ(smoke->SmokeTrail() != nullptr, c.smokes);
    }
}

TEST_F(SmokeTest, TrailEndsAFifthOfASecondAfterTheTurboAndANewOneFollowsIfItRunsAgain) {
    SmokeController* smoke = nullptr;
    content = [&](eng::Scene& scene) { smoke = AddExhaust(scene, "Player", "Player1"); };
    EnterTrack();
    GameController::IsTurboActivated(true);
    RunFrames(2);
    // Turns false when the trail is destroyed, which tells the old trail from a new one at the
    // same place.
    eng::ObjectRef first(smoke->SmokeTrail());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->Parent(), &smoke->gameObject());
    EXPECT_EQ(first->Position(), smoke->gameObject().Position());

    GameController::IsTurboActivated(false);
    RunFrames(3);
    GameController::IsTurboActivated(true);  // back on within 0.2 s: the old trail still goes
    RunFrames(3);
    EXPECT_TRUE(first);
    // While the ending trail still exists no second one is started beside it.
    EXPECT_EQ(smoke->SmokeTrail(), first.Get());
    // Together with the frames already run, this passes the 0.2 seconds since the turbo was first
    // switched off.
    RunSeconds(0.2);
    EXPECT_FALSE(first);
    ASSERT_NE(smoke->SmokeTrail(), nullptr) << "the turbo still runs, so a new trail is made";

    eng::ObjectRef second(smoke->SmokeTrail());
    GameController::IsTurboActivated(false);
    // Longer than the 0.2 second delay, and with the turbo off nothing replaces the trail.
    RunSeconds(0.3);
    EXPECT_FALSE(second);
    EXPECT_EQ(smoke->SmokeTrail(), nullptr);
}

}  // namespace
