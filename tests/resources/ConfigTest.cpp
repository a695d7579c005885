// The game's settings file: read at start, checked key by key against the game's list, and never
// a crash or a wrong value when it is damaged.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/resources/Config.h"
#include "engine/resources/Resources.h"
#include "resources/TempFolder.h"
#include "state/ConfigKeys.h"

namespace {

namespace Config = eng::Config;

// The settings are state of the whole process, so each test gets its own folder as root and starts
// without overrides. The old root is read when the fixture is built, before SetUp changes it, and
// TearDown puts it back while the temporary folder still exists.
struct ConfigTest : ::testing::Test {
    crest_test::TempFolder root;
    std::filesystem::path previous = eng::Resources::Root();
    void SetUp() override {
        // The root changes first, so that nothing after it works with the previous folder.
        eng::Resources::SetRoot(root.Path());
        Config::ClearOverrides();
        Config::Reload();
    }
    void TearDown() override {
        eng::Resources::SetRoot(previous);
        Config::ClearOverrides();
        Config::Reload();
    }
};

TEST_F(ConfigTest, AValueOfTheWrongKindOrRangeReadsAsTheDefaultAndCheckSaysWhy) {
    root.Write("config.json", R"json({
        "network": {"port": 99999, "broadcastPort": "47777", "maxPlayers": 1e300, "broadcastKey": 1099511627776,
                    "broadcastIntervalMs": 250, "prot": 7000},
        "links": {"store": "javascript:alert(1)", "website": "https://example.org/"},
        "ads": {"clipSec": -3, "bannerId": 12}
    })json");
    ASSERT_TRUE(Config::Load());
    struct IntCase {
        Config::IntKey key;
        int expected;
    };
    // Some values tell a refusal from a bad conversion. 1099511627776 is 2^40, whose low 32 bits
    // are 0: a cut value would pass the range of broadcastKey, which starts at 0, and read as 0
    // where 7777 is expected. The text "47777" has the same digits as the default, so just the
    // message below shows that it was refused. The last key is absent from the file and reads its
    // default without a message.
    for (const IntCase& c : {IntCase{ConfigKeys::kPort, 7777}, IntCase{ConfigKeys::kBroadcastPort, 47777},
                             IntCase{ConfigKeys::kMaxPlayers, 5}, IntCase{ConfigKeys::kBroadcastKey, 7777},
                             IntCase{ConfigKeys::kBroadcastIntervalMs, 250}, IntCase{ConfigKeys::kAdClipSec, 5},
                             IntCase{ConfigKeys::kAdLoadDelayMs, 1500}}) {
        SCOPED_TRACE(std::string(c.key.path));
        EXPECT_EQ(Config::Get(c.key), c.expected);
    }
    EXPECT_EQ(Config::Get(ConfigKeys::kStoreLink), ConfigKeys::kStoreLink.fallback);
    EXPECT_EQ(Config::Get(ConfigKeys::kWebsiteLink), "https://example.org/");
    EXPECT_EQ(Config::Get(ConfigKeys::kBannerId), ConfigKeys::kBannerId.fallback);

    // The order of the messages counts: whole numbers first, then texts, each in the order of its
    // key list, then names that no list knows.
    const std::vector<std::string> problems = Config::Check(ConfigKeys::IntKeys(), ConfigKeys::TextKeys());
    const std::vector<std::string> expected = {
        "config.json: ads.clipSec must be a whole number from 1 to 60 (not -3); using 5",
        "config.json: network.port must be a whole number from 1 to 65535 (not 99999); using 7777",
        "config.json: network.broadcastPort must be a whole number from 1 to 65535 (not \"47777\"); using 47777",
        "config.json: network.broadcastKey must be a whole number from 0 to 2147483647 (not 1099511627776); using 7777",
        "config.json: network.maxPlayers must be a whole number from 1 to 16 (not 1e+300); using 5",
        "config.json: ads.bannerId must be a text (not 12); using \"crestrun-demo-banner\"",
        "config.json: links.store must be an http or https address (not \"javascript:alert(1)\"); using "
        "\"https://example.com/crestrun/store\"",
        "config.json: unknown setting 'network.prot' (ignored)",
    };
    EXPECT_EQ(problems, expected);

