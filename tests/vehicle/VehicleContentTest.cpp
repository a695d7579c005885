// Vehicle content files: every number is checked before it is used, and a bad value costs only
// that value (reported, the default kept), never a vehicle that explodes or cannot drive.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/resources/Resources.h"
#include "resources/TempFolder.h"
#include "scenes/VehicleTemplates.h"

namespace {

using nlohmann::json;

// Each row doubles as a gtest case. The name becomes the suffix of the test name, so it must be
// unique within its table and hold only letters, digits or underscores. The doc must be valid
// JSON, because json::parse throws on a syntax error before the code under test runs.
struct BadValue {
    const char* name;
    const char* doc;
    const char* message;
};

class BadTuning : public testing::TestWithParam<BadValue> {};

TEST_P(BadTuning, IsReportedWithItsPlaceAndLeavesTheDefault) {
    std::vector<std::string> errors;
    const VehicleTuning t = ParseVehicleTuning(json::parse(GetParam().doc), "Prefabs/Vehicles/Test.json", errors);
    // Stops the test here when the count is wrong, since errors[0] is read next. Exactly one entry
    // also proves that one bad value sets off no follow-up reports.
    ASSERT_EQ(errors.size(), 1u) << testing::PrintToString(errors);
    // Compares only the beginning, so a row may leave out the tail of a message, such as an upper
    // limit.
    EXPECT_THAT(errors[0], testing::StartsWith(GetParam().message));
    const VehicleTuning defaults;
    EXPECT_EQ(t.speed, defaults.speed);
    EXPECT_EQ(t.bodyMassKg, defaults.bodyMassKg);
    EXPECT_EQ(t.motorTorqueNm, defaults.motorTorqueNm);
    EXPECT_EQ(t.suspensionFrequency, defaults.suspensionFrequency);
    // The front radius counts as unset by default, so the rejected 1000 of WheelOfAKilometre must
    // leave it testing false.
    EXPECT_FALSE(t.frontRadius);
}

// Each row carries a single fault, as the test expects exactly one error. 1e300 is still a finite
// double, so it parses and has to be caught by the range check.
const BadValue kBadTunings[] = {
    {"HugeSpeed", R"({"speed": 1e300})", "Prefabs/Vehicles/Test.json: speed must be > 0 and at most 20000"},
    {"NegativeMass", R"({"body": {"mass": -4}})", "Prefabs/Vehicles/Test.json: body: mass must be > 0"},
    {"TorqueAsText", R"({"wheels": {"motorTorque": "lots"}})", "Prefabs/Vehicles/Test.json: wheels: motorTorque must be a number"},
    {"WheelOfAKilometre", R"({"wheels": {"radius": {"front": 1000}}})",
     "Prefabs/Vehicles/Test.json: wheels: radius: front must be > 0 and at most 5"},
    {"StiffSpring", R"({"suspension": {"frequency": 1e30}})", "Prefabs/Vehicles/Test.json: suspension: frequency must be > 0"},
    {"UnknownKey", R"({"sped": 1400})", "Prefabs/Vehicles/Test.json: unknown key 'sped'"},
};
INSTANTIATE_TEST_SUITE_P(Table, BadTuning, testing::ValuesIn(kBadTunings),
                         [](const testing::TestParamInfo<BadValue>& p) { return std::string(p.param.name); });

// A fixture of its own keeps the tables apart: every row given to a fixture runs through all of
// its TEST_P bodies, so sharing BadTuning would send art rows to the tuning parser.
class BadArt : public testing::TestWithParam<BadValue> {};

TEST_P(BadArt, IsReportedWithItsPlaceAndLeavesTheDefault) {
    std::vector<std::string> errors;
    const VehicleArt art = ParseVehicleArt(json::parse(GetParam().doc), "layout.json: Test", errors);
    ASSERT_EQ(errors.size(), 1u) << testing::PrintToString(errors);
    EXPECT_THAT(errors[0], testing::StartsWith(GetParam().message));
    const VehicleArt defaults;
    EXPECT_EQ(art.bodySize, defaults.bodySize);
    EXPECT_EQ(art.frontWheel, defaults.frontWheel);
    EXPECT_EQ(art.roofSize, defaults.roofSize);
    EXPECT_LE(art.parts.size(), 4u);
}

// 1000000000 still fits a 32-bit int, so the row needs a real range check and not just an overflow
// check.
const BadValue kBadArt[] = {
    {"BodyOfALightYear", R"({"bodySize": [1e30, 1]})", "layout.json: Test: bodySize must lie within 0 and 10"},
    {"WheelFarAway", R"({"frontWheel": [1e9, 0]})", "layout.json: Test: frontWheel must lie within -10 and 10"},
    {"WheelOfThreeNumbers", R"({"frontWheel": [1, 2, 3]})", "layout.json: Test: frontWheel must be [x, y]"},
    {"RoofInOrbit", R"({"roof": [0, 1e12, 1, 1]})", "layout.json: Test: roof must be [x, y, width, height] within 10 m"},
    {"FiveParts", R"({"parts": [{}, {}, {}, {}, {}]})", "layout.json: Test: parts must be a list of at most 4"},
    {"DrawOrderOfABillion", R"({"order": {"body": 1000000000}})", "layout.json: Test: order: body must be a whole number from -1000"},
};
INSTANTIATE_TEST_SUITE_P(Table, BadArt, testing::ValuesIn(kBadArt),
                         [](const testing::TestParamInfo<BadValue>& p) { return std::string(p.param.name); });

TEST(VehicleContent, TheShippedTemplatesLoadWithoutAWord) {
    const std::filesystem::path previous = eng::Resources::Root();
    eng::Resources::SetRoot(CREST_RESOURCES);
    crest_test::LogRecorder log;
    RegisterVehicleTemplates();
    // EXPECT rather than ASSERT, so a failure still reaches the line that puts the previous
    // resource root back for later tests.
    EXPECT_TRUE(log.errors.empty()) << testing::PrintToString(log.errors);
    eng::Resources::SetRoot(previous);
}

}  // namespace
