// The save against what goes wrong around it: writes that fail (a full disk), and files damaged
// or made hostile by hand.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <thread>

#include <nlohmann/json.hpp>

#include "engine/platform/Files.h"
#include "engine/resources/PreferenceStore.h"
#include "engine/resources/SaveFormat.h"
#include "resources/TempFolder.h"

namespace {

using eng::PreferenceStore;
namespace fs = std::filesystem;

// The disk refuses every write while it lives, as a full one does.
struct FullDisk {
    // The code is an errno value, which lets a test choose the kind of failure; 0 switches the
    // simulation off. The setting belongs to the process and not to one store, so where two of
    // these overlap, the first to be destroyed ends the failure for both.
    explicit FullDisk(int code = ENOSPC) { eng::Platform::SimulateWriteFailure(code); }
    ~FullDisk() { eng::Platform::SimulateWriteFailure(0); }
};

struct SaveSafetyTest : ::testing::Test {
    crest_test::TempFolder folder;
    // Declared after folder because its initialiser uses folder, and members are initialised in
    // the order of their declaration.
    fs::path file = folder / "prefs.json";

    // Parses the file without going through a store, so it sees only what really reached the disk.
    // The false argument makes the parser return a discarded value instead of throwing; a missing
    // file reads as empty text and ends the same way, as nullopt. It suits integer entries only,
    // since it reads the "i" field.
    static std::optional<int> OnDisk(const fs::path& path, const std::string& key) {
        const auto root = nlohmann::json::parse(crest_test::ReadFile(path), nullptr, false);
        if (root.is_discarded() || !root["values"].contains(key)) return std::nullopt;
        return root["values"][key]["i"].get<int>();
    }
    void Save(const std::string& bytes) { folder.Write("prefs.json", bytes); }
};

TEST_F(SaveSafetyTest, AFailedWriteStaysUnsavedIsRetriedByItselfAndTheScreenIsToldWhileItLasts) {
    PreferenceStore store;
    ASSERT_TRUE(store.Open(file));
    store.SetInt("playerCoin", 100);
    // Puts 100 on the disk, so that the check after the failures can tell the old contents from
    // the new.
    ASSERT_TRUE(store.Flush());
    crest_test::LogRecorder log;
    {
        FullDisk full;
        store.SetInt("playerCoin", 250);
        store.SetFloat("bestTime_0_250", 41.5f);
        EXPECT_FALSE(store.Flush());
        // The race goes on: more coins, more failed writes, and still one line.
        store.SetInt("playerCoin", 260);
        for (int frame = 0; frame < 20; ++frame) store.Commit();
        EXPECT_FALSE(store.Flush());
        EXPECT_EQ(store.SaveProblem(), "Your progress can't be saved: the storage is full");
        // playerCoin was set twice but is listed once, and the list is sorted by name and not by
        // the order of the changes.
        EXPECT_EQ(store.UnsavedKeys(), (std::vector<std::string>{"bestTime_0_250", "playerCoin"}));
        EXPECT_EQ(log.errors.size(), 1u);
        // The last successful write is still whole: a failed one leaves the earlier file as it
        // was.
        EXPECT_EQ(OnDisk(file, "playerCoin"), 100);
    }
    // Space is back: the frames' commits retry by themselves, with no flush.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Waits for both the value on the disk and the cleared message, without assuming which commit
    // does the retry. The ten seconds only keep a failing test from hanging.
    while ((OnDisk(file, "playerCoin") != 260 || !store.SaveProblem().empty()) &&
           std::chrono::steady_clock::now() < deadline) {
        store.Commit();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(OnDisk(file, "playerCoin"), 260);
    EXPECT_EQ(store.SaveProblem(), "");
    EXPECT_TRUE(store.UnsavedKeys().empty());

    // Other failures get their own words.
    FullDisk readOnly(EROFS);
    store.SetInt("playerCoin", 1);
    EXPECT_FALSE(store.Flush());
    // The wording follows from the errno value: EROFS here, where ENOSPC gave the message about
    // full storage above.
    EXPECT_EQ(store.SaveProblem(), "Your progress can't be saved: the storage is read-only");
}

TEST_F(SaveSafetyTest, TheExitWaitsABoundedTimeForSpaceAndNamesWhatIsLost) {
    PreferenceStore store;
    ASSERT_TRUE(store.Open(file));
    store.SetInt("playerCoin", 5);
    {
        FullDisk full;
        EXPECT_FALSE(store.Flush());
        // Space comes back while the exit waits.
        std::thread freeSpace([] {
            // 300 ms lies well inside the 5 second limit, so FlushAtExit has to try again during
            // its wait; a single attempt at the start would fail.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            eng::Platform::SimulateWriteFailure(0);
        });
        EXPECT_TRUE(store.FlushAtExit(5.0));
        // Must come before the block ends, because destroying a thread that was not joined
        // terminates the program.
        freeSpace.join();
    }
    EXPECT_EQ(OnDisk(file, "playerCoin"), 5);

    FullDisk full;
    store.SetInt("playerCoin", 6);
    crest_test::LogRecorder log;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(store.FlushAtExit(0.8));
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // For a limit of 0.8 s, at least 0.7 shows that it did not give up at once, and less than 3.0
    // shows that the wait ends, with room for a slow machine.
    EXPECT_GE(waited, 0.7);
    EXPECT_LT(waited, 3.0);
    ASSERT_FALSE(log.errors.empty());
    // Looks at the last line because the failing attempts may log lines of their own before it.
    EXPECT_NE(log.errors.back().find("could not save 'playerCoin' (the storage is full); they are lost"), std::string::npos)
        << log.errors.back();
    EXPECT_EQ(OnDisk(file, "playerCoin"), 5);
}

TEST_F(SaveSafetyTest, AChangeWhoseWriteFailsIsUndoneWholeAndOneThatWorksIsOnTheDisk) {
    PreferenceStore store;
    ASSERT_TRUE(store.Open(file));
    store.SetInt("playerCoin", 500);
    ASSERT_TRUE(store.Flush());
    {
        FullDisk full;
        PreferenceStore::Change purchase(store);
        // The writes go through the store as usual; the open Change covers them without being
        // handed each one.
        store.SetInt("playerCoin", 0);
        store.SetInt("lockedMaps_1", 1);
        store.SetInt("part1Level", 6);
        EXPECT_EQ(store.GetInt("playerCoin"), 0) << "reads see the change while it is open";
        // Keep tries the disk at once and reports whether that worked. On failure all three values
        // go back together, and the two keys that did not exist before disappear instead of
        // reading as 0.
        EXPECT_FALSE(purchase.Keep());
    }
    EXPECT_EQ(store.GetInt("playerCoin"), 500);
    EXPECT_FALSE(store.HasKey("lockedMaps_1"));
    EXPECT_FALSE(store.HasKey("part1Level"));
    EXPECT_TRUE(store.UnsavedKeys().empty()) << "what was undone is as the disk has it";
    {
        PreferenceStore::Change purchase(store);
        store.SetInt("playerCoin", 0);
        store.SetInt("lockedMaps_1", 1);
        EXPECT_TRUE(purchase.Keep());
    }
    // Read from the file with no Flush in between, so Keep itself must have written it.
    EXPECT_EQ(OnDisk(file, "playerCoin"), 0);
    EXPECT_EQ(OnDisk(file, "lockedMaps_1"), 1);
    {
        // Never kept (an early return): undone too.
        PreferenceStore::Change abandoned(store);
        // The destructor drops the 77 at the end of the block, which leaves the 0 from the
        // purchase that was kept.
        store.SetInt("playerCoin", 77);
    }
    EXPECT_EQ(store.GetInt("playerCoin"), 0);
}

// The bound on reading holds for writing: a file the next start would set aside never replaces
// one it can read.
TEST_F(SaveSafetyTest, ASaveGrownPastTheBoundIsNotWritten) {
    PreferenceStore store;
    ASSERT_TRUE(store.Open(file));
    store.SetInt("playerCoin", 7);
    ASSERT_TRUE(store.Flush());
    // The value alone is as long as the limit, so with the keys, quotes and braces around it the
    // file is bound to exceed it.
    store.SetString("huge", std::string(eng::SaveFormat::kMaxFileBytes, 'x'));
    EXPECT_FALSE(store.Flush());
    EXPECT_EQ(store.SaveProblem(), "Your progress can't be saved: the save has grown too large");
    EXPECT_EQ(OnDisk(file, "playerCoin"), 7);
    store.DeleteKey("huge");
    // Taking the large value out is enough for saving to resume; the store need not be opened
    // again.
    EXPECT_TRUE(store.Flush());
}

// A headless run writes once, at its end.
TEST_F(SaveSafetyTest, ARunThatWritesAtItsEndOnlyWritesOnce) {
    PreferenceStore store;
    ASSERT_TRUE(store.Open(file));
    store.WriteAtEndOnly(true);
    for (int coin = 1; coin <= 50; ++coin) {
        store.SetInt("playerCoin", coin);
        store.Commit();
        // Called at 10, 20, 30, 40 and 50. In this mode these five flushes and the fifty commits
        // leave the write count at 0.
        if (coin % 10 == 0) store.Flush();  // a scene change
    }
    EXPECT_EQ(store.WriteCount(), 0);
    EXPECT_TRUE(store.FlushAtExit());
    EXPECT_EQ(store.WriteCount(), 1);
    EXPECT_EQ(OnDisk(file, "playerCoin"), 50);
}

// Damage of every kind keeps what can still be read, says so in one line and keeps the original.
TEST_F(SaveSafetyTest, DamageKeepsEveryEntryThatCanStillBeRead) {
    // This entry and the next are intact in every case below, so 1234 and 5 must come back each
    // time, whatever is damaged around them.
    const std::string coins = R"("playerCoin":{"i":1234})";
    const std::string level = R"("part1Level":{"i":5})";
    struct Case {
        const char* name;
        std::string bytes;
        bool bestTimeKept;  // the damaged entry itself survives
    };
    // A reader that calls itself once for each level could run out of stack on this.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    // Only the file cut short loses its best time: it ends at 40, which may be the start of a
    // longer number such as 40.5. For NaN, Infinity and 1e400, which is beyond the range of a
    // double, the key must remain, though its value is not checked here. Where values is given
    // twice the later one counts, so playerCoin is 1234 and not 1.
    const Case cases[] = {
        {"version nested 100,000 deep", R"({"version":)" + deep + R"(,"values":{)" + coins + "," + level +
                                            R"(,"bestTime_0_500":{"f":40.5}}})", true},
        {"cut short in the middle of an entry", R"({"version":1,"values":{)" + coins + "," + level +
                                                    R"(,"bestTime_0_500":{"f":40)", false},
        {"a stray byte between entries", R"({"version":1,"values":{)" + coins + ",\x01," + level +
                                             R"(,"bestTime_0_500":{"f":40.5}}})", true},
        {"NaN", R"({"version":1,"values":{)" + coins + R"(,"bestTime_0_500":{"f":NaN},)" + level + "}}", true},
        {"Infinity", R"({"version":1,"values":{)" + coins + R"(,"bestTime_0_500":{"f":Infinity},)" + level + "}}",
         true},
        {"1e400", R"({"version":1,"values":{)" + coins + R"(,"bestTime_0_500":{"f":1e400},)" + level + "}}", true},
        {"trailing garbage", R"({"version":1,"values":{)" + coins + "," + level +
                                 R"(,"bestTime_0_500":{"f":40.5}}} trailing)", true},
        {"a name that is not UTF-8", R"({"version":1,"values":{)" + coins + ",\"playerName\":{\"s\":\"Ann\xff\"}," +
                                         level + R"(,"bestTime_0_500":{"f":40.5}}})", true},
        {"values given twice", R"({"version":1,"values":{"playerCoin":{"i":1}},"values":{)" + coins + "," + level +
                                   R"(,"bestTime_0_500":{"f":40.5}}})", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case with an empty folder, since a damaged or last-good copy left by the
        // case before could change the result.
        fs::remove_all(folder.Path());
        fs::create_directories(folder.Path());
        Save(c.bytes);
        crest_test::LogRecorder log;
        {
            // Lives in its own block so that it is closed before the same file is opened again
            // below; a second store on a save that is in use is refused.
            PreferenceStore store;
            // False reports the damage, not an unusable store: saving stays on and the entries
            // that could be read are there.
            EXPECT_FALSE(store.Open(file));
            EXPECT_TRUE(store.IsSaving());
            EXPECT_EQ(store.GetInt("playerCoin"), 1234);
            EXPECT_EQ(store.GetInt("part1Level"), 5);
            EXPECT_EQ(store.HasKey("bestTime_0_500"), c.bestTimeKept);
            if (std::string(c.name) == "a name that is not UTF-8") {
                // Only the invalid byte is replaced, by U+FFFD; the rest of the name stays.
                EXPECT_EQ(store.GetString("playerName"), "Ann\uFFFD");
            }
        }
        ASSERT_EQ(log.errors.size(), 1u);
        EXPECT_NE(log.errors[0].find("the original is kept as prefs.json.damaged"), std::string::npos) << log.errors[0];
        EXPECT_LT(log.errors[0].size(), 600u) << "a message never holds a whole value";
        // The copy must match byte for byte, with none of the cleaning applied to it.
        EXPECT_EQ(crest_test::ReadFile(folder / "prefs.json.damaged"), c.bytes);
        // The cleaned file opens without a word.
        log.errors.clear();
        PreferenceStore again;
        EXPECT_TRUE(again.Open(file));
        EXPECT_EQ(again.GetInt("playerCoin"), 1234);
        EXPECT_TRUE(log.errors.empty()) << log.errors[0];
    }
}

TEST_F(SaveSafetyTest, AFileWithNothingLeftInItGivesWayToTheLastGoodCopy) {
    {
        PreferenceStore store;
        store.Open(file);
        // No Flush follows: closing the store at the end of the block writes the value.
        store.SetInt("playerCoin", 900);
    }
    {
        PreferenceStore store;  // a clean open keeps the copy
        ASSERT_TRUE(store.Open(file));
    }
    ASSERT_TRUE(fs::exists(folder / "prefs.json.last-good"));
    // Two files with nothing to recover. The explicit length 9 keeps the leading zero byte, where
    // a plain C string would end, and the second file is one byte over the size limit.
    for (const std::string& bytes :
         {std::string("\x00\x01garbage", 9), std::string(eng::SaveFormat::kMaxFileBytes + 1, ' ')}) {
        Save(bytes);
        crest_test::LogRecorder log;
        PreferenceStore store;
        EXPECT_FALSE(store.Open(file));
        EXPECT_EQ(store.GetInt("playerCoin"), 900);
        ASSERT_EQ(log.errors.size(), 1u);
        EXPECT_NE(log.errors[0].find("the last good copy (prefs.json.last-good) is used"), std::string::npos)
            << log.errors[0];
        store.Flush();
        // The recovered 900 is back in the main file, not just in memory.
        EXPECT_EQ(OnDisk(file, "playerCoin"), 900);
    }
}

TEST_F(SaveSafetyTest, ANewerGamesSaveIsReadButNeverWrittenOver) {
    const std::string bytes = R"({"version":2,"values":{"playerCoin":{"i":4000},"newThing":{"x":[1]}}})";
    // The second form has text after the closing brace, so as a whole it is not valid JSON. The
    // newer version must still take precedence over the damage: the file is neither cleaned nor
    // copied aside.
    for (const std::string& save : {bytes, bytes + " and whatever a newer game adds"}) {
        Save(save);
        crest_test::LogRecorder log;
        PreferenceStore store;
        EXPECT_FALSE(store.Open(file));
        EXPECT_FALSE(store.IsSaving());
        EXPECT_EQ(store.GetInt("playerCoin"), 4000);
        EXPECT_EQ(store.SaveProblem(), "Your progress isn't being saved: this save is from a newer version of Crestrun");
        ASSERT_EQ(log.errors.size(), 1u);
        EXPECT_NE(log.errors[0].find("newer Crestrun (version 2)"), std::string::npos) << log.errors[0];
        // The change can be made in memory, but with saving off the flush must leave every byte of
        // the file alone.
        store.SetInt("playerCoin", 1);
        store.Flush();
        EXPECT_EQ(crest_test::ReadFile(file), save);
        EXPECT_FALSE(fs::exists(folder / "prefs.json.damaged"));
    }
}

TEST_F(SaveSafetyTest, APathEndingInASlashIsRefusedAndMakesNoFolder) {
    crest_test::LogRecorder log;
    PreferenceStore store;
    // With the slash at the end, x.json is the parent folder of an empty file name, so creating
    // the parent folders would make a folder called x.json.
    EXPECT_FALSE(store.Open(fs::path(folder.Path().string() + "/x.json/")));
    store.SetInt("a", 1);
    store.Flush();
    EXPECT_FALSE(fs::exists(folder / "x.json"));
    EXPECT_FALSE(store.IsSaving());
}

TEST_F(SaveSafetyTest, TwoHardLinksToOneSaveAreOneSave) {
    {
        PreferenceStore store;
        store.Open(file);
        store.SetInt("playerCoin", 3);
    }
    fs::create_directories(folder / "other");
    // Two names for one file. Neither is a symbolic link, so comparing resolved paths would not
    // show that they are the same save.
    fs::create_hard_link(file, folder / "other/prefs.json");
    PreferenceStore first;
    ASSERT_TRUE(first.Open(file));
    crest_test::LogRecorder log;
    PreferenceStore second;
    EXPECT_FALSE(second.Open(folder / "other/prefs.json"));
    EXPECT_FALSE(second.IsSaving());
    // Still after the first one replaced its file.
    first.SetInt("playerCoin", 4);
    // The save is replaced and not rewritten in place, so the other name now leads to the old file
    // while first holds the new one. Opening by that name must still be refused as long as first
    // is open.
    first.Flush();
    PreferenceStore third;
    EXPECT_FALSE(third.Open(folder / "other/prefs.json"));
}

// A run as root on a player's save leaves it the player's.
TEST_F(SaveSafetyTest, AReplacedSaveKeepsItsOwnerAndGroup) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a file to another user";
    {
        PreferenceStore store;
        store.Open(file);
        store.SetInt("playerCoin", 3);
    }
    ASSERT_EQ(::chown(file.c_str(), 4321, 4322), 0);
    ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
    {
        PreferenceStore store;
        ASSERT_TRUE(store.Open(file));
        store.SetInt("playerCoin", 4);
        EXPECT_TRUE(store.Flush());
    }
    // Looks the file up by its path, so this describes the file that took the old one's place.
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_gid, 4322u);
    // The mask drops the bits for the file type, leaving the permissions to compare.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(OnDisk(file, "playerCoin"), 4);
}

// A player's run on a save another user owns, in a folder both may write: replacing it would
// hand the file to this player, so it is refused and the file left as it is.
TEST_F(SaveSafetyTest, ASaveThatCannotKeepItsOwnerIsNotReplaced) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to make a file of another user";
    {
        PreferenceStore store;
        store.Open(file);
        store.SetInt("playerCoin", 3);
    }
    // With the folder and the file open to everyone, the owner is the one obstacle left to
    // replacing the save.
    ASSERT_EQ(::chmod(folder.Path().c_str(), 0777), 0);
    ASSERT_EQ(::chmod(file.c_str(), 0666), 0);
    // Root made these two in the block above. Left in place, they could stop the other user for a
    // reason this test is not about.
    fs::remove(folder / "prefs.json.lock");
    fs::remove(folder / "prefs.json.last-good");
    const std::string before = crest_test::ReadFile(file);
    // A separate process, because once root has been given up with setuid it cannot be taken back,
    // and the rest of the tests need the original user.
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        // The group goes first: after setuid the process would no longer be allowed to change it.
        if (::setgid(4322) != 0 || ::setuid(4321) != 0) _exit(3);
        PreferenceStore store;
        if (!store.Open(file)) _exit(4);
        store.SetInt("playerCoin", 4);
        const bool saved = store.Flush();
        // Failed expectations in the child would not reach the parent, so the exit status carries
        // the result: 3 the user could not be changed, 4 the save did not open, 5 the write went
        // through, 6 it failed without a message, 0 it was refused with one. _exit runs no
        // destructors, so the child does not delete the folder the parent still needs.
        _exit(saved ? 5 : store.SaveProblem().empty() ? 6 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The status code has a meaning only after a normal exit, so that is checked first; a child
    // ended by a signal counts as a failure.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(crest_test::ReadFile(file), before);
}

}  // namespace
