// The preference store keeps the player's progress: what was written survives a killed process,
// a damaged file costs only what is damaged, and nothing the player has is ever written over.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <limits>
#include <set>
#include <thread>

#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/platform/Files.h"
#include "engine/resources/PreferenceStore.h"
#include "resources/TempFolder.h"
#include "support/RunGame.h"

namespace {

using eng::PreferenceStore;
namespace fs = std::filesystem;

// Each test works in its own folder. The path is built from the folder, so folder has to be
// declared first. The file itself does not exist until a test or a store writes it.
struct PreferenceStoreTest : ::testing::Test {
    crest_test::TempFolder folder;
    fs::path file = folder / "prefs.json";

    // Every name in the folder, to see what a run left behind.
    std::set<std::string> Names() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder.Path())) names.insert(entry.path().filename().string());
        return names;
    }
    // The int under key as the file on the disk holds it, or nullopt.
    static std::optional<int> OnDisk(const fs::path& path, const std::string& key) {
        // With the last argument false, broken JSON gives a discarded value and no exception. A
        // key's value sits under a letter for its type, "i" for an int, as in
        // {"values":{"n":{"i":5}}}.
        const auto root = nlohmann::json::parse(crest_test::ReadFile(path), nullptr, false);
        if (root.is_discarded() || !root["values"].contains(key)) return std::nullopt;
        return root["values"][key]["i"].get<int>();
    }
};

// Turns a hang (a FIFO opened for reading, an endless search for a free name) into a failure.
struct HangGuard {
    // When the time is up, SIGALRM ends the whole test process. A process has a single alarm, so
    // two guards alive at once would disturb each other: the second replaces the first one's time,
    // and its end cancels both.
    explicit HangGuard(unsigned seconds) { ::alarm(seconds); }
    ~HangGuard() { ::alarm(0); }
};

TEST_F(PreferenceStoreTest, AChangeReachesTheDiskByItselfAfterItsFrameAndSurvivesAKill) {
    // The store lives in a child, because the process that writes has to die without any clean-up.
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        PreferenceStore store;
        store.Open(file);
        store.SetInt("playerCoin", 1234);
        store.SetString("playerName", "Ann");
        store.Commit();  // the end of the frame
        while (store.WriteCount() < 1) std::this_thread::yield();
        // SIGKILL runs no destructor, so what the parent finds can come only from the background
        // write that Commit started. The exit below is reached just if the signal fails, and the
        // parent then sees an exit code where it expects a signal.
        raise(SIGKILL);
        _exit(3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;

    PreferenceStore reopened;
    // A store that finds its file in use returns false, so this also shows that a killed process
    // does not keep the file locked.
    EXPECT_TRUE(reopened.Open(file));
    EXPECT_EQ(reopened.GetInt("playerCoin"), 1234);
    EXPECT_EQ(reopened.GetString("playerName"), "Ann");
}

TEST_F(PreferenceStoreTest, AKillAtAnyMomentLeavesAWholeFileAndNoLitter) {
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
            store.Commit();
            if (i % 8 != 0) continue;
            store.Flush();
            if (write(pipeFds[1], &i, sizeof i) != sizeof i) _exit(2);
        }
    }
    close(pipeFds[1]);
    int confirmed = 0;
    while (confirmed < 40 * 8) ASSERT_EQ(read(pipeFds[0], &confirmed, sizeof confirmed), static_cast<ssize_t>(sizeof confirmed));
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    close(pipeFds[0]);

    crest_test::LogRecorder log;
    {
        PreferenceStore reopened;
        EXPECT_TRUE(reopened.Open(file));
        EXPECT_GE(reopened.GetInt("n"), confirmed);
        EXPECT_EQ(reopened.GetString("padding").size(), 20000u);
    }
    EXPECT_TRUE(log.errors.empty());
    EXPECT_EQ(Names(), (std::set<std::string>{"prefs.json", "prefs.json.last-good", "prefs.json.lock"}))
        << "a temporary file of the killed write";
}

