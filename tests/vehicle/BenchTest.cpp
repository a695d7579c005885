// The Bench scene driven by the driving aid, for every vehicle, and the command line that runs it.
#include <gtest/gtest.h>


#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/resources/PreferenceStore.h"
#include "engine/resources/Resources.h"
#include "race/GameManagerOffline.h"
#include "scenes/BenchScene.h"
#include "scenes/LaunchOptions.h"
#include "scenes/VehicleTemplates.h"
#include "state/Catalogue.h"
#include "state/GameController.h"
#include "vehicle/CarBrokenCheck.h"
#include "vehicle/VehicleController.h"
#include "support/GameReset.h"
#include "support/RunGame.h"

namespace {

class BenchDriveTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        ResetGameForTests();
    }
    void TearDown() override {
        // Launch options, race state and the vehicle list are static and outlive the test's
        // engine. Left as they are, they would reach the next vehicle's run.
        LaunchOptions::Clear();
        GameController::ResetClassStateForTests();
        GameManagerOffline::sVehicles.clear();
    }
};

// The bar for every vehicle: a minute of the aid gets it past the climb, the jump and
// the bumps.
TEST_P(BenchDriveTest, TheAidDrivesEveryVehiclePastTheJumpWithinAMinute) {
    const int id = GetParam();
    // The options have to be in place before the scene loads, since they choose which vehicle it
    // is built with and who drives.
    LaunchOptions::Set("vehicle", std::to_string(id));
    LaunchOptions::Set("autodrive", "");
    eng::Engine engine;
    eng::PhysicsWorld physics;
    engine.AddSystem(&physics);
    RegisterVehicleTemplates();
    engine.RegisterScene("Bench", -1, BuildBenchScene);
    ASSERT_TRUE(engine.LoadSceneNow("Bench"));

    eng::Ref<VehicleController> car;
    float maxX = 0.0f;
    for (int frame = 0; frame < 60 * 60; ++frame) {
        engine.RunFrame();
        // The player's vehicle is looked up after each frame until it appears in the list, and
        // then kept.
        if (!car)
            for (VehicleController* v : GameManagerOffline::sVehicles)
                if (v->IsTrueLocalPlayer()) car = v;
        // The furthest point counts, not the last one, so a vehicle that rolls back after passing
        // the mark still passes.
        if (car) maxX = std::max(maxX, car->gameObject().Position().x);
    }
    ASSERT_TRUE(car);
    SCOPED_TRACE(Catalogue::VehicleTemplateName(id));
    EXPECT_EQ(VehicleIdOf(car->gameObject()), id);
    EXPECT_GT(maxX, 250.0f);
    EXPECT_EQ(car->gameObject().GetComponentInChildren<CarBrokenCheck>()->ServiceCalls(), 0) << "landed upright";
    EXPECT_EQ(GameController::Fuel(), GameController::MAX_FUEL()) << "the bench has no fuel meter";
}

INSTANTIATE_TEST_SUITE_P(AllVehicles, BenchDriveTest, ::testing::Range(0, Catalogue::kVehicles),
                         [](const ::testing::TestParamInfo<int>& param) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names and wants each to be unique, so the template names must keep
                             // to that as well.
                             return Catalogue::VehicleTemplateName(param.param);
                         });

using ProgramRun = GameRun;

ProgramRun Crestrun(const std::string& args) { return RunGame("--headless " + args); }

TEST(BenchCommandLine, ReportPrintsOneJsonLineAboutThePlayersVehicleAtExit) {
    const ProgramRun run = Crestrun("--scene Bench --vehicle 5 --autodrive --quit-after 4 --report");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // The search for the last opening brace finds the start of the report only while the report is
    // one flat object. A nested object would move the cut into its middle.
    const std::string last = run.output.substr(run.output.rfind('{'));
    const nlohmann::json line = nlohmann::json::parse(last);
    // Five keys are checked below by name, so the count also fails the test when a key is added.
    EXPECT_EQ(line.size(), 5u) << last;
    EXPECT_EQ(line.at("vehicle"), 5);
    EXPECT_GT(line.at("x").get<float>(), 10.0f) << "four seconds of gas";
    // maxX is the furthest x so far, so it can't be below the final one.
    EXPECT_GE(line.at("maxX").get<float>(), line.at("x").get<float>());
    EXPECT_EQ(line.at("flips"), 0);
    EXPECT_EQ(line.at("fuel"), 180);
}

TEST(BenchCommandLine, AVehicleNumberOutsideTheCatalogueIsRefused) {
    for (const char* bad : {"13", "-1", "two"}) {
        // The option comes last so that the bad value can simply be appended. The cases are a
        // number too high, a negative one and a word.
        const ProgramRun run = Crestrun(std::string("--scene Bench --quit-after 1 --vehicle ") + bad);
        // Exit code 2 sets a refused argument apart from a normal end, which gives 0.
        EXPECT_EQ(run.exitCode, 2) << bad << ": " << run.output;
        EXPECT_NE(run.output.find("not a vehicle number"), std::string::npos) << run.output;
    }
}

}  // namespace
