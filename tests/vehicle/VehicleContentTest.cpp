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

// Feeds the vehicle content parsers small JSON texts with one bad value each and checks that a
// single message names the place and that the defaults stay. A table row carries the test's name,
// the text and the start of the expected message; one table drives the tuning parser, the other
// the art parser. Wheel placement is tested apart, as it needs the parsed art and the tuning
// together. The last test registers the shipped templates and expects no logged error.
struct BadValue {
    const char* name;
    const char* doc;
    const char* message;
};

// An empty fixture of its own for each parser: a table is bound to a fixture class, so sharing one
// would run every row through both parsers.
class BadTuning : public testing::TestWithParam<BadValue> {};

TEST_P(BadTuning, IsReportedWithItsPlaceAndLeavesTheDefault) {
    std::vector<std::string> errors;
    const VehicleTuning t = ParseVehicleTuning(json::parse(GetParam().doc), "Prefabs/Vehicles/Test.json", errors);
    // Fatal, because errors[0] is read next. Exactly one message also shows that a bad value does
    // not set off further complaints.
    ASSERT_EQ(errors.size(), 1u) << testing::PrintToString(errors);
    // Only the start is compared, so a row may leave out the end of a message, such as an upper
    // limit after "must be > 0".
    EXPECT_THAT(errors[0], testing::StartsWith(GetParam().message));
    // Compared with a default-constructed tuning and not with written numbers, so the test still
    // holds when a default is changed.
    const VehicleTuning defaults;
    EXPECT_EQ(t.speed, defaults.speed);
    EXPECT_EQ(t.bodyMassKg, defaults.bodyMassKg);
    EXPECT_EQ(t.motorTorqueNm, defaults.motorTorqueNm);
    EXPECT_EQ(t.suspensionFrequency, defaults.suspensionFrequency);
    // A front radius is unset by default, and the refused 1000 must leave it so.
    EXPECT_FALSE(t.frontRadius);
}

// The numbers are valid JSON, so parsing succeeds and the range check has to catch them. 1e300
// fits a double but not a float, so it must be checked before any narrowing.
const BadValue kBadTunings[] = {
    {"HugeSpeed", R"({"speed": 1e300})", "Prefabs/Vehicles/Test.json: speed must be > 0 and at most 20000"},
    {"NegativeMass", R"({"body": {"mass": -4}})", "Prefabs/Vehicles/Test.json: body: mass must be > 0"},
    {"TorqueAsText", R"({"wheels": {"motorTorque": "lots"}})", "Prefabs/Vehicles/Test.json: wheels: motorTorque must be a number"},
    {"WheelOfAKilometre", R"({"wheels": {"radius": {"front": 1000}}})",
     "Prefabs/Vehicles/Test.json: wheels: radius: front must be > 0 and at most 5"},
    {"StiffSpring", R"({"suspension": {"frequency": 1e30}})", "Prefabs/Vehicles/Test.json: suspension: frequency must be > 0"},
    {"NoThirst", R"({"fuelUse": 0})", "Prefabs/Vehicles/Test.json: fuelUse must be at least 0.2 and at most 5"},
    {"SinksInSand", R"({"softGround": -1})", "Prefabs/Vehicles/Test.json: softGround must be at least 0 and at most 2"},
    {"UnknownKey", R"({"sped": 1400})", "Prefabs/Vehicles/Test.json: unknown key 'sped'"},
};
// GoogleTest takes the row's name into the test name, so names must be unique and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, BadTuning, testing::ValuesIn(kBadTunings),
                         [](const testing::TestParamInfo<BadValue>& p) { return std::string(p.param.name); });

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
    // Holds whether a list of five is dropped or cut short, and leaves room for the one part of
    // the row whose order is bad.
    EXPECT_LE(art.parts.size(), 4u);
}

