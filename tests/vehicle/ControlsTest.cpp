// Everything that drives the player's vehicle goes through the race state's pedal flags: the
// Bench's on-screen pedals, the keyboard, a gamepad's triggers and the driving aid.
#include <string>

#include "engine/input/Input.h"
#include "engine/render/Screen.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"
#include "scenes/BenchScene.h"
#include "scenes/LaunchOptions.h"
#include "tests/vehicle/VehicleFixture.h"
#include "vehicle/AutoDrive.h"
#include "support/GameReset.h"

namespace vehicle_test {
namespace {

class BenchControls : public ::testing::Test {
protected:
    void SetUp() override {
        ResetGameForTests();
        engine.AddSystem(&input);
        engine.AddSystem(&ui);
        engine.AddSystem(&physics);
        RegisterVehicleTemplates();
        engine.RegisterScene("Bench", -1, BuildBenchScene);
        ASSERT_TRUE(engine.LoadSceneNow("Bench"));
        // The vehicle needs some frames to be set up and to settle before it is looked up and
        // driven.
        Frames(30);
        for (VehicleController* v : GameManagerOffline::sVehicles)
            if (v->IsTrueLocalPlayer()) car = v;
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use car
        // without checking it.
        ASSERT_NE(car, nullptr);
    }
    void TearDown() override {
        // The engine is a member and still alive here, so this clears the static state while the
        // scene exists. No frame may run after it.
        GameController::ResetClassStateForTests();
        GameManagerOffline::sVehicles.clear();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.RunFrame();
    }
    // Centre of an on-screen control in the reference frame (origin top left).
    eng::Vec2 Centre(const char* path) {
        // The position is read from the layout, so that is brought up to date first. The division
        // below turns window pixels into the reference units InjectPointer expects.
        ui.UpdateLayout();
        eng::GameObject* object = eng::FindObject(path);
        EXPECT_NE(object, nullptr) << path;
        const eng::Vec2 px = eng::RectTransform::Of(*object).ScreenCenter();
        const float scale = eng::Canvas::ScaleFactor(eng::Screen::Width(), eng::Screen::Height());
        return {px.x / scale, px.y / scale};
    }