// Nothing in these can be read, and there is no last good copy: a fresh start.
TEST_F(PreferenceStoreTest, AFileThatIsNoStoreIsSetAsideWithOneLogLineAndTheStoreStartsEmpty) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"empty", ""},
        {"binary garbage", std::string("\x00\xff\x13garbage", 10)},
        {"an older version's", R"({"version":0,"values":{}})"},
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
        ASSERT_EQ(log.errors.size(), 1u);
        EXPECT_NE(log.errors[0].find(file.string()), std::string::npos) << log.errors[0];

        // The first damaged copy is "prefs.json.damaged", later ones are numbered.
        const std::string damagedName =
            damagedSoFar == 0 ? "prefs.json.damaged" : "prefs.json.damaged-" + std::to_string(damagedSoFar);
        ++damagedSoFar;
        EXPECT_EQ(crest_test::ReadFile(folder / damagedName), c.bytes);
        EXPECT_FALSE(fs::exists(file));

        // The recovered store writes a good file again.
        store.SetInt("playerCoin", 9);
        store.Flush();
        EXPECT_EQ(OnDisk(file, "playerCoin"), 9);
        store.OpenInMemory();
        fs::remove(file);
    }
}

TEST_F(PreferenceStoreTest, ABadEntryCostsOnlyThatEntryAndOneLogLineNamesEveryDroppedKey) {
    // Three good entries and six bad ones. 4294967296 is 2^32, which would turn into 0 if cut to
    // 32 bits, and an entry with two types is dropped because neither can be preferred.
    const std::string original = R"({"version":1,"values":{
        "playerCoin":{"i":500}, "playerName":{"s":"Ann"}, "bestTime_0_500":{"f":41.5},
        "textUnderInt":{"i":"five"}, "beyond32Bits":{"i":4294967296}, "twoTypes":{"i":1,"s":"x"},
        "unknownType":{"q":1}, "notAnObject":7, "floatAsText":{"f":"fast"}}})";
    folder.Write("prefs.json", original);
    crest_test::LogRecorder log;
    {
        PreferenceStore store;
        // False here does not mean that the store is useless: the good entries are loaded and
        // saving stays on. A caller has to ask IsSaving to learn whether changes will be kept.
        EXPECT_FALSE(store.Open(file));
        EXPECT_EQ(store.GetInt("playerCoin"), 500);
        EXPECT_EQ(store.GetString("playerName"), "Ann");
        EXPECT_EQ(store.GetFloat("bestTime_0_500"), 41.5f);
        EXPECT_FALSE(store.HasKey("textUnderInt"));
        EXPECT_TRUE(store.IsSaving());
    }
    ASSERT_EQ(log.errors.size(), 1u);
    // The quotes are part of the search, so a key has to be named whole.
    for (const char* key : {"textUnderInt", "beyond32Bits", "twoTypes", "unknownType", "notAnObject", "floatAsText"})
        EXPECT_NE(log.errors[0].find(std::string("'") + key + "'"), std::string::npos) << key << ": " << log.errors[0];
    EXPECT_EQ(log.errors[0].find("playerCoin"), std::string::npos) << log.errors[0];
    // Dropped entries are missing from the next save, so the copy has to hold the original byte
    // for byte.
    EXPECT_EQ(crest_test::ReadFile(folder / "prefs.json.damaged"), original);

    // The cleaned file opens without a word and keeps every good key.
    log.errors.clear();
    // The first store has ended by now and released the file. No value was set in it, so the
    // cleaned content must have been saved for the sake of the dropped entries alone.
    PreferenceStore again;
    EXPECT_TRUE(again.Open(file));
    EXPECT_EQ(again.GetInt("playerCoin"), 500);
    EXPECT_EQ(again.GetString("playerName"), "Ann");
    EXPECT_TRUE(log.errors.empty());
}