// A bad number refuses the whole pair or rectangle, not just one coordinate: [1e9, 0] leaves
// frontWheel at its default. Parts are counted from 1 in the messages, so the first entry is "part
// 1".
const BadValue kBadArt[] = {
    {"BodyOfALightYear", R"({"bodySize": [1e30, 1]})", "layout.json: Test: bodySize must lie within 0 and 10"},
    {"WheelFarAway", R"({"frontWheel": [1e9, 0]})", "layout.json: Test: frontWheel must lie within -10 and 10"},
    {"WheelOfThreeNumbers", R"({"frontWheel": [1, 2, 3]})", "layout.json: Test: frontWheel must be [x, y]"},
    {"RoofInOrbit", R"({"roof": [0, 1e12, 1, 1]})", "layout.json: Test: roof must be [x, y, width, height] within 10 m"},
    {"FiveParts", R"({"parts": [{}, {}, {}, {}, {}]})", "layout.json: Test: parts must be a list of at most 4"},
    {"DrawOrderOfABillion", R"({"order": {"body": 1000000000}})", "layout.json: Test: order: body must be a whole number from -1000"},
    // 2^64-1 read as a signed number would be -1, a good order.
    {"DrawOrderOf2To64", R"({"order": {"wheels": 18446744073709551615}})",
     "layout.json: Test: order: wheels must be a whole number from -1000"},
    {"PartOrderOf2To64", R"({"parts": [{"order": 18446744073709551615}]})",
     "layout.json: Test: part 1: order must be a whole number from -1000"},
};
INSTANTIATE_TEST_SUITE_P(Table, BadArt, testing::ValuesIn(kBadArt),
                         [](const testing::TestParamInfo<BadValue>& p) { return std::string(p.param.name); });

// Wheels that cannot roll or that pull the body apart: the model is built from the plain shape.
TEST(VehicleContent, WheelsTogetherOrBeyondTheBodyAreRefused) {
    struct Case {
        const char* name;
        const char* doc;
        const char* message;  // empty: placed well
    };
    // In the second row the wheels are 0.6 m apart, less than the two default radii together; in
    // the last they are 1.6 m apart and pass. The third row moves only the front wheel, and its 9
    // m is within the parser's limit of 10, so only the placement check can refuse it.
    const Case cases[] = {
        {"both at [0, 0]", R"({"frontWheel": [0, 0], "backWheel": [0, 0]})",
         "layout.json: Test: frontWheel and backWheel must be at least their two radii apart"},
        {"tyres overlapping", R"({"frontWheel": [0.3, -0.4], "backWheel": [-0.3, -0.4]})",
         "layout.json: Test: frontWheel and backWheel must be at least their two radii apart"},
        {"a wheel 9 m out", R"({"frontWheel": [9, -0.4]})", "layout.json: Test: frontWheel must lie within the body's reach"},
        {"the shipped kind", R"({"bodySize": [2.6, 1.0], "frontWheel": [0.8, -0.4], "backWheel": [-0.8, -0.4]})", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> errors;
        const VehicleArt art = ParseVehicleArt(json::parse(c.doc), "layout.json: Test", errors);
        // The parser must accept each text, since the values are fine one by one. The same list
        // then goes to WheelsArePlaced, so it has to be empty here for the count below to cover
        // the placement message alone.
        ASSERT_TRUE(errors.empty()) << testing::PrintToString(errors);
        const bool placed = WheelsArePlaced(art, VehicleTuning{}, "layout.json: Test", errors);
        EXPECT_EQ(placed, std::string(c.message).empty());
        if (!placed) {
            ASSERT_EQ(errors.size(), 1u) << testing::PrintToString(errors);
            EXPECT_THAT(errors[0], testing::StartsWith(c.message));
        }
    }
    // The tuning's radii count: wheels 1.2 m apart with tyres of 0.7 m touch.
    std::vector<std::string> errors;
    // The sum of both radii is what counts: 0.7 + 0.7 = 1.4 m, more than the 1.2 m between the
    // default wheels.
    VehicleTuning big;
    big.frontRadius = big.backRadius = 0.7f;
    EXPECT_FALSE(WheelsArePlaced(VehicleArt{}, big, "Test", errors));
}

TEST(VehicleContent, TheShippedTemplatesLoadWithoutAWord) {
    // The resource root is shared by the whole process, so it is saved here and put back at the
    // end for the tests that follow.
    const std::filesystem::path previous = eng::Resources::Root();
    eng::Resources::SetRoot(CREST_RESOURCES);
    // The recorder has to exist before the registration, or errors logged while loading would be
    // missed.
    crest_test::LogRecorder log;
    RegisterVehicleTemplates();
    // Not fatal on purpose: an ASSERT would leave the test at once and skip restoring the root.
    EXPECT_TRUE(log.errors.empty()) << testing::PrintToString(log.errors);
    eng::Resources::SetRoot(previous);
}

}  // namespace
