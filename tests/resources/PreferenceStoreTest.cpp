// The preference store keeps the player's progress: what was written survives a killed process,
// and a damaged file is set aside instead of crashing or silently mixing old and new.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <limits>

#include "engine/resources/PreferenceStore.h"
#include "resources/TempFolder.h"

namespace {

using eng::PreferenceStore;

struct PreferenceStoreTest : ::testing::Test {
    crest_test::TempFolder folder;
    std::filesystem::path file = folder / "prefs.json";
};

TEST_F(PreferenceStoreTest, AWriteSurvivesAProcessKilledRightAfterIt) {
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        PreferenceStore store;
        store.Open(file);
        store.SetInt("playerCoin", 1234);
        store.SetString("playerName", "Ann");
        raise(SIGKILL);
        _exit(3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;

    PreferenceStore reopened;
    EXPECT_TRUE(reopened.Open(file));
    EXPECT_EQ(reopened.GetInt("playerCoin"), 1234);
    EXPECT_EQ(reopened.GetString("playerName"), "Ann");
}

TEST_F(PreferenceStoreTest, AKillInTheMiddleOfWritingLeavesAWholeFile) {
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        close(pipeFds[0]);
        PreferenceStore store;
        store.Open(file);
        store.SetString("padding", std::string(20000, 'x'));  // a file that takes more than one write
        for (int i = 1;; ++i) {
            store.SetInt("n", i);
            if (write(pipeFds[1], &i, sizeof i) != sizeof i) _exit(2);
        }
    }
    close(pipeFds[1]);
    int confirmed = 0;
    while (confirmed < 40) ASSERT_EQ(read(pipeFds[0], &confirmed, sizeof confirmed), static_cast<ssize_t>(sizeof confirmed));
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    close(pipeFds[0]);

    crest_test::LogRecorder log;
    PreferenceStore reopened;
    EXPECT_TRUE(reopened.Open(file));
    EXPECT_GE(reopened.GetInt("n"), confirmed);
    EXPECT_EQ(reopened.GetString("padding").size(), 20000u);
    EXPECT_TRUE(log.errors.empty());
}

TEST_F(PreferenceStoreTest, ADamagedFileIsSetAsideWithOneLogLineAndTheStoreStartsEmpty) {
    PreferenceStore writer;
    writer.Open(file);
    writer.SetInt("playerCoin", 500);
    writer.SetString("playerName", "Somebody with a long name");
    writer.SetFloat("bestTime", 41.25f);
    const std::string valid = crest_test::ReadFile(file);

    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"truncated to half", valid.substr(0, valid.size() / 2)},
        {"empty", ""},
        {"binary garbage", std::string("\x00\xff\x13garbage", 10)},
        {"wrong version", R"({"version":9,"values":{}})"},
        {"text under an int", R"({"version":1,"values":{"a":{"i":"five"}}})"},
        {"int beyond 32 bits", R"({"version":1,"values":{"a":{"i":4294967296}}})"},
        {"two types in one entry", R"({"version":1,"values":{"a":{"i":1,"s":"x"}}})"},
        {"values not an object", R"({"version":1,"values":[1,2]})"},
    };
    int damagedSoFar = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        folder.Write("prefs.json", c.bytes);
        crest_test::LogRecorder log;
        PreferenceStore store;
        EXPECT_FALSE(store.Open(file));
        EXPECT_FALSE(store.HasKey("playerCoin"));
        EXPECT_EQ(store.GetInt("playerCoin", 7), 7);
        ASSERT_EQ(log.errors.size(), 1u);
        EXPECT_NE(log.errors[0].find(file.string()), std::string::npos) << log.errors[0];

        // The first damaged copy is "prefs.json.damaged", later ones are numbered.
        const std::string damagedName =
            damagedSoFar == 0 ? "prefs.json.damaged" : "prefs.json.damaged-" + std::to_string(damagedSoFar);
        ++damagedSoFar;
        EXPECT_EQ(crest_test::ReadFile(folder / damagedName), c.bytes);
        EXPECT_FALSE(std::filesystem::exists(file));

        // The recovered store writes a good file again.
        store.SetInt("playerCoin", 9);
        PreferenceStore again;
        EXPECT_TRUE(again.Open(file));
        EXPECT_EQ(again.GetInt("playerCoin"), 9);
        std::filesystem::remove(file);
    }
}

