// Several game processes on one machine, each test inside its own network namespace so that
// tests running at the same time never share a port and nothing leaves the machine.
#include <gtest/gtest.h>

#include <string>

#include "support/Namespace.h"

namespace {

// Bo starts 0.4 s after Ada and runs for 2 s, so it quits at about 2.4 s, inside Ada's 3 s: the
// client leaves a host that is still up. Both exit statuses are echoed on one line, so one search
// covers both processes.
TEST(Processes, HostAndClientNameEachOtherAndEndCleanlyAfterQuitAfter) {
    REQUIRE_NAMESPACES();
    const ScriptRun run = InNamespace(R"(
bg 1 ada.log --headless --realtime --host --name Ada --quit-after 3; A=$!
sleep 0.4
game 2 --headless --realtime --join 127.0.0.1 --name Bo --quit-after 2 >"$OUT/bo.log" 2>&1; B=$?
wait $A; A=$?
echo "exit ada=$A bo=$B"
)");
    EXPECT_NE(run.output.find("exit ada=0 bo=0"), std::string::npos) << run.output;
    const auto bo = run.output.find("== bo.log");
    ASSERT_NE(bo, std::string::npos) << run.output;
    const std::string boLog = run.output.substr(bo);
    const std::string adaLog = run.output.substr(run.output.find("== ada.log"));
    // Each log is cut at the other's heading. The log printed last has no such heading after it;
    // find then gives npos and substr keeps it whole, so the counts hold in either order.
    EXPECT_EQ(CountOf(adaLog.substr(0, adaLog.find("== bo.log")), "lobby: Bo joined"), 1) << run.output;
    EXPECT_EQ(CountOf(boLog.substr(0, boLog.find("== ada.log")), "lobby: Ada joined"), 1) << run.output;
}

// No process here gets --quit-after, so the side that is not killed has to notice the loss by
// itself, or the script would stay in wait. A process simply killed by TERM would be reported as
// 143 (128 + 15); the expected 0 means it shut down in order.
TEST(Processes, AClientEndsCleanlyWhenItsHostIsStoppedAndAHostWhenItsClientIs) {
    REQUIRE_NAMESPACES();
    const ScriptRun run = InNamespace(R"(
bg 1 ada.log --headless --realtime --host --name Ada; A=$!
sleep 0.4
bg 2 bo.log --headless --realtime --join 127.0.0.1 --name Bo; B=$!
sleep 1.5
kill -TERM $A; wait $A; A=$?
wait $B; B=$?
echo "first ada=$A bo=$B"
bg 3 ada2.log --headless --realtime --host --name Ada; A=$!
sleep 0.4
bg 4 bo2.log --headless --realtime --join 127.0.0.1 --name Bo; B=$!
sleep 1.5
kill -TERM $B; wait $B; B=$?
wait $A; A=$?
echo "second ada=$A bo=$B"
)");
    EXPECT_NE(run.output.find("first ada=0 bo=0"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("second ada=0 bo=0"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("network: the host has gone"), std::string::npos) << run.output;
}

// Ada starts at 0 s and Bo at 0.4 s, both ready, which makes up the two players. Cy joins at about
// 2.4 s without --ready and quits at 8.4 s, Bo quits at 8.9 s and Ada at 10.5 s, so the host
// outlives both clients.
TEST(Processes, WhenEveryoneIsReadyTheHostsSceneChangeReachesEveryDeviceALateJoinerToo) {
    REQUIRE_NAMESPACES();
    const ScriptRun run = InNamespace(R"(
bg 1 ada.log --headless --realtime --host --ready --players 2 --name Ada --quit-after 10.5; A=$!
sleep 0.4
bg 2 bo.log --headless --realtime --join 127.0.0.1 --ready --name Bo --quit-after 8.5; B=$!
sleep 2
game 3 --headless --realtime --join 127.0.0.1 --name Cy --quit-after 6 >"$OUT/cy.log" 2>&1; C=$?
wait $B; B=$?
wait $A; A=$?
echo "exit ada=$A bo=$B cy=$C"
)");
    EXPECT_NE(run.output.find("exit ada=0 bo=0 cy=0"), std::string::npos) << run.output;
    // Cuts one process's section out of the joined output. The search for the next heading starts
    // at + 3, past the section's own "== ", or it would find itself. A missing section gives an
    // empty string, so the checks below fail instead of substr throwing.
    auto log = [&](const std::string& name) {
        const auto at = run.output.find("== " + name + ".log");
        if (at == std::string::npos) return std::string{};
        const auto end = run.output.find("== ", at + 3);
        return run.output.substr(at, end == std::string::npos ? std::string::npos : end - at);
    };
    for (const std::string name : {"ada", "bo", "cy"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(CountOf(log(name), "network: now in Map_1"), 1) << run.output;
    }
    // Cy arrives after both others, so these lines show that a newcomer is told who is already
    // there.
    EXPECT_NE(log("cy").find("lobby: Ada joined"), std::string::npos) << run.output;
    EXPECT_NE(log("cy").find("lobby: Bo joined"), std::string::npos) << run.output;
    // The host stays 2 s past the others' quits: a late joiner started on a loaded machine quits late.
    EXPECT_NE(log("ada").find("left"), std::string::npos) << "Cy's leaving is seen\n" << run.output;
}

// Nothing in this script listens on port 7790, and names under .invalid are reserved never to
// resolve, so the first two runs fail without depending on any real host.
TEST(Processes, JoiningASilentHostOrABadAddressGivesAClearMessage) {
    REQUIRE_NAMESPACES();
    const ScriptRun run = InNamespace(R"(
game 1 --headless --realtime --join 127.0.0.1 --port 7790 >"$OUT/silent.log" 2>&1; echo "silent=$?"
game 2 --headless --join no-such-host.invalid >"$OUT/bad.log" 2>&1; echo "bad=$?"
bg 3 first.log --headless --realtime --host --quit-after 2; A=$!
sleep 0.4
game 4 --headless --host >"$OUT/second.log" 2>&1; echo "taken=$?"
wait $A
)");
    // A --join that cannot reach its host fails the run.
    EXPECT_NE(run.output.find("silent=1"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("the host did not answer (timeout)"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("bad=1"), std::string::npos) << "looked up off the main thread, then back to the menu\n"
                                                           << run.output;
    EXPECT_NE(run.output.find("cannot find the host 'no-such-host.invalid'"), std::string::npos) << run.output;
    // Neither host passes --port, so both want the default one. The second starts 0.4 s into the
    // first's 2 s run, while the port is still held.
    EXPECT_NE(run.output.find("taken=1"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("cannot host on port 7777"), std::string::npos) << run.output;
}

}  // namespace