TEST_F(PreferenceStoreTest, TypesSurviveAReopenAndAnotherTypeReadsAsTheFallback) {
    {
        // No Commit or Flush follows, so the values reach the disk when the store goes out of
        // scope.
        PreferenceStore store;
        store.Open(file);
        store.SetInt("min", INT_MIN);
        store.SetInt("max", INT_MAX);
        store.SetFloat("tenth", 0.1f);
        // JSON has no number for NaN or infinity, so the store has to write these in some other
        // form and still give them back as floats.
        store.SetFloat("nan", std::numeric_limits<float>::quiet_NaN());
        store.SetFloat("inf", -std::numeric_limits<float>::infinity());
        store.SetString("name", "Zoë \"the\" <b>racer</b>");
        // The literal is split because "\xffb" would be read as one longer escape. The byte 0xFF
        // never occurs in UTF-8, which JSON text requires, so below just the key is expected to
        // survive, not the exact text.
        store.SetString("broken utf8", "a\xff" "b");
        // The same key is set twice with different types; the later text has to replace the
        // number, not stand beside it, since an entry with two types would be dropped on loading.
        store.SetInt("changes", 1);
        store.SetString("changes", "now text");
    }
    PreferenceStore store;
    ASSERT_TRUE(store.Open(file));
    EXPECT_EQ(store.GetInt("min"), INT_MIN);
    EXPECT_EQ(store.GetInt("max"), INT_MAX);
    // Compared for equality, not nearness, so the number must be written with enough digits; nine
    // significant ones identify any float.
    EXPECT_EQ(store.GetFloat("tenth"), 0.1f);  // exactly the same float
    EXPECT_TRUE(std::isnan(store.GetFloat("nan")));
    EXPECT_EQ(store.GetFloat("inf"), -std::numeric_limits<float>::infinity());
    EXPECT_EQ(store.GetString("name"), "Zoë \"the\" <b>racer</b>");
    EXPECT_TRUE(store.HasKey("broken utf8"));
    EXPECT_EQ(store.GetString("changes"), "now text");

    // A key of another type reads like a missing one.
    EXPECT_EQ(store.GetInt("tenth", 5), 5);
    // No conversion takes place between the types, not even from int to float, where a number
    // could be given.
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
        // Deleted in the same session that set it, while DeleteAll below works on keys loaded from
        // the disk. Both must mark the store as changed, or the save at the end of the scope would
        // leave the old entries in place.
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
    // A missing file is the normal first start, so this returns true, unlike a damaged one, and
    // reading alone creates no file.
    EXPECT_TRUE(store.Open(deep));
    EXPECT_FALSE(fs::exists(deep));
    store.SetInt("x", 1);
    // Works without a Commit before it: Flush takes the pending change along and returns once it
    // is written.
    store.Flush();
    EXPECT_EQ(store.WriteCount(), 1);
    EXPECT_EQ(OnDisk(deep, "x"), 1);
    for (const auto& entry : fs::directory_iterator(folder / "a/b"))
        EXPECT_TRUE(entry.path().filename() == "prefs.json" || entry.path().filename() == "prefs.json.lock") << entry.path();
}

TEST_F(PreferenceStoreTest, AFailedWriteKeepsTheValueInMemoryAndLogsOnce) {
    PreferenceStore store;
    ASSERT_TRUE(store.Open(folder / "sub/prefs.json"));
    // The folder turns into a file behind the store's back.
    fs::remove_all(folder / "sub");
    // With a plain file in the place of the folder, no path below it can be created. This fails
    // for root as well, which missing write permission would not.
    folder.Write("sub", "a file where a folder should be");
    crest_test::LogRecorder log;
    store.SetInt("playerCoin", 10);
    store.Flush();
    store.SetInt("playerCoin", 20);
    // The second failure must stay quiet, or a full or missing disk would fill the log with a line
    // per save. The count further down covers finished writes, so it stays at 0.
    store.Flush();
    EXPECT_EQ(store.GetInt("playerCoin"), 20);
    EXPECT_EQ(store.WriteCount(), 0);
    EXPECT_EQ(log.errors.size(), 1u);
}

TEST_F(PreferenceStoreTest, InMemoryStoreWritesNothing) {
    PreferenceStore store;
    store.Open(file);
    store.SetInt("a", 1);
    // Leaving the file has to save the pending value first and then empty the memory: the key is
    // gone from this store at once, but the reopened file still holds it.
    store.OpenInMemory();
    EXPECT_FALSE(store.HasKey("a"));
    store.SetInt("b", 2);
    store.Flush();
    EXPECT_EQ(store.GetInt("b"), 2);
    EXPECT_FALSE(store.IsSaving());
    // Opens while the first store is still alive, which works because that one no longer holds the
    // file.
    PreferenceStore reopened;
    reopened.Open(file);
    EXPECT_EQ(reopened.GetInt("a"), 1);
    EXPECT_FALSE(reopened.HasKey("b"));
}

