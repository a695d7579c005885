// The rules of the menus that need no scene: the cyclers, the best-time line, the automatic
// opponent level, upgrade prices, name cleaning, the address footer and the play-script reader.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "engine/core/Math.h"
#include "menus/BottomScript.h"
#include "menus/MenuUIOffline.h"
#include "menus/MenuWidgets.h"
#include "menus/PartUpgradeScript.h"
#include "menus/PlayerName.h"
#include "scenes/PlayScript.h"

namespace {

// Calls the menus' rules and the play-script parser directly, with no engine or scene, and
// compares the results with tables of inputs and expected values. The tables put normal values
// beside limits, malformed text and extreme integers, and a trace or message names the failing
// row. The cyclers keep no state: each takes the label now on show and returns the value that
// follows it.
TEST(MenuCyclers, StepThroughTheirValuesAndWrapAround) {
    struct Case {
        std::string label;
        int distance, enemies, level;
    };
    // Each label is read by all three cyclers; a text outside a list starts it from its first value.
    const Case cases[] = {
        {"250m", 500, 1, 0},     {"500m", 750, 1, 0},    {"750m", 1000, 1, 0}, {"1000m", 250, 1, 0},
        {"5", 250, 0, 0},        {"0", 250, 1, 0},       {"4", 250, 5, 0},     {"Easy", 250, 1, 1},
        {"Grandmaster", 250, 1, 5}, {"Legend", 250, 1, 0}, {"", 250, 1, 0},     {"-7", 250, 0, 0},
        {"2147483647", 250, 2, 0}, {"12abc", 250, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("label '" + c.label + "'");
        EXPECT_EQ(MenuUIOffline::NextDistance(c.label), c.distance);
        EXPECT_EQ(MenuUIOffline::NextTotalEnemies(c.label), c.enemies);
        EXPECT_EQ(MenuUIOffline::NextEnemyLevel(c.label), c.level);
    }
}

TEST(MenuBestTime, ShowsTheRaceClockOrNA) {
    EXPECT_EQ(MenuUIOffline::BestTimeLine(500, 83.5f), "Best Time (500m):  83:30s");
    EXPECT_EQ(MenuUIOffline::BestTimeLine(750, 0.0f), "Best Time (750m):  N/A");
    EXPECT_EQ(MenuUIOffline::BestTimeLine(1000, 5.25f), "Best Time (1000m):  05:15s");
}

TEST(MenuAutoLevel, FollowsTheEngineLevelTable) {
    // The rows stand on both sides of each step, at 1/2, 7/8, 11/12, 14/15 and 17/18, so moving a
    // threshold by one fails here. Levels below or above the table take its first or last value.
    const int table[][2] = {{-3, 0}, {0, 0}, {1, 0}, {2, 1},   {7, 1},  {8, 2},  {11, 2},
                            {12, 3}, {14, 3}, {15, 4}, {17, 4}, {18, 5}, {20, 5}, {INT_MAX, 5}};
    for (const auto& row : table)
        EXPECT_EQ(MenuUIOffline::AutoEnemyLevel(row[0]), row[1]) << "engine level " << row[0];
}

// The argument is the level a part has now, not the one being bought. Anything below 1 costs the
// same as level 1, and anything above 20 the same as level 20.
TEST(PartUpgrades, PriceOfTheNextLevelIsClampedToTheTable) {
    const int table[][2] = {{INT_MIN, 500}, {0, 500},    {1, 500},    {2, 1000},   {7, 15000},
                            {8, 20000},     {19, 75000}, {20, 80000}, {21, 80000}, {INT_MAX, 80000}};
    for (const auto& row : table)
        EXPECT_EQ(PartUpgradeScript::GetUpgradePrice(row[0]), row[1]) << "level " << row[0];
    long long total = 0;
    // Stops at 19 because going from level 1 to 20 takes nineteen upgrades, the last of them
    // bought at level 19.
    for (int level = 1; level < 20; ++level) total += PartUpgradeScript::GetUpgradePrice(level);
    EXPECT_EQ(total, 612500) << "one part from 1 to 20";
    EXPECT_STREQ(PartUpgradeScript::Part(4).name, "Power Turbo");
    EXPECT_STREQ(PartUpgradeScript::Part(7).name, "Power Turbo") << "any other number is the turbo";
}

TEST(PlayerNames, AreCleanedOrRefusedWithAMessage) {
    struct Case {
        std::string typed, name;
        bool message;
    };
    const std::string tooLong(10000, 'x');
    // A message is due when something other than blanks was removed or cut, or when no name is
    // left; tidying blanks alone stays silent. Some literals are split, as in "A\x01" "d", because
    // a hex escape takes in every hex digit after it and would swallow the d.
    const Case cases[] = {
        {"Ada", "Ada", false},
        {"   Ada  \t", "Ada", false},                   // trimming alone is silent
        {"Ada \t\n  Lovelace", "Ada Lovelace", false},  // runs of blanks become one
        {"", "", true},
        {"      ", "", true},
        {"\xE2\x80\x8B\xE2\x80\xAE", "", true},           // only invisible format characters
        {tooLong, std::string(16, 'x'), true},
        {"<b>Ada</b>", "<b>Ada</b>", false},            // shown as plain text, kept as typed
        {"A\x01" "d\x7f" "a", "Ada", true},               // control characters
        {"Ad\xff\xfe" "a", "Ada", true},                   // bytes that are not UTF-8
        {"\xC0\xAF" "x", "x", true},                      // an overlong form
        {"\xED\xA0\x80" "x", "x", true},                  // a surrogate
        {"J\xC3\xBCrgen \xF0\x9F\x8F\x81", "J\xC3\xBCrgen \xF0\x9F\x8F\x81", false},
        {"Ada\xE2\x80\xAE" "evil", "Adaevil", true},      // a reordering override
    };
    for (const Case& c : cases) {
        // Cuts the traced text to 40 bytes so that the 10000-character case does not flood the
        // failure output.
        SCOPED_TRACE("typed '" + c.typed.substr(0, 40) + "'");
        const menus::CleanedName cleaned = menus::CleanPlayerName(c.typed);
        EXPECT_EQ(cleaned.name, c.name);
        // Only the presence of a message is compared, so its wording can change without touching
        // the table.
        EXPECT_EQ(!cleaned.message.empty(), c.message) << cleaned.message;
    }
}

// Covers both ends of the int range and an ordinary sum from a negative balance, -5 + 1000 = 995.
TEST(MenuNumbers, RewardsSaturateInsteadOfWrapping) {
    EXPECT_EQ(eng::SaturatingAdd(INT_MAX - 10, 1000), INT_MAX);
    EXPECT_EQ(eng::SaturatingAdd(-5, 1000), 995);
    EXPECT_EQ(eng::SaturatingAdd(INT_MIN, -1), INT_MIN);
}

TEST(BottomFooter, ShowsTheLastIPv4Address) {
    EXPECT_EQ(BottomScript::LastIPv4({"192.168.1.5", "fe80::1", "10.0.0.7"}), "10.0.0.7");
    EXPECT_EQ(BottomScript::LastIPv4({"10.0.0.7", "fe80::1"}), "10.0.0.7");
    EXPECT_EQ(BottomScript::LastIPv4({}), "127.0.0.1");
    // Each entry breaks the dotted form in its own way: a part above 255, too few parts, and
    // letters. With no valid entry left, the result is the loopback address, as for an empty list.
    EXPECT_EQ(BottomScript::LastIPv4({"300.1.1.1", "1.2.3", "a.b.c.d"}), "127.0.0.1");
}

TEST(PlayScripts, ReadEveryActionAndNameTheBadLine) {
    const play::Parsed good = play::Parse(
        "# a comment\n\nwait 0.5\nwaitfor Canvas/PanelMaps 3\nclick Canvas/TopBar/ButtonBack\nkey Enter\nkey PadB\n"
        "type  Ada \\x41\\\\\ndrag 100 200 600 200 0.4\nscreenshot out.png\nautodrive on\n"
        "expect Canvas/TopBar/Coins/Amount 1,000\nhidden Canvas/Popups\nquit\n",
        "t.play");
    ASSERT_EQ(good.error, "");
    ASSERT_EQ(good.actions.size(), 12u);
    EXPECT_EQ(good.actions[0].line, 3);
    EXPECT_EQ(good.actions[1].seconds, 3.0);
    // One space after the action's name is the separator and the second belongs to the text. \x41
    // becomes A and the doubled backslash becomes one.
    EXPECT_EQ(good.actions[5].text, " Ada A\\") << "type takes the rest of the line, escapes read";
    EXPECT_EQ(good.actions[6].to.x, 600.0f);
    EXPECT_EQ(good.actions[6].seconds, 0.4);
    EXPECT_TRUE(good.actions[8].on);
    EXPECT_EQ(good.actions[9].expected, "1,000");

    const std::pair<const char*, const char*> bad[] = {
        {"wait\n", "t.play:1: usage: wait SECONDS"},
        {"wait 1\nwait soon\n", "t.play:2: 'soon' is not a number of seconds"},
        {"key Hyper\n", "t.play:1: unknown key 'Hyper'"},
        {"jump 3\n", "t.play:1: unknown action 'jump'"},
        {"type a\\q\n", "t.play:1: unknown escape \\q"},
        {"drag 1 2 3\n", "t.play:1: usage: drag X1 Y1 X2 Y2 [SECONDS]"},
        {"autodrive maybe\n", "t.play:1: usage: autodrive on|off"},
        {"hidden\n", "t.play:1: usage: hidden PATH"},
    };
    // The whole message is compared, including file name and line, so a change of wording in the
    // parser must be repeated in this table. The "wait soon" row has a valid first line, which
    // shows that the number follows the bad line.
    for (const auto& [script, error] : bad) EXPECT_EQ(play::Parse(script, "t.play").error, error) << script;
}

}  // namespace