    // An override from the command line wins, within the same range.
    Config::Set("network.port", "7000");
    EXPECT_EQ(Config::Get(ConfigKeys::kPort), 7000);
    // 0 lies below the range from 1 to 65535, so the override is dropped and the built-in port is
    // read.
    Config::Set("network.port", "0");
    EXPECT_EQ(Config::Get(ConfigKeys::kPort), 7777);
}

TEST_F(ConfigTest, ADamagedOrMissingFileSaysSoOnceAndEveryKeyReadsItsDefault) {
    struct Case {
        const char* name;
        const char* bytes;  // nullptr: no file
        const char* message;
    };
    for (const Case& c : {Case{"missing", nullptr, "config.json: not found in "},
                          Case{"not JSON", "{\"network\": {\"port\": 80", "config.json: not valid JSON; using the built-in settings"},
                          Case{"a list", "[1, 2]", "config.json: not an object of settings; using the built-in settings"},
                          Case{"nested 100,000 deep", nullptr, "config.json: nested deeper than 8 levels; using the built-in settings"}}) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(root / "config.json");
        if (c.bytes) root.Write("config.json", c.bytes);
        if (std::string(c.name) == "nested 100,000 deep")
            root.Write("config.json", "{\"network\": " + std::string(100000, '[') + std::string(100000, ']') + "}");
        crest_test::LogRecorder log;
        ConfigKeys::LoadAndCheck();
        ASSERT_EQ(log.errors.size(), 1u);
        EXPECT_EQ(log.errors[0].rfind(c.message, 0), 0u) << log.errors[0];
        EXPECT_EQ(Config::Get(ConfigKeys::kPort), 7777);
        EXPECT_EQ(Config::Get(ConfigKeys::kBroadcastAddress), "127.255.255.255");
        EXPECT_EQ(Config::Get(ConfigKeys::kDeveloperCode), "") << "no built-in developer code";
        EXPECT_EQ(log.errors.size(), 1u) << "reads after a damaged load stay quiet";
    }
}

// Every minimum holds: a zero would be a port nobody can reach, a lobby without room, a
// broadcast every frame, an advert that ends before it starts. A value nested in lists is named
// briefly, never printed whole.
TEST_F(ConfigTest, ZerosBelowEachMinimumReadAsTheDefault) {
    root.Write("config.json", R"json({
        "network": {"port": 0, "maxPlayers": 0, "broadcastIntervalMs": 0, "broadcastPort": [[[[[[1]]]]]]},
        "ads": {"clipSec": 0}
    })json");
    ASSERT_TRUE(Config::Load());
    EXPECT_EQ(Config::Get(ConfigKeys::kPort), 7777);
    EXPECT_EQ(Config::Get(ConfigKeys::kMaxPlayers), 5);
    EXPECT_EQ(Config::Get(ConfigKeys::kBroadcastIntervalMs), 1000);
    EXPECT_EQ(Config::Get(ConfigKeys::kAdClipSec), 5);
    EXPECT_EQ(Config::Get(ConfigKeys::kBroadcastPort), 47777);
    const std::vector<std::string> problems = Config::Check(ConfigKeys::IntKeys(), ConfigKeys::TextKeys());
    EXPECT_EQ(problems.size(), 5u) << testing::PrintToString(problems);
    EXPECT_NE(std::find(problems.begin(), problems.end(),
                        "config.json: network.broadcastPort must be a whole number from 1 to 65535 (not a list of 1); "
                        "using 47777"),
              problems.end())
        << testing::PrintToString(problems);
}

// The list and the shipped file agree: every key is known and every value good.
TEST(ShippedConfig, PassesTheGamesOwnCheck) {
    // Without the fixture, the test has to save and restore the root itself.
    const std::filesystem::path previous = eng::Resources::Root();
    eng::Resources::SetRoot(CREST_RESOURCES);
    ASSERT_TRUE(Config::Load());
    EXPECT_EQ(Config::Check(ConfigKeys::IntKeys(), ConfigKeys::TextKeys()), std::vector<std::string>{});
    // The shipped numbers must also equal the built-in ones, so a changed default has to be
    // changed in both places.
    for (const Config::IntKey& key : ConfigKeys::IntKeys()) EXPECT_EQ(Config::Get(key), key.fallback) << key.path;
    eng::Resources::SetRoot(previous);
    // Comes after the root is put back, so that later tests do not go on with the shipped
    // settings.
    Config::Reload();
}

}  // namespace