    eng::Engine engine;
    eng::InputSystem input{{.pollSdl = false}};
    eng::UiSystem ui;
    eng::PhysicsWorld physics;
    // Not owned: it points into the loaded scene and is valid only while that scene is.
    VehicleController* car = nullptr;
};

TEST_F(BenchControls, KeysDriveAndBrakeThroughThePedalFlags) {
    struct Case {
        eng::Key key;
        bool gas;
    };
    for (const Case c : {Case{eng::Key::Right, true}, Case{eng::Key::D, true}, Case{eng::Key::Left, false},
                         Case{eng::Key::A, false}}) {
        SCOPED_TRACE(static_cast<int>(c.key));
        input.InjectKey(c.key, true);
        Frames(10);
        EXPECT_EQ(GameController::IsGasPressed(), c.gas);
        // Each key must set its own pedal and leave the other alone, so the brake is expected to
        // be the opposite of the gas.
        EXPECT_EQ(GameController::IsBrakePressed(), !c.gas);
        input.InjectKey(c.key, false);
        Frames(1);
        EXPECT_FALSE(GameController::IsGasPressed());
        EXPECT_FALSE(GameController::IsBrakePressed());
    }
    input.InjectKey(eng::Key::Right, true);
    Frames(60);
    EXPECT_GT(car->Movement(), 1000.0f);
    EXPECT_GT(car->gameObject().Position().x, 1.0f) << "the vehicle drives off";
}

TEST_F(BenchControls, ThePedalsHoldWhileTouchedAndTogetherWithTheKeys) {
    input.InjectPointer(1, Centre("Canvas/ButtonGas"), true);
    Frames(2);
    EXPECT_TRUE(GameController::IsGasPressed());
    // A second pointer id stands for a second finger. With the same id this would move the first
    // finger off the gas.
    input.InjectPointer(2, Centre("Canvas/ButtonBrake"), true);
    Frames(2);
    EXPECT_TRUE(GameController::IsGasPressed()) << "two thumbs, two pedals";
    EXPECT_TRUE(GameController::IsBrakePressed());
    input.InjectPointer(2, Centre("Canvas/ButtonBrake"), false);
    Frames(1);
    EXPECT_FALSE(GameController::IsBrakePressed());

    // Gas is now held by a finger and a key at once. The flag must stay set until both have let
    // go, so releasing the key may not simply clear it.
    input.InjectKey(eng::Key::Right, true);
    Frames(2);
    input.InjectKey(eng::Key::Right, false);
    Frames(2);
    EXPECT_TRUE(GameController::IsGasPressed()) << "letting go of the key leaves the held pedal pressed";
    input.InjectPointer(1, Centre("Canvas/ButtonGas"), false);
    Frames(1);
    EXPECT_FALSE(GameController::IsGasPressed());
}

TEST_F(BenchControls, GamepadTriggersPressPastHalfAndReleaseBelowAThird) {
    input.InjectGamepadAxis(eng::GamepadAxis::RightTrigger, 0.8f);
    Frames(1);
    EXPECT_TRUE(GameController::IsGasPressed());
    // 0.4 lies between the release point and the press point, where the trigger keeps the state it
    // had. Coming down from 0.8 it stays pressed, while the left trigger below reaches the same
    // 0.4 from rest and is not pressed.
    input.InjectGamepadAxis(eng::GamepadAxis::RightTrigger, 0.4f);
    Frames(1);
    EXPECT_TRUE(GameController::IsGasPressed()) << "still held at 0.4";
    input.InjectGamepadAxis(eng::GamepadAxis::RightTrigger, 0.2f);
    Frames(1);
    EXPECT_FALSE(GameController::IsGasPressed());
    input.InjectGamepadAxis(eng::GamepadAxis::LeftTrigger, 0.4f);
    Frames(1);
    EXPECT_FALSE(GameController::IsBrakePressed()) << "0.4 from rest is not a press";
    input.InjectGamepadAxis(eng::GamepadAxis::LeftTrigger, 0.6f);
    Frames(1);
    EXPECT_TRUE(GameController::IsBrakePressed());
}

class AidTest : public VehicleTest {};

TEST_F(AidTest, TheAidHoldsGasOnTheGroundAndLevelsTheBodyInTheAir) {
    Flat();
    VehicleController& car = Player(0, 5.0f);
    eng::GameObject& aidObject = eng::CreateObject("Aid");
    AutoDrive& aid = aidObject.AddComponent<AutoDrive>();
    engine.GoLive(aidObject);
    // These frames let the aid find the player's vehicle by itself and write its choice to the
    // pedal flags.
    Frames(20);
    EXPECT_EQ(aid.Target(), &car);
    EXPECT_EQ(aid.Decide(car), AutoDrive::Pedals::Gas);
    EXPECT_TRUE(GameController::IsGasPressed());

    // No frame runs from here on. The jump flag and the pose set by hand therefore stay as they
    // are while Decide is asked directly.
    car.IsVehicleJump(true);
    struct Case {
        float angleDeg;
        AutoDrive::Pedals pedals;
    };
    // Gas turns the body nose up and brake turns it nose down, so each is chosen against the tilt.
    // Two degrees is close enough to level to need neither.
    for (const Case c : {Case{30.0f, AutoDrive::Pedals::Brake}, Case{-30.0f, AutoDrive::Pedals::Gas},
                         Case{2.0f, AutoDrive::Pedals::None}}) {
        car.SetRigidBody(false);
        car.Body()->Rotation(c.angleDeg);
        // With no spin left, the angle alone decides the answer.
        car.Body()->AngularVelocityDegPerSec(0.0f);
        EXPECT_EQ(aid.Decide(car), c.pedals) << "body at " << c.angleDeg << " degrees over flat ground";
    }
    car.Body()->Rotation(0.0f);
    car.Body()->AngularVelocityDegPerSec(0.0f);
    car.SetRigidBody(true);
    // At angle 0 without spin the aid would press nothing, as it does at 2 degrees. Gas is chosen
    // because the spin of 200 degrees per second would soon push the nose down.
    car.Body()->AngularVelocityDegPerSec(-200.0f);
    EXPECT_EQ(aid.Decide(car), AutoDrive::Pedals::Gas) << "level now, but diving fast";
    // The gas flag is still set from the earlier frames. It must be cleared by the switch-off
    // itself, as no frame follows to do it.
    aidObject.SetActive(false);
    EXPECT_FALSE(GameController::IsGasPressed()) << "switched off, it lets go";
}

}  // namespace
}  // namespace vehicle_test