// Paths a player might give that are no save file: refused at once with one line, and left as
// they are (a device renamed to ".damaged" would break the system for everyone).
TEST_F(PreferenceStoreTest, AFolderFifoOrDeviceIsRefusedNeverOpenedNorRenamed) {
    fs::create_directories(folder / "folder");
    // Opening a FIFO for reading blocks until someone opens it for writing. The store therefore
    // has to look at the kind of file before it opens it.
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0644), 0);
    // Making a device node takes root's rights, so other users skip that case here and in the
    // loop.
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::mknod((folder / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    }
    fs::create_symlink(folder / "fifo", folder / "link-to-fifo");
    // Taken before the first store opens. The comparison at the end then shows that no lock,
    // temporary or damaged file was made beside any of these paths.
    const std::set<std::string> before = Names();
    for (const char* name : {"folder", "fifo", "null", "link-to-fifo"}) {
        if (std::string(name) == "null" && !root) continue;
        SCOPED_TRACE(name);
        // Made anew in each round, so every path gets its own ten seconds.
        HangGuard guard(10);
        crest_test::LogRecorder log;
        PreferenceStore store;
        EXPECT_FALSE(store.Open(folder / name));
        EXPECT_FALSE(store.IsSaving());
        ASSERT_EQ(log.errors.size(), 1u);
        EXPECT_NE(log.errors[0].find("without saving"), std::string::npos) << log.errors[0];
        store.SetInt("playerCoin", 5);
        // With saving off this must return without waiting for a write that can never come, and
        // the value stays readable for the session.
        store.Flush();
        EXPECT_EQ(store.GetInt("playerCoin"), 5);
    }
    EXPECT_EQ(Names(), before);
    EXPECT_TRUE(fs::is_fifo(folder / "fifo"));
    EXPECT_TRUE(fs::is_directory(folder / "folder"));
    EXPECT_TRUE(fs::is_empty(folder / "folder"));
}

// Root reads every file, so the unreadable save is read by a child that gave its rights up.
TEST_F(PreferenceStoreTest, AFileThatCannotBeReadIsNeverWrittenOver) {
    const std::string bytes = R"({"version":1,"values":{"playerCoin":{"i":99999}}})";
    folder.Write("prefs.json", bytes);
    // Without permission bits even the owner cannot read the file. Its content is valid, so the
    // store may not treat it as damaged and set it aside.
    ASSERT_EQ(::chmod(file.c_str(), 0), 0);
    ASSERT_EQ(::chmod(folder.Path().c_str(), 0777), 0);  // the folder itself would let a write through
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        // The group goes first, because a process that has given up root's user id may no longer
        // change its group. The exit codes tell the parent which step failed.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) _exit(10);
        crest_test::LogRecorder log;
        PreferenceStore store;
        if (store.Open(file)) _exit(11);
        if (store.IsSaving() || log.errors.size() != 1) _exit(12);
        if (log.errors[0].find("without saving") == std::string::npos) _exit(13);
        store.SetInt("playerCoin", 1);
        store.Flush();
        // Leaves without running destructors, so the child does not clean up the fixture that the
        // parent still uses.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    // The parent needs read permission back before it can compare the bytes, unless it runs as
    // root.
    ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
    EXPECT_EQ(crest_test::ReadFile(file), bytes);
    // Not even a lock file may appear, although the folder would allow one.
    EXPECT_EQ(Names(), std::set<std::string>{"prefs.json"});
}

// A save in a folder the player may not write (a read-only copy): read, played with, left alone.
TEST_F(PreferenceStoreTest, ASaveInAFolderThatCannotBeWrittenIsReadAndLeftAlone) {
    const std::string bytes = R"({"version":1,"values":{"playerCoin":{"i":321}}})";
    folder.Write("prefs.json", bytes);
    // Names can be listed and files read, but nothing can be created, renamed or deleted here, so
    // neither a lock nor a temporary file is possible.
    ASSERT_EQ(::chmod(folder.Path().c_str(), 0555), 0);
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) _exit(10);
        crest_test::LogRecorder log;
        PreferenceStore store;
        // Open returns false because nothing can be saved, yet the value is there: a file that can
        // be read is loaded even when it cannot be written.
        if (store.Open(file) || store.IsSaving()) _exit(11);
        if (store.GetInt("playerCoin") != 321) _exit(12);
        if (log.errors.size() != 1 || log.errors[0].find("without saving") == std::string::npos) _exit(13);
        store.SetInt("playerCoin", 1);
        store.Flush();
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Put back before the checks, since the folder could not be emptied without write permission.
    ASSERT_EQ(::chmod(folder.Path().c_str(), 0755), 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_EQ(crest_test::ReadFile(file), bytes);
    EXPECT_EQ(Names(), std::set<std::string>{"prefs.json"});
}

