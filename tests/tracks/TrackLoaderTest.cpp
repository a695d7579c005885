// Expanding a track file into its ground line and objects, and the messages for bad content.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "engine/resources/Resources.h"
#include "resources/TempFolder.h"
#include "scenes/TrackLayout.h"

#include <sys/stat.h>

namespace {

using nlohmann::json;

// The smallest valid track: flat from -40 to 1060.
json MinimalTrack() {
    // With no fromX the ground starts at -40, so 1100 m of it ends at 1060, exactly the least that
    // is accepted. Shortening it would make each row below fail for the wrong reason.
    return json::parse(R"({ "name": "Test", "theme": "City",
                            "ground": { "segments": [ { "type": "flat", "length": 1100 } ] } })");
}

// The segments are laid one after another from x = -40 at height 2. The flat ends at 100, the
// slope at 140 on height 8, the ramp's lip is at 152 on height 11, its gap ends at 162, its
// landing at 192 on height 6, the bumps at 204 and the last flat at 1204. The expected values
// below follow from this walk, so changing one length shifts those after it.
TEST(TrackLoader, ExpandsSegmentsEndToEndAndPlacesObjectsOnTheGround) {
    const json doc = json::parse(R"({
        "name": "Test", "theme": "City", "weather": "snow", "dark": true, "gravity": -4.5,
        "ground": { "startY": 2, "segments": [
            { "type": "flat", "length": 140 },
            { "type": "slope", "length": 40, "rise": 6, "note": "up" },
            { "type": "ramp", "length": 12, "rise": 3, "gap": 10, "depth": 1, "drop": 5, "landing": 30 },
            { "type": "bumps", "length": 12, "height": 0.3, "spacing": 3, "soft": 0.8 },
            { "type": "flat", "length": 1000 } ] },
        "coins": [ { "from": 0, "to": 20, "every": 5 }, { "from": 300, "to": 310, "count": 3, "lift": 0.5 } ],
        "fuel": [ { "x": 300 }, { "x": 150 } ],
        "decor": [ { "sprite": "Decor1", "from": 10, "every": 500, "to": 1000, "scale": 2, "behind": false } ] })");
    std::string error;
    const auto track = LoadTrackLayout(doc, "Tracks/Test.json", &error);
    // Stops the test on failure, since each check below dereferences the track.
    ASSERT_TRUE(track) << error;

    EXPECT_EQ(track->weather, TrackWeather::Snow);
    EXPECT_TRUE(track->isDark);
    EXPECT_FLOAT_EQ(track->gravity, -4.5f);
    // The document gives no fromX, so this is the default start.
    EXPECT_FLOAT_EQ(track->ground.front().x, -40.0f);
    EXPECT_NEAR(track->GroundHeightAt(50.0f), 2.0f, 1e-4f);
    // 2 at the start plus the slope's rise of 6.
    EXPECT_NEAR(track->GroundHeightAt(100.0f + 40.0f), 8.0f, 1e-4f);     // top of the slope
    EXPECT_NEAR(track->GroundHeightAt(140.0f + 12.0f), 11.0f, 1e-4f);    // the lip
    // Halfway across the 10 m gap the ground lies the full depth of 1 below the lip at 11.
    EXPECT_NEAR(track->GroundHeightAt(152.0f + 5.0f), 10.0f, 1e-4f);     // bottom of the dip
    EXPECT_NEAR(track->GroundHeightAt(162.0f), 11.0f, 1e-4f);            // the dip climbs back to the lip
    // 8 at the foot of the ramp, plus 3, minus 5.
    EXPECT_NEAR(track->GroundHeightAt(500.0f), 6.0f, 1e-4f);             // landed: rise 3, drop 5
    EXPECT_NEAR(track->GroundHeightAt(5000.0f), 6.0f, 1e-4f);            // clamped past the end
    // -40 + 140 + 40 + (12 + 10 + 30) + 12 + 1000 = 1204; a ramp takes up its gap and landing as
    // well as its length.
    EXPECT_FLOAT_EQ(track->GroundEndX(), 1204.0f);
    EXPECT_NEAR(track->SlopeDegAt(50.0f), 0.0f, 1e-4f);
    EXPECT_GT(track->SlopeDegAt(120.0f), 0.0f);
    // The range stops at 99, just short of the slope that begins at 100.
    EXPECT_NEAR(track->MaxSlopeDeg(-40.0f, 99.0f), 0.0f, 1e-4f);

    ASSERT_EQ(track->jumps.size(), 1u);
    EXPECT_FLOAT_EQ(track->jumps[0].lipX, 152.0f);
    // The landing ends 40 m past the lip: a gap of 10 and then 30 of landing.
    EXPECT_FLOAT_EQ(track->jumps[0].landX, 192.0f);
    ASSERT_EQ(track->soft.size(), 1u);   // the bumps are soft ground, nothing else is
    // The soft stretch covers just its own segment, from the landing's end at 192 for 12 m.
    EXPECT_FLOAT_EQ(track->soft[0].minX, 192.0f);
    EXPECT_FLOAT_EQ(track->soft[0].maxX, 204.0f);
    EXPECT_FLOAT_EQ(track->soft[0].drag, 0.8f);

    // No startX is given either, so the start is x = 0, where the ground is at 2.
    EXPECT_EQ(track->respawn, (eng::Vec2{0.0f, 2.0f + kTrackSpawnHeight}));
    // A run includes both ends: 0 to 20 every 5 places five coins, and a count of 3 places them at
    // 300, 305 and 310.
    ASSERT_EQ(track->coins.size(), 5u + 3u);
    // Coins float 1.2 above the ground by default, here over the flat at height 2.
    EXPECT_EQ(track->coins[4], (eng::Vec2{20.0f, 3.2f}));
    // Index 6 is the middle coin of the second run, where the lift of 0.5 comes on top of the
    // usual 1.2.
    EXPECT_NEAR(track->coins[6].y - track->GroundHeightAt(305.0f), 1.7f, 1e-4f);   // the arc's top
    ASSERT_EQ(track->fuelCans.size(), 2u);
    // The file lists 300 before 150.
    EXPECT_FLOAT_EQ(track->fuelCans[0].x, 150.0f);                        // sorted
    EXPECT_NEAR(track->fuelCans[1].y, 6.0f + 1.0f, 1e-4f);
    // 10 and 510 fit; the next step, 1010, lies past the run's end at 1000.
    ASSERT_EQ(track->decor.size(), 2u);
    EXPECT_EQ(track->decor[1].position, (eng::Vec2{510.0f, 6.0f}));
    EXPECT_FLOAT_EQ(track->decor[1].scale, 2.0f);
    EXPECT_FALSE(track->decor[1].isBehind);

    // The nets lie behind the wall, below the lowest ground and past the end, never on the track.
    EXPECT_FLOAT_EQ(track->backWallX, -30.0f);
    EXPECT_LT(track->bottomY, 2.0f);
    for (const TrackRect& zone : track->respawnZones) EXPECT_FALSE(zone.Contains(track->respawn));
    ASSERT_EQ(track->destroyZones.size(), 1u);
    // 16 m beyond the ground's end at 1204, level with its last height. The point in the next
    // check is still over the track, 1 m above it.
    EXPECT_TRUE(track->destroyZones[0].Contains({1220.0f, 6.0f}));
    EXPECT_FALSE(track->destroyZones[0].Contains({1150.0f, 7.0f}));
}

