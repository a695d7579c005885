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

// The same on a test network of devices (tests/support/netlab.sh): the script's namespace holds a
// bridge, and `lab_device NAME N [MS JITTER LOSS%]` puts a device at 10.99.0.N on it, with its
// link delayed by MS +- JITTER ms and losing LOSS % of the packets each way. `dgame NAME N args`
// and `dbg NAME N LOG args` run the game in a device as `game` and `bg` do (with `$!` the game's
// id); `lab_cut NAME` and `lab_mend NAME` cut a device's link and mend it. Everything the network
// made, the games in it too, is stopped when the script ends, however it ends. Exit code 77: no
// test network can be made here.
ScriptRun OnTestNetwork(const std::string& script, int limitSec = 90);

// The harness's tools are here (nftables, vde_switch, wirefilter, nsenter).
bool TestNetworkWorks();

#define REQUIRE_TEST_NETWORK() \
    if (!NamespacesWork() || !TestNetworkWorks()) GTEST_SKIP() << "no test network here (needs unshare, nft, vde_switch, wirefilter)"

// Network namespaces can be made here (unshare -n works).
bool NamespacesWork();

#define REQUIRE_NAMESPACES() \
    if (!NamespacesWork()) GTEST_SKIP() << "no network namespaces here (needs unshare -n)"

// How often what occurs in text.
int CountOf(const std::string& text, const std::string& what);
