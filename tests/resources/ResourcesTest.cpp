// Content by resource path and the configuration file.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/platform/Platform.h"
#include "engine/resources/Config.h"
#include "engine/resources/Resources.h"
#include "resources/TempFolder.h"

namespace {

namespace Resources = eng::Resources;
namespace Config = eng::Config;

// Points the resource root at a temporary folder for one test.
struct ResourceRootTest : ::testing::Test {
    // Built anew for each test, so no test sees files that another one wrote. Its destructor
    // deletes the folder after TearDown has already pointed the root elsewhere.
    crest_test::TempFolder root;
    std::filesystem::path previous;
    void SetUp() override {
        // The resource root is shared by the whole process, so the old one is remembered before it
        // is replaced.
        previous = Resources::Root();
        Resources::SetRoot(root.Path());
        Config::ClearOverrides();
        // Comes after SetRoot so that values read from the previous root are dropped.
        // ClearOverrides is needed as well, because overrides survive a reload.
        Config::Reload();
    }
    void TearDown() override {
        Resources::SetRoot(previous);
        Config::ClearOverrides();
        Config::Reload();
    }
};

TEST_F(ResourceRootTest, ResolveTakesTheFirstExtensionThatExists) {
    root.Write("Sprites/UI/Coin.svg", "<svg/>");
    root.Write("Sprites/UI/Coin.png", "png");
    root.Write("Sprites/UI/Flag.png", "png");
    // A folder whose name is the stem plus an extension. Bare existence is therefore not enough
    // for a match, and the loop below expects no result for it.
    std::filesystem::create_directories(root / "Sprites/UI/Folder.svg");

    EXPECT_EQ(Resources::Resolve("Sprites/UI/Coin", {".svg", ".png"}), root / "Sprites/UI/Coin.svg");
    // The same two files with the order reversed: the caller's list decides, not the order of
    // names in the folder.
    EXPECT_EQ(Resources::Resolve("Sprites/UI/Coin", {".png", ".svg"}), root / "Sprites/UI/Coin.png");
    EXPECT_EQ(Resources::Resolve("Sprites/UI/Flag", {".svg", ".png"}), root / "Sprites/UI/Flag.png");
    // Four ways to get no result: nothing there, a folder that carries the extension, a folder
    // asked for by its plain name, and the empty path.
    for (const char* missing : {"Sprites/UI/Nothing", "Sprites/UI/Folder", "Sprites/UI", ""}) {
        SCOPED_TRACE(missing);
        EXPECT_EQ(Resources::Resolve(missing, {".svg", ".png"}), std::nullopt);
    }
}

TEST_F(ResourceRootTest, LoadJsonNamesTheFileAndTheParserMessageWhenMalformed) {
    root.Write("Tracks/Good.json", R"({"length": 500, // comments are allowed in content
    "name": "City"})");
    // Ends after a comma with the object still open, so the parser fails.
    root.Write("Tracks/Bad.json", R"({"length": 500,)");

    crest_test::LogRecorder log;
    const auto good = Resources::LoadJson("Tracks/Good");
    ASSERT_TRUE(good);
    EXPECT_EQ((*good)["length"], 500);
    EXPECT_TRUE(log.errors.empty());

    EXPECT_EQ(Resources::LoadJson("Tracks/Bad"), std::nullopt);
    // ASSERT rather than EXPECT, because errors[0] is read next and must exist.
    ASSERT_EQ(log.errors.size(), 1u);
    EXPECT_NE(log.errors[0].find((root / "Tracks/Bad.json").string()), std::string::npos) << log.errors[0];
    EXPECT_NE(log.errors[0].find("not valid JSON"), std::string::npos) << log.errors[0];

    EXPECT_EQ(Resources::LoadJson("Tracks/Missing"), std::nullopt);
    // A missing file costs one error line too, which takes the total from 1 to 2.
    EXPECT_EQ(log.errors.size(), 2u);
}

