// The real game binary driven through --play scripts, headless, on a save file each test seeds:
// a new player's first visit end to end, and the menu paths a player takes most.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "support/Namespace.h"
#include "support/RunGame.h"

namespace {

namespace fs = std::filesystem;

// Runs the game binary once or more per test against a private save file and judges it from
// outside: by exit code, by printed output and by what the save holds afterwards. SetUp makes an
// empty folder, a test may write a starting save with Seed, Play or PlayFile runs a script against
// that save, and Saved reads it back once the run has returned. The save is the only state carried
// between two runs in one test, so a second run continues from the first one's result. A test that
// skips Seed starts as a new player.
class MenuPlay : public ::testing::Test {
protected:
    fs::path folder;

    void SetUp() override {
        // The process id and the test's name together keep tests that run at the same time in
        // separate folders. Process ids are reused, so anything left under the same name is
        // removed before the folder is made.
        folder = fs::temp_directory_path() /
                 ("crest_play_" + std::to_string(::getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    fs::path Prefs() const { return folder / "prefs.json"; }
    // Seeds the save: {"playerCoin": 1000, "playerName": "Ada"} as ints and texts.
    void Seed(const nlohmann::json& values) const {
        nlohmann::json typed = nlohmann::json::object();
        // The save wraps each value in a one-member object whose key is its type: playerCoin 1000
        // becomes {"i": 1000} and playerName Ada becomes {"s": "Ada"}. Everything that is not text
        // gets the "i" tag, so seed whole numbers and texts only.
        for (const auto& [key, v] : values.items()) typed[key] = v.is_string() ? nlohmann::json{{"s", v}} : nlohmann::json{{"i", v}};
        // The stream is a temporary, so the file is flushed and closed when this statement ends,
        // before a game can be started on it. Seeding again replaces the whole save.
        std::ofstream(Prefs()) << nlohmann::json{{"version", 1}, {"values", typed}}.dump();
    }
    nlohmann::json Saved() const {
        std::ifstream in(Prefs());
        // The last argument turns parse exceptions off. A missing or broken save therefore comes
        // back as an empty object, and the checks then see the fallback they pass to value(), such
        // as -1 for playerCoin, and fail with a readable difference.
        const nlohmann::json root = nlohmann::json::parse(in, nullptr, false);
        nlohmann::json flat = nlohmann::json::object();
        if (root.is_discarded()) return flat;
        // Drops the type wrapper by taking its first member whatever the tag, so {"i": 5} and
        // {"s": "Ada"} flatten to 5 and "Ada".
        for (const auto& [key, entry] : root["values"].items()) flat[key] = entry.begin().value();
        return flat;
    }
    GameRun Play(const std::string& script, const std::string& extra = {}) const {
        // The name is fixed because the script's error messages quote it, as in "script.play:2:".
        // A second Play in the same test overwrites the first script but leaves the save alone.
        const fs::path file = folder / "script.play";
        std::ofstream(file) << script;
        return PlayFile(file.string(), extra);
    }
    GameRun PlayFile(const std::string& file, const std::string& extra = {}) const {
        return RunGame("--headless --prefs '" + Prefs().string() + "' --play '" + file + "' " + extra);
    }
};

// From the title to the menu's track panel, past the profile panel (the seeded name skips it).
const char* kToMenu = "wait 0.3\nclick Canvas/ButtonSinglePlayer\nwaitfor Canvas/PanelMaps 5\nwait 0.5\n";

// Nothing is seeded, so each value checked below must have been written by this one run. The
// fallbacks differ from the expected values, which makes an absent key fail as a wrong one does;
// for the coins, -1 fails the check for at least 0.
TEST_F(MenuPlay, TheFirstVisitScriptLeavesEverythingInTheSave) {
    const GameRun run = PlayFile(CREST_SOURCE "/tests/play/first-visit.play");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const nlohmann::json saved = Saved();
    EXPECT_EQ(saved.value("playerName", ""), "Ada");
    EXPECT_GT(saved.value("bestTime_0_1000", 0.0), 0.0) << "a 1000 m race on City was finished";
    EXPECT_EQ(saved.value("lockedMaps_1", 0), 1) << "track 1 was bought";
    EXPECT_EQ(saved.value("part1Level", 0), 2) << "one engine level";
    EXPECT_EQ(saved.value("mapIdx", -1), 1);
    // The race's coins and the video's 1000, less 1000 for the track and 500 for the engine.
    EXPECT_GE(saved.value("playerCoin", -1), 0);
}

// Without a saved name, Enter on the title leads to the profile panel. With a seeded name the same
// key leads to the track panel, as the keyboard vehicle test relies on.
TEST_F(MenuPlay, AFreshSaveOpensTheProfilePanel) {
    const GameRun run = Play("wait 0.3\nkey Enter\nwaitfor Canvas/Popups/PanelProfile 3\n"
                             "expect Canvas/Popups/PanelProfile/Card/Title YOUR PROFILE\n");
    EXPECT_EQ(run.exitCode, 0) << run.output;
}

// Covers the boundary where the balance equals the price: 1000 coins less 1000 leaves 0, so the
// purchase must accept an equal amount and not ask for more. The label is checked during the run
// and the save after it.
TEST_F(MenuPlay, BuyingTrackOneWithExactlyItsPrice) {
    Seed({{"playerName", "Ada"}, {"playerCoin", 1000}});
    const GameRun run = Play(std::string(kToMenu) +
                             "click Canvas/PanelMaps/ButtonNext\nwait 1\nclick Canvas/PanelMaps/ButtonSelect\nwait 0.3\n"
                             "click Canvas/Popups/TrackShop/PanelUnlock/Card/ButtonBuy\nwait 0.3\n"
                             "expect Canvas/TopBar/Coins/Amount 0\n");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(Saved().value("playerCoin", -1), 0);
    EXPECT_EQ(Saved().value("lockedMaps_1", 0), 1);
}

TEST_F(MenuPlay, ChoosingAVehicleByKeyboardAlone) {
    // A value of 1 under a "locked" key marks the item as owned, as with lockedMaps_1 after a
    // purchase. Vehicle 3 is seeded this way so that Enter selects it.
    Seed({{"playerName", "Ada"}, {"lockedVehicles_3", 1}});
    const GameRun run = Play("wait 0.3\nkey Enter\nwaitfor Canvas/PanelMaps 5\nwait 0.5\nkey Enter\nwait 0.5\n"
                             "key Right\nwait 0.3\nkey Right\nwait 0.3\nkey Right\nwait 0.8\nkey Enter\nwait 0.5\n"
                             "expect Canvas/PanelMain/PanelContent/ButtonVehicle/TextVehicle Rally Car\n");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(Saved().value("vehicleID", -1), 3);
    EXPECT_EQ(Saved().value("vehicleName", ""), "Rally Car");
}

// Level 7 to 8 is a step where the automatic opponent level changes, from 1 (Normal) to 2 (Hard).
// The menu keeps the level it opened with, so the script returns to the title and enters again
// before expecting Hard, then starts a race and reads the same level in its option panel. The
// quotes in the last path hold together an object name with spaces.
TEST_F(MenuPlay, AnEngineUpgradeRaisesTheNextRacesOpponents) {
    Seed({{"playerName", "Ada"}, {"playerCoin", 20000}, {"part1Level", 7}});
    const GameRun run =
        Play(std::string(kToMenu) +
                 "click Canvas/PanelMaps/ButtonSelect\nwait 0.5\nclick Canvas/PanelGarage/ButtonPart1\nwait 0.3\n"
                 "click Canvas/Popups/PanelPartUpgrade/Card/ButtonUpgrade\nwait 0.3\n"
                 "expect Canvas/PanelGarage/ButtonPart1/Level 8/20\n"
                 "click Canvas/PanelGarage/ButtonSelect\nwait 0.5\n"
                 "expect Canvas/PanelMain/PanelContent/ButtonLevel/Value Normal\n"  // this visit keeps its level
                 "click Canvas/TopBar/ButtonBack\nwaitfor Canvas/ButtonSinglePlayer 5\nwait 0.3\n" +
                 kToMenu +
                 "click Canvas/PanelMaps/ButtonSelect\nwait 0.5\nclick Canvas/PanelGarage/ButtonSelect\nwait 0.5\n"
                 "expect Canvas/PanelMain/PanelContent/ButtonLevel/Value Hard\n"
                 "click Canvas/PanelMain/ButtonStart\nwaitfor HUD 5\nwait 1\nkey Escape\nwait 0.3\n"
                 "expect \"HUD/PanelOption/Card/Text Option Enemy\" (Hard)\n");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(Saved().value("part1Level", 0), 8);
    EXPECT_EQ(Saved().value("playerCoin", -1), 5000) << "level 7 to 8 costs 15000";
}

// No coins are seeded, so the first payment shows as 1,000. The amount is read again five seconds
// after the completion panel is closed, to catch a second payment from the button or from a late
// callback.
TEST_F(MenuPlay, TheRewardedOfferPaysOnce) {
    Seed({{"playerName", "Ada"}});
    const GameRun run = Play(std::string(kToMenu) +
                             "click Canvas/PanelMaps/ButtonSelect\nwait 0.5\nclick Canvas/PanelGarage/ButtonSelect\n"
                             "wait 2\nclick Canvas/PanelMain/ButtonWatch\nwait 7\nkey Escape\nwait 0.5\n"
                             "expect Canvas/TopBar/Coins/Amount 1,000\n"
                             "click Canvas/Popups/PanelRewardedComplete/Card/ButtonOk\nwait 5\n"
                             "expect Canvas/TopBar/Coins/Amount 1,000\n");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(Saved().value("playerCoin", -1), 1000);
    // The watch control is gone for the rest of the visit.
    const GameRun again = Play(std::string(kToMenu) +
                               "click Canvas/PanelMaps/ButtonSelect\nwait 0.5\nclick Canvas/PanelGarage/ButtonSelect\n"
                               "wait 2\nclick Canvas/PanelMain/ButtonWatch\nwait 7\nkey Escape\nwait 0.5\n"
                               "click Canvas/PanelMain/ButtonWatch\n");
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_NE(again.output.find("ButtonWatch is not shown"), std::string::npos) << again.output;
    EXPECT_EQ(Saved().value("playerCoin", -1), 2000) << "a second visit may watch again";
}

TEST_F(MenuPlay, TheExampleScriptRunsAndABadScriptSaysWhere) {
    Seed({{"playerName", "Ada"}});
    EXPECT_EQ(PlayFile(CREST_SOURCE "/tests/play/example.play").exitCode, 0);
    const GameRun bad = Play("wait 0.2\nclick Canvas/NoSuchButton\n");
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_NE(bad.output.find("script.play:2: click: Canvas/NoSuchButton does not exist"), std::string::npos)
        << bad.output;
    const GameRun unreadable = Play("dance\n");
    EXPECT_EQ(unreadable.exitCode, 2);
    EXPECT_NE(unreadable.output.find("script.play:1: unknown action 'dance'"), std::string::npos);
}

// By keys from the title to the lobby's first screen: the focus starts on Host, so one step down
// reaches the address field under it and typing fills it (from the back control it would reach
// nothing).
TEST_F(MenuPlay, TheLobbyReachedByKeysStartsOnHost) {
    Seed({{"playerName", "Ada"}});
    const std::string menu = "LobbyManager/LobbyCanvases/LobbyCanvas/PanelMainMenu";
    // The heading is compared with its size tags in place because expect reads the label's raw
    // text, not what is drawn.
    const GameRun run = Play("wait 0.3\nkey Down\nwait 0.2\nkey Down\nwait 0.2\nkey Enter\n"
                             "waitfor " + menu + "/Card/ButtonHost 10\nwait 0.5\n"
                             "key Down\nwait 0.2\ntype 10.0.0.5\nwait 0.2\n"
                             "expect " + menu + "/Card/InputAddress/Text 10.0.0.5\n"
                             "expect " + menu + "/Heading <size=+5>M</size>ULTIPLAYER\n");
    EXPECT_EQ(run.exitCode, 0) << run.output;
}

// In a hosted lobby the keys stay on the lobby (not on the menu hidden under it), and back
// leaves the game as the lobby's back control does: hosting stops and the first screen shows.
TEST_F(MenuPlay, BackInAHostedLobbyLeavesTheGame) {
    // This test hosts a real network game, so it runs in a namespace. The player's name comes from
    // the command line, so no save is seeded.
    REQUIRE_NAMESPACES();
    const std::string canvas = "LobbyManager/LobbyCanvases/LobbyCanvas";
    const fs::path script = folder / "lobby.play";
    std::ofstream(script) << "waitfor " << canvas << "/PanelLobby/PlayersCard 10\nwait 0.5\n"
                          << "expect " << canvas << "/TopPanel/TextStatus Localhost\n"
                          << "key Back\nwaitfor " << canvas << "/PanelMainMenu/Card/ButtonHost 3\nwait 0.3\n"
                          << "expect " << canvas << "/TopPanel/TextStatus Offline\n";
    // The echo must directly follow the game, since $? holds the status of the last command. The
    // test looks for the echoed text because the shell's own status would be that of the echo.
    const ScriptRun run = InNamespace("game 1 --headless --realtime --host --name Ada --play '" + script.string() +
                                      "'; echo \"exit $?\"");
    EXPECT_NE(run.output.find("exit 0"), std::string::npos) << run.output;
}

}  // namespace
