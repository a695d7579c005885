// What a player can hand the game on its command line: special files, binary files, names with
// control characters, a host that does not resolve. Every case ends at once with a plain message.
#include <gtest/gtest.h>

#include <string>

#include "support/Namespace.h"

namespace {

struct Case {
    const char* name;
    std::string script;  // bash in a network namespace of its own; game N ARGS runs the game on save N
    int exitCode;
    std::vector<std::string> says;      // each in the output
    std::vector<std::string> neverSays;  // none in the output
};

TEST(CommandLineInput, SpecialAndHostileInputEndsAtOnceWithAPlainMessage) {
    REQUIRE_NAMESPACES();
    const std::string run = "export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy; ";
    const Case cases[] = {
        {"--screenshot to a FIFO", "mkfifo \"$OUT/shot.png\"; game 1 --headless --screenshot \"$OUT/shot.png\"; echo rc=$?",
         0, {"rc=2", "is not a regular file"}, {}},
        {"--screenshot to a folder", "game 1 --headless --screenshot \"$OUT\"; echo rc=$?", 0, {"rc=2", "is a folder"}, {}},
        {"--play /dev/zero", "game 1 --headless --play /dev/zero; echo rc=$?", 0, {"rc=2", "is not a regular file"}, {}},
        {"--play a FIFO", "mkfifo \"$OUT/p.play\"; game 1 --headless --play \"$OUT/p.play\"; echo rc=$?", 0,
         {"rc=2", "is not a regular file"}, {}},
        {"--play a folder", "game 1 --headless --play \"$OUT\"; echo rc=$?", 0, {"rc=2", "is a folder"}, {}},
        {"--play a binary file",
         "printf '\\x7fELF\\x01\\x1b[2J\\xff\\xfe junk' > \"$OUT/bin.play\"; game 1 --headless --play \"$OUT/bin.play\"; "
         "echo rc=$?",
         0, {"rc=2", "unknown action '\\x7fELF\\x01\\x1b[2J\\xff\\xfe'"}, {"\x1b", "\xff"}},
        {"--play a huge file", "head -c 2000000 /dev/zero | tr '\\0' 'w' > \"$OUT/big.play\"; "
                               "game 1 --headless --play \"$OUT/big.play\"; echo rc=$?",
         0, {"rc=2", "is larger than 1048576 bytes"}, {}},
        // Cleaned as a typed name, and never stored.
        {"--name with escape sequences",
         "game 1 --headless --host --quit-after 0.3 --name $'\\e[31mAda\\a\\r\\n Lovelace'; echo rc=$?; "
         "grep -c playerName \"$OUT/prefs1.json\"; true",
         0, {"rc=0", "as [31mAda Lovelace\n", "\n0\n"}, {"\x1b", "\a"}},
        {"--name of 17 \"é\" is 17 characters, cut to 16 as typed",
         "game 1 --headless --host --quit-after 0.3 --name $(printf 'é%.0s' {1..17}); echo rc=$?", 0,
         {"rc=0", "as éééééééééééééééé\n"}, {}},
        {"--name of 33 characters", "game 1 --headless --name $(printf 'a%.0s' {1..33}); echo rc=$?", 0,
         {"rc=2", "a name has 1 to 32 characters"}, {}},
        {"--name of control characters only", "game 1 --headless --name $'\\a\\b'; echo rc=$?", 0,
         {"rc=2", "a name needs a letter"}, {}},
        {"--join a name that does not resolve", "game 1 --headless --join no-such-host.invalid; echo rc=$?", 0,
         {"rc=1", "cannot find the host 'no-such-host.invalid'"}, {}},
        {"--join a name that does not resolve, with --quit-after",
         "game 1 --headless --realtime --join no-such-host.invalid --quit-after 2; echo rc=$?", 0, {"rc=1"}, {}},
        {"--prefs ending in a slash",
         "\"$GAME\" --headless --quit-after 0.2 --prefs \"$OUT/x.json/\"; echo rc=$?; test -e \"$OUT/x.json\" && echo made; true",
         0, {"rc=0", "names a folder, not a save file"}, {"made"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ScriptRun result = InNamespace(run + c.script, 30);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.output;
        for (const std::string& text : c.says) EXPECT_NE(result.output.find(text), std::string::npos) << text << "\n" << result.output;
        for (const std::string& text : c.neverSays) EXPECT_EQ(result.output.find(text), std::string::npos) << result.output;
    }
}

}  // namespace