TEST_F(ResourceRootTest, ConfigReadsDottedPathsConvertsAndOverrides) {
    root.Write("config.json", R"({
        "ads": {"bannerId": "banner-1"},
        "network": {"port": 7777, "portText": "7000", "ratio": 0.5},
        "flat.key": "flat"
    })");
    EXPECT_EQ(Config::GetString("ads.bannerId"), "banner-1");
    EXPECT_EQ(Config::GetInt("network.port"), 7777);
    // Conversion works both ways: the number 7777 reads as text here, and the text "7000" reads as
    // a number on the next line.
    EXPECT_EQ(Config::GetString("network.port"), "7777");
    EXPECT_EQ(Config::GetInt("network.portText"), 7000);
    // The dot belongs to the name itself. There is no object called flat to step into, so the
    // whole key must be tried as well as the dotted path.
    EXPECT_EQ(Config::GetString("flat.key"), "flat");
    // Things that are not there, or not what was asked for, read as the fallback.
    EXPECT_EQ(Config::GetInt("ads.bannerId", -1), -1);
    // A fraction is not cut down to 0; it counts as not being an integer.
    EXPECT_EQ(Config::GetInt("network.ratio", -1), -1);
    EXPECT_EQ(Config::GetString("ads", "fb"), "fb");
    // bannerId holds a string, so the path cannot go any deeper.
    EXPECT_EQ(Config::GetString("ads.bannerId.deeper", "fb"), "fb");
    EXPECT_EQ(Config::GetInt("network.missing", 3), 3);

    // Overrides are given as text and converted on reading like the file's values, so "7800" reads
    // as the integer 7800.
    Config::Set("network.port", "7800");
    Config::Set("new.key", "x");
    EXPECT_EQ(Config::GetInt("network.port"), 7800);
    root.Write("config.json", R"({"network": {"port": 1}, "ads": {"bannerId": "banner-2"}})");
    Config::Reload();
    EXPECT_EQ(Config::GetInt("network.port"), 7800);  // the override outlives a reload
    EXPECT_EQ(Config::GetString("ads.bannerId"), "banner-2");
    EXPECT_EQ(Config::GetString("new.key"), "x");
    Config::Set("network.port", "not a number");
    // An override that does not convert gives the caller's fallback 5, not the 1 that the file
    // holds beneath it.
    EXPECT_EQ(Config::GetInt("network.port", 5), 5);
}

TEST_F(ResourceRootTest, AMissingConfigFileLogsOnceAndGivesFallbacks) {
    crest_test::LogRecorder log;
    EXPECT_EQ(Config::GetInt("network.port", 7777), 7777);
    EXPECT_EQ(Config::GetString("ads.bannerId", "x"), "x");
    // The recorder starts after SetUp's Reload, so the line comes from the first read, and the
    // second read stays quiet.
    EXPECT_EQ(log.errors.size(), 1u);
}

// The shipped file carries every value the game asks for. Discovery goes to each interface's own
// subnet (the empty address), never to the whole-network broadcast; test runs pass
// --discovery-address 127.255.255.255 so that nothing of theirs leaves the machine.
TEST(ShippedConfig, HoldsTheAdvertIdsWebAddressesAndNetworkSettings) {
    // No fixture here, so the test saves and restores the root by itself.
    const auto previous = Resources::Root();
    Resources::SetRoot(CREST_RESOURCES);
    Config::Reload();
    for (const char* key : {"ads.bannerId", "ads.interstitialId", "ads.rewardedId"}) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(Config::GetString(key).empty());
    }
    for (const char* key : {"links.store", "links.social", "links.website", "links.privacyPolicy"}) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(eng::Platform::IsWebAddress(Config::GetString(key))) << Config::GetString(key);
    }
    EXPECT_EQ(Config::GetInt("network.port"), 7777);
    EXPECT_EQ(Config::GetString("network.broadcastAddress"), "");
    EXPECT_EQ(Config::GetInt("network.broadcastPort"), 47777);
    EXPECT_NE(Config::GetInt("network.broadcastKey"), 0);
    // The lobby has six colours; a free one must always be left for a member who changes colour.
    EXPECT_GE(Config::GetInt("network.maxPlayers"), 2);
    // Strictly less: with 5 players one of the six colours is free, with 6 none would be.
    EXPECT_LT(Config::GetInt("network.maxPlayers"), 6);
    Resources::SetRoot(previous);
    Config::Reload();
}

}  // namespace