TEST_F(PreferenceStoreTest, ALinkIsFollowedAndItsTargetReplacedAtomically) {
    fs::create_directories(folder / "real");
    fs::create_directories(folder / "links");
    const fs::path target = folder / "real/save.json";
    {
        PreferenceStore store;
        store.Open(target);
        store.SetInt("playerCoin", 7);
    }
    // A relative target counts from the folder of the link, not from the working directory:
    // "links" plus "../real/save.json" gives "real/save.json" in the test folder.
    fs::create_symlink("../real/save.json", folder / "links/prefs.json");  // relative, as people make them
    {
        PreferenceStore store;
        ASSERT_TRUE(store.Open(folder / "links/prefs.json"));
        EXPECT_EQ(store.GetInt("playerCoin"), 7);
        store.SetInt("playerCoin", 8);
    }
    // An atomic write renames a new file over the old name. Done on the path as given, it would
    // replace the link with a plain file and leave the target as it was.
    EXPECT_TRUE(fs::is_symlink(folder / "links/prefs.json"));
    EXPECT_EQ(OnDisk(target, "playerCoin"), 8);
    // The replaced file keeps the permissions the player gave it.
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
    {
        PreferenceStore store;
        store.Open(folder / "links/prefs.json");
        store.SetInt("playerCoin", 9);
    }
    // The rename brings in a new file, which would have default permissions unless the old ones
    // were carried over.
    EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(OnDisk(target, "playerCoin"), 9);
    // The link is alone in its folder, so the lock and temporary files belong beside the target. A
    // temporary file also has to be on the target's file system for the rename to work.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder / "links"), fs::directory_iterator{}), 1);

    // A loop of links is refused, not followed for ever.
    fs::create_symlink(folder / "loop-b", folder / "loop-a");
    fs::create_symlink(folder / "loop-a", folder / "loop-b");
    crest_test::LogRecorder log;
    PreferenceStore store;
    EXPECT_FALSE(store.Open(folder / "loop-a"));
    EXPECT_FALSE(store.IsSaving());
}

TEST_F(PreferenceStoreTest, ANameTooLongForItsDamagedCopyStillStartsAndSaves) {
    // 250 characters plus the 8 of ".damaged" make 258, over the usual limit of 255 for one name.
    const std::string longName(250, 'p');  // a legal name; "<name>.damaged" is not
    folder.Write(longName, "not json");
    HangGuard guard(10);
    crest_test::LogRecorder log;
    {
        PreferenceStore store;
        EXPECT_FALSE(store.Open(folder / longName));
        ASSERT_EQ(log.errors.size(), 1u);
        store.SetInt("playerCoin", 3);
    }
    EXPECT_EQ(OnDisk(folder / longName, "playerCoin"), 3);
    bool aside = false;
    // The copy is found by its ending, as its front part has to be shortened to fit the limit.
    for (const std::string& name : Names()) aside |= name.ends_with(".damaged") && name.size() <= NAME_MAX;
    EXPECT_TRUE(aside) << "no damaged copy";
}

TEST_F(PreferenceStoreTest, ASecondStoreOnTheSameFileReadsItButNeverSaves) {
    PreferenceStore first;
    // Stays open through the next two parts and so keeps the file taken for the second store and
    // for the game.
    first.Open(file);
    first.SetInt("playerCoin", 40);
    first.Flush();

    crest_test::LogRecorder log;
    {
        PreferenceStore second;
        // Both stores live in one process here, so the lock has to hold between two openings of
        // the file and not just between processes.
        EXPECT_FALSE(second.Open(file));
        EXPECT_FALSE(second.IsSaving());
        EXPECT_EQ(second.GetInt("playerCoin"), 40);
        ASSERT_EQ(log.errors.size(), 1u);
        EXPECT_NE(log.errors[0].find("in use"), std::string::npos) << log.errors[0];
        // The second store ends with an unsaved change, which must not reach the disk.
        second.SetInt("playerCoin", 1);
    }
    EXPECT_EQ(OnDisk(file, "playerCoin"), 40);

    // The real game as the second process: it says so and plays on.
    const GameRun run = RunGame("--headless --quit-after 0.2 --prefs '" + file.string() + "'");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("in use by another Crestrun"), std::string::npos) << run.output;
    EXPECT_EQ(OnDisk(file, "playerCoin"), 40);

    // Releases the file while the first store lives on. The third can then take it over, so the
    // claim ends with the holder and not with the lock file's removal.
    first.OpenInMemory();
    PreferenceStore third;
    EXPECT_TRUE(third.Open(file));
    EXPECT_TRUE(third.IsSaving());
}

