#pragma once
// Several game processes on one machine, each run inside its own network namespace with only
// loopback up, so tests running at the same time never share a port and nothing leaves the
// machine.

#include <string>

struct ScriptRun {
    int exitCode = -1;
    std::string output;  // the script's output, then each $OUT/*.log under "== NAME"
};

// Runs script with bash inside a fresh network namespace. `game N args` runs the game with the
// throwaway save file N; `bg N LOG args` runs it in the background with its output in $OUT/LOG,
// and $! names the game itself (so a test can stop it). Both broadcast discovery only to
// 127.255.255.255. The whole script is stopped after limitSec.
ScriptRun InNamespace(const std::string& script, int limitSec = 60);

// Network namespaces can be made here (unshare -n works).
bool NamespacesWork();

#define REQUIRE_NAMESPACES() \
    if (!NamespacesWork()) GTEST_SKIP() << "no network namespaces here (needs unshare -n)"

// How often what occurs in text.
int CountOf(const std::string& text, const std::string& what);