TEST_F(PreferenceStoreTest, TypesSurviveAReopenAndAnotherTypeReadsAsTheFallback) {
    {
        PreferenceStore store;
        store.Open(file);
        store.SetInt("min", INT_MIN);
        store.SetInt("max", INT_MAX);
        store.SetFloat("tenth", 0.1f);
        store.SetFloat("nan", std::numeric_limits<float>::quiet_NaN());
        store.SetFloat("inf", -std::numeric_limits<float>::infinity());
        store.SetString("name", "Zoë \"the\" <b>racer</b>");
        store.SetString("broken utf8", "a\xff" "b");
        store.SetInt("changes", 1);
        store.SetString("changes", "now text");
    }
    PreferenceStore store;
    ASSERT_TRUE(store.Open(file));
    EXPECT_EQ(store.GetInt("min"), INT_MIN);
    EXPECT_EQ(store.GetInt("max"), INT_MAX);
    EXPECT_EQ(store.GetFloat("tenth"), 0.1f);  // exactly the same float
    EXPECT_TRUE(std::isnan(store.GetFloat("nan")));
    EXPECT_EQ(store.GetFloat("inf"), -std::numeric_limits<float>::infinity());
    EXPECT_EQ(store.GetString("name"), "Zoë \"the\" <b>racer</b>");
    EXPECT_TRUE(store.HasKey("broken utf8"));
    EXPECT_EQ(store.GetString("changes"), "now text");

    // A key of another type reads like a missing one.
    EXPECT_EQ(store.GetInt("tenth", 5), 5);
    EXPECT_EQ(store.GetFloat("max", 2.5f), 2.5f);
    EXPECT_EQ(store.GetString("min", "fallback"), "fallback");
    EXPECT_EQ(store.GetInt("changes", -1), -1);
    EXPECT_EQ(store.GetInt("absent"), 0);
    EXPECT_EQ(store.GetFloat("absent"), 0.0f);
    EXPECT_EQ(store.GetString("absent"), "");
}

TEST_F(PreferenceStoreTest, DeletesReachTheDisk) {
    {
        PreferenceStore store;
        store.Open(file);
        store.SetInt("a", 1);
        store.SetInt("b", 2);
        store.SetInt("c", 3);
        store.DeleteKey("a");
    }
    {
        PreferenceStore store;
        ASSERT_TRUE(store.Open(file));
        EXPECT_FALSE(store.HasKey("a"));
        EXPECT_EQ(store.GetInt("b"), 2);
        store.DeleteAll();
    }
    PreferenceStore store;
    ASSERT_TRUE(store.Open(file));
    EXPECT_FALSE(store.HasKey("b"));
    EXPECT_FALSE(store.HasKey("c"));
}

TEST_F(PreferenceStoreTest, AMissingFileIsAnEmptyStoreAndTheFirstWriteMakesItsFolders) {
    const auto deep = folder / "a/b/prefs.json";
    PreferenceStore store;
    EXPECT_TRUE(store.Open(deep));
    EXPECT_FALSE(std::filesystem::exists(deep));
    store.SetInt("x", 1);
    EXPECT_EQ(store.WriteCount(), 1);
    EXPECT_TRUE(std::filesystem::exists(deep));
    EXPECT_FALSE(std::filesystem::exists(folder / "a/b/prefs.json.tmp"));
}

TEST_F(PreferenceStoreTest, AFailedWriteKeepsTheValueInMemoryAndLogsOnce) {
    folder.Write("blocker", "a file where a folder should be");
    crest_test::LogRecorder log;
    PreferenceStore store;
    EXPECT_TRUE(store.Open(folder / "blocker/prefs.json"));
    store.SetInt("playerCoin", 10);
    store.SetInt("playerCoin", 20);
    EXPECT_EQ(store.GetInt("playerCoin"), 20);
    EXPECT_EQ(store.WriteCount(), 0);
    EXPECT_EQ(log.errors.size(), 1u);
}

TEST_F(PreferenceStoreTest, InMemoryStoreWritesNothing) {
    PreferenceStore store;
    store.Open(file);
    store.SetInt("a", 1);
    store.OpenInMemory();
    EXPECT_FALSE(store.HasKey("a"));
    store.SetInt("b", 2);
    EXPECT_EQ(store.GetInt("b"), 2);
    EXPECT_EQ(store.WriteCount(), 1);
    PreferenceStore reopened;
    reopened.Open(file);
    EXPECT_FALSE(reopened.HasKey("b"));
}

}  // namespace