// A slow disk (a phone's storage) costs the frame nothing: commits never wait, and a burst of
// changes during one write becomes a single next write with the newest state.
TEST_F(PreferenceStoreTest, CommitsNeverWaitForASlowDiskAndABurstBecomesOneWrite) {
    PreferenceStore store;
    store.Open(file);
    // Acts on the whole process, so it is set back to 0 below; later tests would otherwise be
    // slowed as well.
    eng::Platform::SimulateSlowDisk(0.3);
    store.SetInt("playerCoin", 1);
    store.Commit();
    // The first write is still held up by the slow disk, so a count of 1 would mean that Commit
    // had waited for it.
    EXPECT_EQ(store.WriteCount(), 0) << "the commit waited for the disk";
    // 49 more commits arrive while at most one write is running. Each replaces the waiting state,
    // so the values in between need never reach the disk.
    for (int coin = 2; coin <= 50; ++coin) {
        store.SetInt("playerCoin", coin);
        store.Commit();
    }
    store.Flush();
    eng::Platform::SimulateSlowDisk(0.0);
    // The first write (if the thread took it before the burst) and one with the newest state.
    EXPECT_GE(store.WriteCount(), 1);
    EXPECT_LE(store.WriteCount(), 2);
    EXPECT_EQ(OnDisk(file, "playerCoin"), 50);
}

// Two writers of one file (two processes, or a write and its retry) never share a temporary file.
TEST_F(PreferenceStoreTest, ConcurrentAtomicWritesLeaveOneWholeVersion) {
    const std::string a(100000, 'a'), b(100000, 'b');
    // Calls the file function directly, without a store and so without its lock; nothing but the
    // function itself keeps the two threads apart.
    auto hammer = [&](const std::string& bytes) {
        for (int i = 0; i < 100; ++i) {
            std::string error;
            EXPECT_TRUE(eng::Platform::WriteFileAtomically(file, bytes, &error)) << error;
        }
    };
    // If both used one temporary name, their bytes could mix, or one thread could rename the file
    // away under the other.
    std::thread first(hammer, a), second(hammer, b);
    first.join();
    second.join();
    const std::string result = crest_test::ReadFile(file);
    // Either text is right, since the last rename wins and the order of the threads is open.
    EXPECT_TRUE(result == a || result == b) << "a mixed file of " << result.size() << " bytes";
    EXPECT_EQ(Names(), std::set<std::string>{"prefs.json"});
}

TEST_F(PreferenceStoreTest, TheFrameLoopCommitsEachFrameAndFlushesAtASceneChange) {
    // One store shared by the whole process, the one the frame hook works on. It has to be
    // detached again at the end of the test.
    PreferenceStore& global = PreferenceStore::Global();
    global.Open(file);
    eng::Engine engine;
    eng::PreferenceFrameHook hook;
    engine.AddSystem(&hook);
    engine.RegisterScene("A", -1, {});
    engine.RegisterScene("B", -1, {});
    ASSERT_TRUE(engine.LoadSceneNow("A"));

    global.SetInt("playerCoin", 1);
    global.SetInt("playerCoin", 2);
    engine.RunFrame();
    // The frame itself only commits, so the test waits here before it looks at the count and at
    // the disk.
    global.Flush();
    EXPECT_EQ(global.WriteCount(), 1) << "two changes in one frame are one write";
    EXPECT_EQ(OnDisk(file, "playerCoin"), 2);

    eng::Platform::SimulateSlowDisk(0.2);
    global.SetInt("playerCoin", 3);
    // Asks for the change, which then happens inside RunFrame, unlike the immediate load above.
    engine.LoadScene("B");
    // No Flush follows. With the disk slowed down, the value can be on it right after this line
    // only if the frame waited for the write during the scene change.
    engine.RunFrame();
    eng::Platform::SimulateSlowDisk(0.0);
    EXPECT_EQ(OnDisk(file, "playerCoin"), 3) << "the scene change did not wait for the disk";
    // Lets go of the file before the temporary folder goes away, so later tests that touch the
    // global store write nothing there.
    global.OpenInMemory();
}

}  // namespace