struct BadTrack {
    const char* name;
    // A merge patch removes a key set to null, merges objects key by key and replaces arrays
    // whole. So a patch with only fromX keeps the valid segments, while one with segments swaps
    // all of them.
    const char* patch;       // JSON merge patch applied to MinimalTrack()
    // Only the beginning is compared, so a row can leave out the computed part, such as the angle
    // in TooSteep.
    const char* message;     // the error, or its beginning
};

class TrackLoaderErrors : public testing::TestWithParam<BadTrack> {};

// The path is only the label that messages begin with; the document comes from memory, so no such
// file is read.
TEST_P(TrackLoaderErrors, NameWhatAndWhere) {
    json doc = MinimalTrack();
    doc.merge_patch(json::parse(GetParam().patch));
    std::string error;
    EXPECT_FALSE(LoadTrackLayout(doc, "Tracks/Map_3.json", &error));
    EXPECT_THAT(error, testing::StartsWith(GetParam().message)) << GetParam().patch;
}

// Segments and entries are counted from 1 in the messages. Some rows depend on sums:
// GroundPastItsLimit reaches -40 + 2000 + 1500 = 3460, and in TooManyCoins each run places 2001
// coins, so two runs make 4002 and the third would pass 5000. Its spacing is the smallest allowed,
// so the spacing check does not refuse it first.
const BadTrack kBadTracks[] = {
    {"NoName", R"({"name": null})", "Tracks/Map_3.json: 'name' is missing"},
    {"NoGround", R"({"ground": null})", "Tracks/Map_3.json: 'ground' is missing"},
    {"ZeroLength", R"({"ground": {"segments": [{"type": "flat", "length": 60}, {"type": "flat", "length": 0}]}})",
     "Tracks/Map_3.json: segment 2: length must be > 0"},
    {"LengthNotANumber", R"({"ground": {"segments": [{"type": "flat", "length": "long"}]}})",
     "Tracks/Map_3.json: segment 1: length must be a number"},
    {"SegmentNotAnObject", R"({"ground": {"segments": [5]}})", "Tracks/Map_3.json: segment 1: must be an object"},
    {"UnknownType", R"({"ground": {"segments": [{"type": "loop", "length": 10}]}})",
     "Tracks/Map_3.json: segment 1: unknown type 'loop'"},
    {"MisspeltKey", R"({"ground": {"segments": [{"type": "ramp", "length": 12, "rise": 3, "landng": 9}]}})",
     "Tracks/Map_3.json: segment 1: unknown key 'landng'"},
    {"TooSteep", R"({"ground": {"segments": [{"type": "flat", "length": 60}, {"type": "slope", "length": 20, "rise": 12}, {"type": "flat", "length": 1100}]}})",
     "Tracks/Map_3.json: segment 2: slope reaches "},
    {"DepthWithoutGap", R"({"ground": {"segments": [{"type": "ramp", "length": 12, "rise": 3, "depth": 1}]}})",
     "Tracks/Map_3.json: segment 1: depth needs a gap"},
    {"PeakAtTheEnd", R"({"ground": {"segments": [{"type": "crest", "length": 30, "height": 2, "peak": 1}]}})",
     "Tracks/Map_3.json: segment 1: peak must lie between 0 and 1"},
    {"EaseTooLong", R"({"ground": {"segments": [{"type": "slope", "length": 30, "rise": 2, "ease": 20}]}})",
     "Tracks/Map_3.json: segment 1: ease must be > 0 and at most half the length"},
    {"TooShort", R"({"ground": {"segments": [{"type": "flat", "length": 500}]}})",
     "Tracks/Map_3.json: ground: segments end at x = 460.0; they must reach 1060.0"},
    {"StartsTooLate", R"({"ground": {"fromX": -20}})", "Tracks/Map_3.json: ground: fromX must be <= -40.0"},
    {"StartAgainstTheWall", R"({"startX": -25})", "Tracks/Map_3.json: startX must lie on the ground at least 8 m"},
    {"CoinOffTheGround", R"({"coins": [{"x": 2000}]})",
     "Tracks/Map_3.json: coin entry 1: x = 2000.0 is off the ground (-40.0 to 1060.0)"},
    {"CoinsTooDense", R"({"coins": [{"x": 5}, {"from": 10, "to": 20, "every": 0}]})",
     "Tracks/Map_3.json: coin entry 2: every must be at least 0.5"},
    {"CoinRunBackwards", R"({"coins": [{"from": 20, "to": 10, "count": 3}]})",
     "Tracks/Map_3.json: coin entry 1: to must not be less than from"},
    {"FuelWithoutX", R"({"fuel": [{"height": 1}]})", "Tracks/Map_3.json: fuel entry 1: 'x' is missing"},
    {"DecorWithoutSprite", R"({"decor": [{"x": 10}]})", "Tracks/Map_3.json: decor entry 1: 'sprite' is missing"},
    {"UnknownWeather", R"({"weather": "fog"})", "Tracks/Map_3.json: weather must be \"none\", \"snow\" or \"rain\""},
    {"UpwardGravity", R"({"gravity": 9.81})", "Tracks/Map_3.json: gravity must be at least -50 and at most -0.5 (not 9.81)"},
    {"QuicksandDrag", R"({"drag": 40})", "Tracks/Map_3.json: drag must be at least 0 and at most 3 (not 40)"},
    {"BogOfNoReturn", R"({"ground": {"segments": [{"type": "flat", "length": 1100, "soft": 9}]}})",
     "Tracks/Map_3.json: segment 1: soft must be at least 0 and at most 3 (not 9)"},
    {"CoinsWorthNothing", R"({"coinValue": 0})", "Tracks/Map_3.json: coinValue must be at least 1 and at most 100"},
    {"FuelCanOverTheTank", R"({"fuelValue": 500})", "Tracks/Map_3.json: fuelValue must be at least 1 and at most 180"},
    // Numbers out of any sane range are refused before anything is expanded from them: each of
    // these once crashed, ran for half a minute, took gigabytes or gave a race without end.
    {"CoinRunToTenBillion", R"({"coins": [{"from": 10, "to": 1e10, "every": 1}]})",
     "Tracks/Map_3.json: coin entry 1: x = 10000000000.0 is off the ground"},
    {"SegmentOfABillionMetres", R"({"ground": {"segments": [{"type": "flat", "length": 1e9}]}})",
     "Tracks/Map_3.json: segment 1: length must be > 0 and at most 3040 (not 1e+09)"},
    {"GroundPastItsLimit", R"({"ground": {"segments": [{"type": "flat", "length": 2000}, {"type": "hills", "length": 1500, "height": 1, "wavelength": 20}]}})",
     "Tracks/Map_3.json: segment 2: the ground would reach x = 3460.0, past the limit of 3000.0"},
    {"CrushingGravity", R"({"gravity": -1e300})", "Tracks/Map_3.json: gravity must be at least -50 and at most -0.5 (not -1e+300)"},
    {"DustBumps", R"({"ground": {"segments": [{"type": "bumps", "length": 1100, "height": 0.1, "spacing": 1e-9}]}})",
     "Tracks/Map_3.json: segment 1: spacing must be at least 0.5 and at most 500"},
    {"TowerHill", R"({"ground": {"segments": [{"type": "hills", "length": 1100, "height": 1e6, "wavelength": 20}]}})",
     "Tracks/Map_3.json: segment 1: height must be at least -50 and at most 50"},
    {"RampOfAMillionMetres", R"({"ground": {"segments": [{"type": "ramp", "length": 12, "rise": 3, "landing": 1e6}]}})",
     "Tracks/Map_3.json: segment 1: landing must be > 0 and at most 500"},
    {"FarBehindTheStart", R"({"ground": {"fromX": -1e12}})", "Tracks/Map_3.json: ground: fromX must be at least -1000"},
    {"StartInOrbit", R"({"ground": {"startY": 1e300}})", "Tracks/Map_3.json: ground: startY must be at least -1000 and at most 1000"},
    {"CoinInOrbit", R"({"coins": [{"x": 5, "height": 1e30}]})", "Tracks/Map_3.json: coin entry 1: height must be at least -100"},
    {"GiantDecor", R"({"decor": [{"sprite": "Decor1", "x": 5, "scale": 1e9}]})",
     "Tracks/Map_3.json: decor entry 1: scale must be > 0 and at most 20"},
    {"TooManyCoins", R"({"coins": [{"from": 0, "to": 1000, "every": 0.5}, {"from": 0, "to": 1000, "every": 0.5}, {"from": 0, "to": 1000, "every": 0.5}]})",
     "Tracks/Map_3.json: coin entry 3: places 2001 more objects; a track holds at most 5000"},
    {"BadColour", R"({"palette": {"skyTop": "blue"}})", "Tracks/Map_3.json: palette: skyTop must be a colour like \"#88ccff\""},
    {"UnknownTopLevelKey", R"({"gravty": -9.81})", "Tracks/Map_3.json: unknown key 'gravty'"},
};

