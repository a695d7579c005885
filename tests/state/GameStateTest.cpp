// The game state store: stored values and their defaults, colours, best times, locks, formatting.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "StateFixture.h"
#include "state/Formatting.h"
#include "state/PreferenceKeys.h"
#include "resources/TempFolder.h"

#include <climits>
#include <limits>

#include <nlohmann/json.hpp>

namespace {

// No key exists yet, so each getter here has to supply its own default: counts and indices start
// at 0, avatar and part levels at 1, and a name comes from the first entry of its table.
TEST_F(StateTest, FirstStartWithAnEmptyStoreShowsTheDefaults) {
    Enter("MainScene");
    EXPECT_EQ(GameController::GetPlayerName(), "Player");
    EXPECT_EQ(GameController::GetPlayerCoin(), 0);
    EXPECT_EQ(GameController::PlayerCoinToString(), "0");
    EXPECT_EQ(GameController::GetPlayerAvatar(), 1);
    EXPECT_EQ(GameController::PlayerColor(), Catalogue::kBlue);
    EXPECT_EQ(GameController::GetMapIdx(), 0);
    EXPECT_EQ(GameController::GetVehicleID(), 0);
    EXPECT_EQ(GameController::GetVehicleName(), "Mini Car");
    EXPECT_EQ(Controller().MapName(), "City");
    for (int level : {GameController::Part1Level(), GameController::Part2Level(), GameController::Part3Level(),
                      GameController::Part4Level()})
        EXPECT_EQ(level, 1);
    // The lock tables are filled by these two calls and not by the accessors, so they must run
    // before LockedMaps() and LockedVehicles() are read. With nothing stored, only entry 0 of each
    // table is open.
    GameController::LoadLockedMaps();
    GameController::LoadLockedVehicles();
    for (int i = 0; i < Catalogue::kMapRows; ++i) EXPECT_EQ(GameController::LockedMaps()[i], i == 0 ? 1 : 0) << i;
    for (int i = 0; i < Catalogue::kVehicles; ++i)
        EXPECT_EQ(GameController::LockedVehicles()[i], i == 0 ? 1 : 0) << i;
    // Zero stands for "no best time yet". The key looked up here is built from track 0 and
    // distance 500.
    EXPECT_EQ(GameController::GetBestTime(), 0.0f);
    EXPECT_TRUE(GameController::IsEnableSound());
    EXPECT_TRUE(GameController::IsEnableMusic());
    EXPECT_EQ(GameController::TotalEnemies(), 5);
    EXPECT_EQ(GameController::EnemyLevel(), 0);
    EXPECT_EQ(GameController::MapDistance(), 500);
    EXPECT_FALSE(GameController::IsMultiplayer());
}

TEST_F(StateTest, StoredReadsFollowTheStoreAndMendOnlyTheirOwnDefaults) {
    GameController::SetPlayerName("");
    EXPECT_EQ(GameController::GetPlayerName(), "Player");
    // The default "absent" would come back if the key were missing, so this tells a stored name
    // apart from one that was never written. "Player" is substituted on reading only.
    EXPECT_EQ(Prefs().GetString("playerName", "absent"), "") << "the store keeps the empty name";

    // Zero means "the first one" for the avatar and the part levels; values in range come back as
    // stored, and the rest read as the nearest good one (DamagedStoredNumbersReadInTheirRange).
    Prefs().SetInt("playerAvatar", 0);
    Prefs().SetInt("part3Level", 0);
    EXPECT_EQ(GameController::PlayerAvatar(), 1);
    EXPECT_EQ(GameController::Part3Level(), 1);
    // Both values sit just inside their upper limits, 8 for the avatar and 20 for a part level, so
    // they must come back unchanged.
    Prefs().SetInt("playerAvatar", 7);
    Prefs().SetInt("part3Level", 19);
    Prefs().SetInt("playerCoin", 1500);
    EXPECT_EQ(GameController::PlayerAvatar(), 7);
    EXPECT_EQ(GameController::Part3Level(), 19);
    EXPECT_EQ(GameController::PlayerCoin(), 1500);

    // Every stored read goes back to the store: a change behind the cache is seen at once.
    GameController::SetPlayerCoin(700);
    // Written straight to the store, past the controller, whose own last value is 700. Getting 900
    // back shows that the getter does not answer from memory.
    Prefs().SetInt("playerCoin", 900);
    EXPECT_EQ(GameController::GetPlayerCoin(), 900);

    GameController::SetVehicleName("Jeep");
    Prefs().SetString("vehicleName", "");
    EXPECT_EQ(GameController::GetVehicleName(), "Jeep") << "an empty stored name keeps the one in memory";
    // The plain accessor returns the field alone, so this also checks that the read above did not
    // overwrite it with the stored name.
    EXPECT_EQ(GameController::VehicleName(), "Jeep");

    // The plain vehicle accessors never touch the store.
    GameController::VehicleID(7);
    EXPECT_EQ(Prefs().HasKey("vehicleID"), false);
    // GetVehicleID reads the store, finds no key and takes 0, and that result replaces the 7 held
    // in memory. The order of these two checks therefore matters: the plain accessor sees 0 only
    // because the stored read came first.
    EXPECT_EQ(GameController::GetVehicleID(), 0);
    EXPECT_EQ(GameController::VehicleID(), 0);
}

// The table has six colours, so index 5 steps to (5 + 1) % 6 = 0. Each start index is tried, which
// covers the wrap as well as the ordinary steps.
TEST_F(StateTest, NextColourWalksTheTableAndWraps) {
    for (int start = 0; start < Catalogue::kColors; ++start) {
        SCOPED_TRACE("start index " + std::to_string(start));
        Prefs().SetInt("playerColor", start);
        GameController::SetNextPlayerColor();
        EXPECT_EQ(Prefs().GetInt("playerColor"), (start + 1) % Catalogue::kColors);
        EXPECT_EQ(GameController::PlayerColor(), Catalogue::kPlayerColors[(start + 1) % Catalogue::kColors]);
        // Five more steps on top of the one already taken make a full round of six, so the index
        // must end where it started.
        for (int i = 1; i < Catalogue::kColors; ++i) GameController::SetNextPlayerColor();
        EXPECT_EQ(Prefs().GetInt("playerColor"), start) << "six steps come back";
    }
}

TEST_F(StateTest, SettingAColourStoresTheIndexOfTheFirstNearlyEqualEntry) {
    struct Case {
        const char* what;
        eng::Color color;
        int storedIndex;
    };
    // The two greens bracket the tolerance, which works on the squared difference: 4.9e-11 still
    // counts as green and stores 1, while 4e-10 matches nothing. A colour that matches no entry
    // stores index 0, so it is replaced and not kept as given.
    const std::vector<Case> cases{
        {"red", Catalogue::kRed, 3},
        {"magenta", Catalogue::kMagenta, 5},
        {"yellow from bytes", eng::Color::Hex(0xFFEB04), 2},
        {"green off by 7e-6 (squared 4.9e-11)", {0, 1 - 7e-6f, 0, 1}, 1},
        {"green off by 2e-5 (squared 4e-10)", {0, 1 - 2e-5f, 0, 1}, 0},
        {"grey, not in the table", {0.5f, 0.5f, 0.5f, 1}, 0},
        {"transparent black", {0, 0, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Index 4 is expected by none of the cases, so a setter that left the store alone would
        // fail each of them.
        Prefs().SetInt("playerColor", 4);
        GameController::PlayerColor(c.color);
        EXPECT_EQ(Prefs().GetInt("playerColor", -1), c.storedIndex);
        // What reads back is the table entry, not the colour passed in: grey comes back as entry
        // 0.
        EXPECT_EQ(GameController::PlayerColor(), Catalogue::kPlayerColors[c.storedIndex]);
    }
}

TEST_F(StateTest, DamagedStoredIndicesReadAsIndexZero) {
    Enter("MainScene");
    // 6 is the first index past the table, 42 is far outside and -1 lies below it.
    for (int bad : {6, 42, -1}) {
        SCOPED_TRACE("stored colour index " + std::to_string(bad));
        Prefs().SetInt("playerColor", bad);
        EXPECT_EQ(GameController::PlayerColor(), Catalogue::kBlue);
        // The index is mended before the step is added. The -1 case shows it best: plain
        // arithmetic would give (-1 + 1) % 6 = 0, while mending first gives 0 + 1 = 1.
        GameController::SetNextPlayerColor();
        EXPECT_EQ(Prefs().GetInt("playerColor"), 1) << "the step goes on from index 0";
    }
    // Ids exist for tracks 0..7 only; names and descriptions for 0..15.
    struct Case {
        int storedIdx;
        const char* name;
    };
    // Index 8 has a name of its own in the table, yet City is expected, because the stored index
    // is brought into 0..7 before any name is looked up.
    for (const Case c : {Case{8, "City"}, Case{42, "City"}, Case{-1, "City"}}) {
        SCOPED_TRACE("stored track index " + std::to_string(c.storedIdx));
        Prefs().SetInt("mapIdx", c.storedIdx);
        EXPECT_EQ(GameController::GetMapIdx(), 0) << "a track index outside 0..7 reads as track 0";
        EXPECT_EQ(Controller().MapID(), "Map_1");
        EXPECT_EQ(Controller().MapName(), c.name);
    }
    // The lookups by index guard the same way; rows 8..15 have names but no scene.
    EXPECT_EQ(Controller().GetMapID(8), "Map_1");
    // Indices count from 0 and scene ids from 1, so the last track, index 7, is Map_8.
    EXPECT_EQ(Controller().GetMapID(7), "Map_8");
    EXPECT_EQ(Controller().GetMapName(15), "Sun");
    // Name lookups have a wider range than ids: 15 is the last named row, and 16 falls back to row
    // 0.
    EXPECT_EQ(Controller().GetMapName(16), "City");
    EXPECT_EQ(Controller().GetMapTerrain(9), "");
    EXPECT_EQ(Controller().GetMapTerrain(-3), "The easiest racing track for beginners.");
    // Vehicles run from 0 to 12, so 13 is the first bad index and gives the name of vehicle 0.
    EXPECT_EQ(GameController::VehicleNameOf(13), "Mini Car");
    EXPECT_EQ(GameController::VehicleNameOf(6), "Monster Truck");
    EXPECT_EQ(GameController::VehicleTemplateNameOf(6), "MonsterTruck");
    EXPECT_EQ(Catalogue::PartPriceForLevel(0), 500);
    // The price stops rising at level 20, the highest part level, and larger levels get that same
    // price.
    EXPECT_EQ(Catalogue::PartPriceForLevel(20), 80000);
    EXPECT_EQ(Catalogue::PartPriceForLevel(99), 80000);

    // The track scene of a damaged index is track 0's.
    Controller().LoadMapScene(false);
    // The store still holds -1 from the last round of the loop above, so the load had to mend the
    // index itself. The scene is checked only once the load has finished.
    FinishLoad();
    EXPECT_EQ(ActiveScene(), "Map_1");
}

// A hand-edited or damaged save holds any 32-bit value: each reads in its range, with one log
// line per key however often it is read.
TEST_F(StateTest, DamagedStoredNumbersReadInTheirRange) {
    PreferenceKeys::ResetLogged();
    struct Case {
        const char* key;
        int stored;
        // A plain function pointer is enough because the lambdas capture nothing. Each read is
        // reduced to an int so that one table can hold them all; the colour case turns its
        // comparison into 1 for true.
        int (*read)();
        int expected;
    };
    // Two kinds of mending appear here. Avatar, part levels and coins go to the nearest limit, so
    // avatar 9 reads as 8 and level INT_MAX as 20. Vehicle and colour are indices and fall back to
    // 0, so vehicle 13 reads as 0 and not as 12.
    const Case cases[] = {
        {"playerAvatar", INT_MIN, [] { return GameController::GetPlayerAvatar(); }, 1},
        {"playerAvatar", 9, [] { return GameController::GetPlayerAvatar(); }, 8},
        {"part3Level", INT_MIN, [] { return GameController::Part3Level(); }, 1},
        {"part1Level", INT_MAX, [] { return GameController::Part1Level(); }, 20},
        {"part2Level", -4, [] { return GameController::Part2Level(); }, 1},
        {"playerCoin", -1500, [] { return GameController::GetPlayerCoin(); }, 0},
        {"vehicleID", 13, [] { return GameController::GetVehicleID(); }, 0},
        {"playerColor", INT_MAX, [] { return static_cast<int>(GameController::PlayerColor() == Catalogue::kBlue); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + std::to_string(c.stored));
        // Logging happens once per key, and some keys appear in more than one case. Without this
        // reset the second playerAvatar case would log nothing and the count below would be 0.
        PreferenceKeys::ResetLogged();
        Prefs().SetInt(c.key, c.stored);
        crest_test::LogRecorder log;
        EXPECT_EQ(c.read(), c.expected);
        // The second read must give the same value without adding a log line, which the count of
        // exactly one then confirms.
        EXPECT_EQ(c.read(), c.expected);
        ASSERT_EQ(log.errors.size(), 1u);
        EXPECT_NE(log.errors[0].find(c.key), std::string::npos) << log.errors[0];
        EXPECT_EQ(Prefs().GetInt(c.key), c.stored) << "the store keeps what it holds until the key is written";
    }
    // Both values are stored before the load, since the tables are read from the store only once
    // per run. Loading turns them into a plain 1 and keeps neither the -7 nor the 99.
    Prefs().SetInt("lockedMaps_3", -7);
    Prefs().SetInt("lockedVehicles_2", 99);
    GameController::LoadLockedMaps();
    GameController::LoadLockedVehicles();
    EXPECT_EQ(GameController::LockedMaps()[3], 1) << "any nonzero lock entry has always meant unlocked";
    EXPECT_EQ(GameController::LockedVehicles()[2], 1);
}

// A best time that is no time (NaN, an infinity, negative, beyond a day) reads as none, shows as
// 00:00 and is beaten by the next finish.
TEST_F(StateTest, ABestTimeThatIsNoTimeReadsAsNoneAndIsBeaten) {
    // Track 1 and distance 250 together select the key bestTime_1_250 used below.
    GameController::SetMapIdx(1);
    GameController::MapDistance(250);
    for (float bad : {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                      std::numeric_limits<float>::quiet_NaN(), -3.0f, 1e30f}) {
        SCOPED_TRACE(bad);
        Prefs().SetFloat("bestTime_1_250", bad);
        EXPECT_EQ(GameController::GetBestTime(), 0.0f);
        // Each bad value would upset a plain "is it faster" test in its own way: nothing compares
        // as less than NaN, and no finish could beat -3 or minus infinity. Reading them as "none"
        // first lets 52.25 in. That number is exact in binary, so comparing for equality is sound.
        GameController::SetBestTime(52.25f);
        EXPECT_EQ(Prefs().GetFloat("bestTime_1_250"), 52.25f);
        if (bad == 1e30f) continue;  // a real number, shown as it is
        EXPECT_EQ(FormatRaceTime(bad), "00:00");
    }
    // A finish time that is no time is never stored.
    for (float bad : {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(), -1.0f, 0.0f}) {
        // The 52.25 left by the loop above must survive. Taken as plain numbers, -1 and 0 would be
        // faster, so they have to be refused before any comparison; 0 is also the mark for "no
        // time".
        GameController::SetBestTime(bad);
        EXPECT_EQ(Prefs().GetFloat("bestTime_1_250"), 52.25f);
    }
}

TEST_F(StateTest, BestTimeKeepsOnlyFasterTimesPerTrackAndDistance) {
    GameController::SetMapIdx(2);
    GameController::MapDistance(750);
    struct Offer {
        float time;
        float storedAfter;
    };
    // The first offer is taken because nothing is stored yet. After that a slower time (90) and an
    // equal one (80) change nothing, 70.5 replaces 80, and 70.6 is too slow again.
    const std::vector<Offer> offers{{80.0f, 80.0f}, {90.0f, 80.0f}, {80.0f, 80.0f}, {70.5f, 70.5f}, {70.6f, 70.5f}};
    for (const Offer& o : offers) {
        SCOPED_TRACE("offered " + std::to_string(o.time));
        GameController::SetBestTime(o.time);
        EXPECT_EQ(Prefs().GetFloat("bestTime_2_750"), o.storedAfter);
    }
    GameController::SetBestTime(60.0f);
    EXPECT_EQ(GameController::BestTime(), 70.5f) << "the field keeps the old best until the next read";
    // This read fetches the stored 60 that the field did not show yet, so code that needs the
    // current best must call GetBestTime and not BestTime.
    EXPECT_EQ(GameController::GetBestTime(), 60.0f);

    // Same track at other distances: independent keys.
    GameController::MapDistance(250);
    EXPECT_EQ(GameController::GetBestTime(), 0.0f);
    GameController::SetBestTime(95.0f);
    GameController::MapDistance(500);
    GameController::SetBestTime(99.0f);
    // All three distances are checked again at the end, to show that writing one key left the
    // others alone.
    EXPECT_EQ(Prefs().GetFloat("bestTime_2_250"), 95.0f);
    EXPECT_EQ(Prefs().GetFloat("bestTime_2_500"), 99.0f);
    EXPECT_EQ(Prefs().GetFloat("bestTime_2_750"), 60.0f);

    // The key takes the stored track index, not the one cached in memory.
    Prefs().SetInt("mapIdx", 5);
    // The key is now bestTime_5_500, which nobody has written, although SetMapIdx last chose track
    // 2.
    EXPECT_EQ(GameController::GetBestTime(), 0.0f);
    GameController::SetBestTime(41.0f);
    EXPECT_EQ(Prefs().GetFloat("bestTime_5_500"), 41.0f);
}

TEST_F(StateTest, LockTablesLoadOnceAndUnlocksPersistAtOnce) {
    // A real file is needed because the test looks at what reaches the disk. The process id in the
    // name keeps test processes running side by side from sharing it.
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("crest_state_locks_" + std::to_string(::getpid()) + ".json");
    // A file left by an earlier run with the same process id would bring its old locks along.
    std::filesystem::remove(file);
    ASSERT_TRUE(Prefs().Open(file));
    Prefs().SetInt("lockedMaps_2", 1);
    Prefs().SetInt("lockedVehicles_12", 1);
    Prefs().SetInt("lockedMaps_0", 0);  // never read: track 0 is always open

    GameController::LoadLockedMaps();
    GameController::LoadLockedVehicles();
    EXPECT_EQ(GameController::LockedMaps()[0], 1);
    EXPECT_EQ(GameController::LockedMaps()[2], 1);
    EXPECT_EQ(GameController::LockedVehicles()[12], 1);

    // An unlock has to reach both the table in memory, checked next, and the store, checked
    // through the file.
    GameController::UnlockMap(3);
    EXPECT_EQ(GameController::LockedMaps()[3], 1);
    Prefs().Flush();  // the end of the frame
    {
        std::ifstream in(file);
        // The last argument turns exceptions off, so text that is not valid JSON gives a discarded
        // value instead of a throw.
        const nlohmann::json onDisk = nlohmann::json::parse(in, nullptr, false);
        // Entries sit under "values" by key, with an integer held in the field "i".
        EXPECT_EQ(onDisk["values"]["lockedMaps_3"]["i"], 1) << onDisk.dump();
    }

    // A wipe (or any change behind the table) is not read again in this run.
    Prefs().DeleteAll();
    GameController::LoadLockedMaps();
    EXPECT_EQ(GameController::LockedMaps()[2], 1);
    EXPECT_EQ(GameController::LockedMaps()[3], 1);

    // These are copies, not references; a reference would change along with the table and the
    // comparisons below would always pass.
    const GameController::MapLocks mapsBefore = GameController::LockedMaps();
    const GameController::VehicleLocks vehiclesBefore = GameController::LockedVehicles();
    // Tables hold maps 0..15 and vehicles 0..12, so these are the nearest indices outside. An
    // unlock out of range must change neither the table nor the store.
    GameController::UnlockMap(16);
    GameController::UnlockMap(-1);
    GameController::UnlockVehicle(13);
    EXPECT_EQ(GameController::LockedMaps(), mapsBefore);
    EXPECT_EQ(GameController::LockedVehicles(), vehiclesBefore);
    EXPECT_FALSE(Prefs().HasKey("lockedMaps_16"));
    EXPECT_FALSE(Prefs().HasKey("lockedVehicles_13"));

    GameController::UnlockVehicle(5);
    EXPECT_EQ(Prefs().GetInt("lockedVehicles_5"), 1);

    // The store goes back to memory before the file is deleted, so it no longer works on that
    // file.
    Prefs().OpenInMemory();
    std::filesystem::remove(file);
}

TEST(FormattingTest, CoinsGroupByThousands) {
    // The sign is not counted as a digit, so -999 gets no comma and -1500 becomes -1,500. The last
    // value is the lowest 32-bit integer, whose positive counterpart does not fit in 32 bits.
    const std::vector<std::pair<long long, std::string>> cases{
        {0, "0"},          {7, "7"},        {999, "999"},         {1000, "1,000"},
        {1500, "1,500"},   {100000, "100,000"}, {1234567, "1,234,567"}, {-1500, "-1,500"},
        {-999, "-999"},    {-2147483648LL, "-2,147,483,648"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(FormatThousands(value), text) << value;
}

TEST_F(StateTest, CoinLabelReadsTheStoredBalance) {
    Prefs().SetInt("playerCoin", 1234567);
    EXPECT_EQ(GameController::PlayerCoinToString(), "1,234,567");
    GameController::SetPlayerCoin(0);
    EXPECT_EQ(GameController::PlayerCoinToString(), "0");
}

TEST(FormattingTest, RaceTimeShowsSecondsAndSixtiethsTruncated) {
    // The part after the colon is the fraction of a second times 60, cut off and not rounded: 3.25
    // gives 0.25 * 60 = 15, and 59.999 gives 59.94, shown as 59. Seconds are not split into
    // minutes, so 125 stays 125, and a negative time shows as zero.
    const std::vector<std::pair<float, std::string>> cases{
        {75.5f, "75:30"}, {0.0f, "00:00"}, {3.25f, "03:15"}, {59.999f, "59:59"}, {125.0f, "125:00"}, {-2.0f, "00:00"},
    };
    for (const auto& [seconds, text] : cases) EXPECT_EQ(FormatRaceTime(seconds), text) << seconds;
}

TEST_F(StateTest, LevelNamesFallBackToEasy) {
    // Names exist for levels 0 to 5; 6 and -1 are the first values outside on either side.
    const std::vector<std::pair<int, std::string>> cases{
        {0, "Easy"}, {1, "Normal"}, {4, "Grandmaster"}, {5, "Legend"}, {6, "Easy"}, {-1, "Easy"},
    };
    for (const auto& [level, text] : cases) EXPECT_EQ(GameController::EnemyLevelToString(level), text) << level;
    // The form without an argument names the level currently set, here 3.
    GameController::EnemyLevel(3);
    EXPECT_EQ(GameController::EnemyLevelToString(), "Master");
}

TEST_F(StateTest, FinishAndEmptyTankAreInclusive) {
    // Reaching the distance exactly counts as finished, so 500.0 passes where 499.9 does not. In
    // the same way a tank at exactly 0 is empty, and so is one below it.
    GameController::MapDistance(500);
    GameController::Distance(499.9f);
    EXPECT_FALSE(GameController::IsPlayerFinished());
    GameController::Distance(500.0f);
    EXPECT_TRUE(GameController::IsPlayerFinished());
    GameController::Fuel(1);
    EXPECT_FALSE(GameController::IsFuelEmpty());
    for (int fuel : {0, -3}) {
        GameController::Fuel(fuel);
        EXPECT_TRUE(GameController::IsFuelEmpty()) << fuel;
    }
}

TEST_F(StateTest, AvatarPicturesUseTheStoredAvatarForZero) {
    UseGameResources();
    Enter("MainScene");
    // A missing sprite becomes the text "none", so a failed lookup shows as a readable mismatch
    // instead of a null dereference.
    const auto pathOf = [](const eng::SpriteRef& sprite) { return sprite ? sprite->path : std::string("none"); };
    EXPECT_EQ(pathOf(GameController::LoadAvatarHead(0)), "Sprites/Avatar/1_Head");
    GameController::SetPlayerAvatar(4);
    EXPECT_EQ(pathOf(GameController::LoadAvatarHead(0)), "Sprites/Avatar/4_Head");
    EXPECT_EQ(pathOf(GameController::LoadAvatarBody(0)), "Sprites/Avatar/4_Body");
    // An id other than 0 is used as given, even though avatar 4 is the stored one.
    EXPECT_EQ(pathOf(GameController::LoadAvatarHead(3)), "Sprites/Avatar/3_Head");
    // Unlike a stored avatar number, an id passed in is not pulled back to 8; it simply finds no
    // picture.
    EXPECT_EQ(GameController::LoadAvatarHead(99), nullptr) << "a missing picture is nothing, not an error";
}

}  // namespace