// The row's name becomes part of the test's name, so it must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Table, TrackLoaderErrors, testing::ValuesIn(kBadTracks),
                         [](const testing::TestParamInfo<BadTrack>& p) { return std::string(p.param.name); });

TEST(TrackLoader, FileErrorsNameTheResource) {
    std::string error;
    // The first argument is the file to open, the second the name that messages use, so the real
    // path need not match the resource.
    EXPECT_FALSE(LoadTrackLayoutFile("/nonexistent/Map_9.json", "Tracks/Map_9.json", &error));
    EXPECT_THAT(error, testing::StartsWith("Tracks/Map_9.json: cannot read"));
    // Map indices count from 0, file names from 1.
    EXPECT_EQ(TrackResourcePath(0), "Tracks/Map_1");

    // Only regular files, bounded: a FIFO would wait for ever, a nesting bomb would take the game down.
    crest_test::TempFolder folder;
    // If no FIFO could be made, the next check would meet a missing file and a different message,
    // so the test stops here.
    ASSERT_EQ(::mkfifo((folder / "Map_9.json").c_str(), 0644), 0);
    EXPECT_FALSE(LoadTrackLayoutFile((folder / "Map_9.json").string(), "Tracks/Map_9.json", &error));
    EXPECT_THAT(error, testing::HasSubstr("is not a regular file"));
    // The brackets balance, so this is valid JSON and only the depth limit can refuse it.
    folder.Write("Deep.json", std::string(100000, '[') + std::string(100000, ']'));
    EXPECT_FALSE(LoadTrackLayoutFile((folder / "Deep.json").string(), "Tracks/Deep.json", &error));
    EXPECT_EQ(error, "Tracks/Deep.json: nested deeper than 32 levels");
}

TEST(TrackLoader, DecorSpritesThatNameNoPictureAreFound) {
    // The resource root is shared by the whole process, so the earlier one is kept and put back
    // after the lookup.
    const std::filesystem::path previous = eng::Resources::Root();
    eng::Resources::SetRoot(CREST_RESOURCES);
    std::string error;
    json doc = MinimalTrack();
    doc["decor"] = json::parse(R"([{"sprite": "Decor1", "x": 30}, {"sprite": "NoSuchPicture", "x": 40},
                                   {"sprite": "NoSuchPicture", "x": 50}])");
    // An unknown picture is not an error while loading: the layout is still built, and
    // MissingDecorSprites looks the names up separately.
    const auto layout = LoadTrackLayout(doc, "Tracks/Map_9.json", &error);
    ASSERT_TRUE(layout) << error;
    // The missing name is used twice but reported once, and Decor1, which exists in the build's
    // resources, is left out.
    EXPECT_EQ(MissingDecorSprites(*layout), std::vector<std::string>{"NoSuchPicture"});
    eng::Resources::SetRoot(previous);
    EXPECT_EQ(TrackResourcePath(7), "Tracks/Map_8");
}

}  // namespace
