// Whole multiplayer games of several game processes on loopback, each test in its own network
// namespace, headless and on the wall clock: a race of three devices, a client and then the host
// lost in the middle of a race, a kick, and a lobby with more members than colours.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/Namespace.h"

namespace {

// The race summary lines of one log, or of the whole text for an empty name.
std::vector<nlohmann::json> SummaryLines(const std::string& output, const std::string& log) {
    std::vector<nlohmann::json> lines;
    const auto at = log.empty() ? 0 : output.find("== " + log + "\n");
    if (at == std::string::npos) return lines;
    const auto end = log.empty() ? std::string::npos : output.find("\n== ", at + 1);
    std::istringstream in(output.substr(at, end == std::string::npos ? std::string::npos : end - at));
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line.front() == '{') lines.push_back(nlohmann::json::parse(line, nullptr, false));
    return lines;
}

// One game's log out of a script's output.
std::string LogOf(const std::string& output, const std::string& log) {
    const auto at = output.find("== " + log + "\n");
    if (at == std::string::npos) return {};
    const auto end = output.find("\n== ", at + 1);
    return output.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// Keeps the order of the "racers" array, so two equal results mean that two devices agree on both
// the racers and their places. The summary must hold that array.
std::vector<std::string> FinishingOrder(const nlohmann::json& summary) {
    std::vector<std::string> ids;
    for (const auto& racer : summary["racers"]) ids.push_back(racer["id"].get<std::string>());
    return ids;
}

// Shared by the race tests, which put it in the shell variable F and add their own way of ending,
// such as leaving after the race.
const char* kRaceFlags = "--headless --realtime --autodrive --ready";
// Scripts add "/Player2" to this path: that row shows up once a second member is in the lobby,
// which makes it a good thing to wait for.
const char* kLobbyRows = "LobbyManager/LobbyCanvases/LobbyCanvas/PanelLobby/PlayersCard/Rows";

// The network of a phone on Wi-Fi: each client's link delayed by 50 +- 20 ms each way and
// losing 3 % of its packets each way.
const char* kLossyLan = R"(
lab_device host 1 || exit 77
lab_device bo 2 50 20 3 || exit 77
lab_device cy 3 50 20 3 || exit 77
lab_arp
)";

// Ada hosts a race of the given distance and opponents on that network, Bo and Cy join it.
std::string ThreeDevicesRace(int distance, int enemies) {
    return std::string(kLossyLan) + "F='" + kRaceFlags + " --exit-after-race'\n" +
           "dbg host 1 ada.log $F --host --name Ada --players 3 --race 0 --distance " + std::to_string(distance) +
           " --enemies " + std::to_string(enemies) + R"(; A=$!
sleep 0.5
dbg bo 2 bo.log $F --join 10.99.0.1 --name Bo --vehicle 3; B=$!
sleep 0.3
dbg cy 3 cy.log $F --join 10.99.0.1 --name Cy --vehicle 6; C=$!
)";
}

TEST(LanRace, AHostAndTwoClientsOnALossyDelayedNetworkAgreeOnEveryRacerTheOrderAndTheTimes) {
    REQUIRE_TEST_NETWORK();
    const ScriptRun run = OnTestNetwork(ThreeDevicesRace(250, 2) + R"(
wait $A; A=$?; wait $B; B=$?; wait $C; C=$?
echo "exit ada=$A bo=$B cy=$C"
)", 150);
    if (run.exitCode == 77) GTEST_SKIP() << "no test network here";
    ASSERT_NE(run.output.find("exit ada=0 bo=0 cy=0"), std::string::npos) << run.output;
    std::vector<nlohmann::json> summaries;
    for (const char* log : {"ada.log", "bo.log", "cy.log"}) {
        SCOPED_TRACE(log);
        const auto lines = SummaryLines(run.output, log);
        ASSERT_EQ(lines.size(), 1u) << run.output;
        const nlohmann::json& summary = lines.front();
        EXPECT_EQ(summary["distance"], 250);
        ASSERT_EQ(summary["racers"].size(), 5u) << summary.dump();
        int rank = 0;
        for (const auto& racer : summary["racers"]) {
            EXPECT_EQ(racer["rank"], ++rank) << summary.dump();
            EXPECT_TRUE(racer["finished"].get<bool>()) << summary.dump();
        }
        const std::vector<std::string> order = FinishingOrder(summary);
        const std::set<std::string> ids(order.begin(), order.end());
        EXPECT_EQ(ids.size(), 5u);
        for (const char* player : {"Ada", "Bo", "Cy"}) EXPECT_EQ(ids.count(player), 1u) << player;
        summaries.push_back(summary);
    }
    // One list everywhere: the same racers in the same order with the same times, and each
    // player's own time is the one the others have for it.
    for (std::size_t i = 1; i < summaries.size(); ++i) {
        EXPECT_EQ(FinishingOrder(summaries[i]), FinishingOrder(summaries[0]));
        for (std::size_t r = 0; r < summaries[0]["racers"].size(); ++r)
            EXPECT_EQ(summaries[i]["racers"][r]["time"], summaries[0]["racers"][r]["time"])
                << summaries[i].dump() << "\n" << summaries[0].dump();
    }
    const char* names[] = {"Ada", "Bo", "Cy"};
    for (std::size_t i = 0; i < summaries.size(); ++i)
        for (const auto& racer : summaries[0]["racers"])
            if (racer["id"] == names[i]) {
                EXPECT_NEAR(summaries[i]["time"].get<double>(), racer["time"].get<double>(), 1e-4) << names[i];
                EXPECT_NEAR(summaries[i]["best"].get<double>(), racer["time"].get<double>(), 1e-4) << names[i];
            }
}

// Bo's link is cut for 25 s a few seconds into the race, longer than any time-out: the others see
// his car held and marked, he gets back in once the link is mended, drives the rest of the 300 m
// (20 s or more), and everybody lists him finished with his own time, the host's.
TEST(LanRace, AClientCutOffForTwentyFiveSecondsMidRaceGetsBackInAndFinishesWithItsOwnTime) {
    REQUIRE_TEST_NETWORK();
    const ScriptRun run = OnTestNetwork(ThreeDevicesRace(300, 1) + R"(
until grep -q "race starts" "$OUT/bo.log"; do sleep 0.2; done
sleep 9
lab_cut bo
sleep 25
lab_mend bo
wait $A; A=$?; wait $B; B=$?; wait $C; C=$?
echo "exit ada=$A bo=$B cy=$C"
)", 170);
    if (run.exitCode == 77) GTEST_SKIP() << "no test network here";
    ASSERT_NE(run.output.find("exit ada=0 bo=0 cy=0"), std::string::npos) << run.output;
    const std::string ada = LogOf(run.output, "ada.log");
    const std::string bo = LogOf(run.output, "bo.log");
    const std::string cy = LogOf(run.output, "cy.log");
    EXPECT_EQ(CountOf(ada, "went silent; its place is kept"), 1) << ada;
    EXPECT_EQ(CountOf(ada, "is back as connection"), 1) << ada;
    EXPECT_EQ(CountOf(bo, "network: lost the host; trying to get back in"), 1) << bo;
    EXPECT_EQ(CountOf(bo, "network: back in the game"), 1) << bo;
    EXPECT_EQ(CountOf(bo, "Lost the connection to the host"), 0) << bo;
    EXPECT_NE(cy.find("GameManagerOnline: Bo is reconnecting"), std::string::npos) << cy;
    std::vector<nlohmann::json> summaries;
    for (const std::string* log : {&ada, &bo, &cy}) {
        const auto lines = SummaryLines(*log, "");
        ASSERT_EQ(lines.size(), 1u) << *log;
        summaries.push_back(lines.front());
        EXPECT_EQ(summaries.back()["racers"].size(), 4u) << summaries.back().dump();
        for (const auto& racer : summaries.back()["racers"]) EXPECT_TRUE(racer["finished"].get<bool>()) << racer.dump();
    }
    for (std::size_t i = 1; i < summaries.size(); ++i)
        EXPECT_EQ(summaries[i]["racers"], summaries[0]["racers"]) << summaries[i].dump() << "\n" << summaries[0].dump();
    for (const auto& racer : summaries[0]["racers"]) {
        if (racer["id"] == "Bo") {
            EXPECT_NEAR(summaries[1]["time"].get<double>(), racer["time"].get<double>(), 1e-4);
        }
    }
}

// In the lobby a rejoin gets the old row back; a host that was restarted meanwhile is a new game,
// which the client does not rejoin: it leaves with the message (and, headless, ends).
TEST(LanRace, ALobbyRejoinGetsTheOldRowBackButARestartedHostIsANewGame) {
    REQUIRE_TEST_NETWORK();
    const ScriptRun run = OnTestNetwork(std::string(kLossyLan) + R"(
dbg host 1 ada.log --headless --realtime --host --name Ada --players 3; A=$!
sleep 0.5
dbg bo 2 bo.log --headless --realtime --join 10.99.0.1 --name Bo; B=$!
until grep -q "lobby: Ada joined" "$OUT/bo.log"; do sleep 0.2; done
lab_cut bo
until grep -q "trying to get back in" "$OUT/bo.log"; do sleep 0.2; done
lab_mend bo
until grep -q "back in the game" "$OUT/bo.log"; do sleep 0.2; done
sleep 1
lab_cut bo
until [ $(grep -c 'trying to get back in' $OUT/bo.log) -ge 2 ]; do sleep 0.2; done
kill -TERM $A; wait $A; A=$?
dbg host 3 ada2.log --headless --realtime --host --name Ada --quit-after 8; A2=$!
sleep 1
lab_mend bo
wait $B; B=$?; wait $A2; A2=$?
echo "exit ada=$A bo=$B ada2=$A2"
)", 90);
    if (run.exitCode == 77) GTEST_SKIP() << "no test network here";
    ASSERT_NE(run.output.find("exit ada=0 bo=0 ada2=0"), std::string::npos) << run.output;
    const std::string ada = LogOf(run.output, "ada.log");
    const std::string bo = LogOf(run.output, "bo.log");
    EXPECT_EQ(CountOf(ada, "lobby: Bo joined"), 1) << "one row, found again\n" << ada;
    EXPECT_EQ(CountOf(ada, "is back as connection"), 1) << ada;
    EXPECT_EQ(CountOf(bo, "network: back in the game"), 1) << bo;
    EXPECT_EQ(CountOf(bo, "network: the host has gone"), 1) << bo;
    EXPECT_NE(LogOf(run.output, "ada2.log").find("asked to rejoin a game that is not this one; refused"), std::string::npos)
        << run.output;
}

// A client whose game ends for good never comes back: once its place has been kept for the grace
// period (5 s here), the others race on to the finish without it.
TEST(LanRace, AClientLostMidRaceLeavesTheOthersRacingToTheFinish) {
    REQUIRE_NAMESPACES();
    const ScriptRun run = InNamespace(std::string("F='") + kRaceFlags + R"( --exit-after-race'
bg 1 ada.log $F --host --name Ada --players 3 --race 0 --distance 250 --enemies 1 --rejoin-grace 5; A=$!
sleep 0.5
bg 2 bo.log $F --join 127.0.0.1 --name Bo; B=$!
sleep 0.3
bg 3 cy.log $F --join 127.0.0.1 --name Cy; C=$!
until grep -q "race starts" "$OUT/cy.log"; do sleep 0.2; done
sleep 9
kill -KILL $C
wait $A; A=$?; wait $B; B=$?
echo "exit ada=$A bo=$B"
)", 150);
    if (run.exitCode == 77) GTEST_SKIP() << "no loopback in the namespace";
    ASSERT_NE(run.output.find("exit ada=0 bo=0"), std::string::npos) << run.output;
    std::vector<std::string> orders[2];
    int i = 0;
    for (const char* log : {"ada.log", "bo.log"}) {
        SCOPED_TRACE(log);
        const auto lines = SummaryLines(run.output, log);
        ASSERT_EQ(lines.size(), 1u) << run.output;
        orders[i] = FinishingOrder(lines.front());
        // Ada, Bo and the opponent; Cy went home before the line.
        EXPECT_EQ(orders[i].size(), 3u) << lines.front().dump();
        EXPECT_EQ(std::count(orders[i].begin(), orders[i].end(), "Cy"), 0) << lines.front().dump();
        ++i;
    }
    EXPECT_EQ(orders[0], orders[1]);
}

// The host's game stops: its machine says so (the port is closed), and each headless client ends
// at once with the message, without waiting out the grace period.
TEST(LanRace, AHostLostMidRaceEndsItsHeadlessClientsWithAMessage) {
    REQUIRE_NAMESPACES();
    const ScriptRun run = InNamespace(std::string("F='") + kRaceFlags + R"('
bg 1 ada.log $F --host --name Ada --players 3 --race 1 --distance 1000 --enemies 2; A=$!
sleep 0.5
bg 2 bo.log $F --join 127.0.0.1 --name Bo --quit-after 32; B=$!
sleep 0.3
bg 3 cy.log $F --join 127.0.0.1 --name Cy --quit-after 32; C=$!
until grep -q "race starts" "$OUT/cy.log"; do sleep 0.2; done
sleep 7
kill -KILL $A
wait $B; B=$?; wait $C; C=$?
echo "exit bo=$B cy=$C"
)", 150);
    if (run.exitCode == 77) GTEST_SKIP() << "no loopback in the namespace";
    ASSERT_NE(run.output.find("exit bo=0 cy=0"), std::string::npos) << run.output;
    for (const char* log : {"bo.log", "cy.log"}) {
        SCOPED_TRACE(log);
        const auto at = run.output.find(std::string("== ") + log);
        ASSERT_NE(at, std::string::npos) << run.output;
        const std::string text = run.output.substr(at, run.output.find("\n== ", at + 1) - at);
        EXPECT_NE(text.find("lobby: the race starts"), std::string::npos) << text;
        EXPECT_EQ(CountOf(text, "lobby: Lost the connection to the host"), 1) << text;
        EXPECT_EQ(CountOf(text, "trying to get back in"), 0) << text;
    }
}

TEST(LanRace, TheHostKicksAClientWhichLeavesWithAMessage) {
    REQUIRE_NAMESPACES();
    // The shell first writes the host's play script and then starts both games. The script waits
    // for Bo's row, up to 20 s, before it presses the remove button there. Bo has to outlive the
    // kick and leave with status 0 at its own limit.
    const ScriptRun run = InNamespace(std::string(R"(
cat > "$OUT/kick.play" <<PLAY
waitfor )") + kLobbyRows + R"(/Player2 20
wait 0.5
click )" + kLobbyRows + R"(/Player2/ButtonRemove
wait 2
quit
PLAY
bg 1 ada.log --headless --realtime --host --name Ada --play "$OUT/kick.play"; A=$!
sleep 0.5
bg 2 bo.log --headless --realtime --join 127.0.0.1 --name Bo --quit-after 8; B=$!
wait $A; A=$?; wait $B; B=$?
echo "exit ada=$A bo=$B"
)",
                                      60);
    if (run.exitCode == 77) GTEST_SKIP() << "no loopback in the namespace";
    EXPECT_NE(run.output.find("exit ada=0 bo=0"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("lobby: kicked connection 1"), std::string::npos) << run.output;
    // Counted over both logs together, so the message may show up once in total.
    EXPECT_EQ(CountOf(run.output, "lobby: Kicked by Server"), 1) << run.output;
}

// Seven members of one profile name: every one gets a name of its own, the first six the six
// colours, and the seventh, with no colour free, still gets one.
TEST(LanRace, MoreMembersThanColoursGetUniqueNamesAndTheColourChoiceEnds) {
    REQUIRE_NAMESPACES();
    // Clients start half a second apart and get a shorter life the later they come: 9 - n / 2 in
    // whole numbers gives 9, 8, 8, 7, 7, 6 s. They therefore end close together, about 9 to 9.5 s
    // after the host began, and the lobby is full in between.
    const ScriptRun run = InNamespace(R"(
bg 0 host.log --headless --realtime --host --name Ada --max-players 7 --quit-after 9; H=$!
for n in 1 2 3 4 5 6; do
  sleep 0.5
  bg $n c$n.log --headless --realtime --join 127.0.0.1 --name Ada --quit-after $((9 - n / 2)); eval P$n=\$!
done
wait $H; H=$?
wait; echo "exit host=$H"
)",
                                      60);
    if (run.exitCode == 77) GTEST_SKIP() << "no loopback in the namespace";
    ASSERT_NE(run.output.find("exit host=0"), std::string::npos) << run.output;
    // Starts at the host's heading; the cut at the next heading further down keeps the clients'
    // logs, which may hold similar lines, out of the counts.
    const std::string host = run.output.substr(run.output.find("== host.log"));
    for (int n = 1; n <= 6; ++n)
        EXPECT_EQ(CountOf(host.substr(0, host.find("\n== ", 1)), "lobby: Ada" + std::to_string(n) + " joined"), 1)
            << "Ada" << n << "\n" << run.output;
    std::vector<int> colours;
    const std::string hostLog = host.substr(0, host.find("\n== ", 1));
    // "takes colour " is 13 characters long, so at + 13 is where the number starts; stoi stops at
    // the first character that is not a digit.
    for (auto at = hostLog.find("takes colour "); at != std::string::npos; at = hostLog.find("takes colour ", at + 1))
        colours.push_back(std::stoi(hostLog.substr(at + 13)));
    ASSERT_EQ(colours.size(), 7u) << hostLog;
    // Colours are handed out from 1 upwards and wrap round to 0 for the sixth member. For the
    // seventh any colour from 0 up will do.
    EXPECT_EQ(std::vector<int>(colours.begin(), colours.begin() + 6), (std::vector<int>{1, 2, 3, 4, 5, 0}));
    EXPECT_GE(colours[6], 0);
}

// The player's way in: the title's Multiplayer, then Join with the address field left empty,
// which listens for the first host heard on the local network and joins it. The host, whose
// device has an address of its own (a second one on the namespace's loopback), announces itself;
// the broadcast goes to 127.255.255.255, so it never leaves the namespace.
TEST(LanRace, JoinWithAnEmptyAddressFindsTheHostOnTheLocalNetwork) {
    REQUIRE_NAMESPACES();
    const std::string menu = "LobbyManager/LobbyCanvases/LobbyCanvas/PanelMainMenu/Card";
    // Bo gets no join flag, because finding the host through the menu is the point here. If the
    // second address can't be added, the script leaves with 77 and the test is skipped. Bo is
    // waited for first, as its script ends by itself while the host runs for a fixed 12 s.
    const ScriptRun run = InNamespace(R"(
ip addr add 10.77.0.1/24 dev lo || exit 77
cat > "$OUT/find.play" <<PLAY
click Canvas/ButtonMultiplayer
waitfor )" + menu + R"(/ButtonJoin 10
click )" + menu + R"(/ButtonJoin
waitfor )" + std::string(kLobbyRows) + R"(/Player2 15
wait 1
quit
PLAY
bg 1 ada.log --headless --realtime --host --name Ada --quit-after 12; A=$!
sleep 0.5
bg 2 bo.log --headless --realtime --name Bo --play "$OUT/find.play"; B=$!
wait $B; B=$?; wait $A; A=$?
echo "exit ada=$A bo=$B"
)",
                                      60);
    if (run.exitCode == 77) GTEST_SKIP() << "no second address in the namespace";
    EXPECT_NE(run.output.find("exit ada=0 bo=0"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("lobby: Bo joined"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("lobby: Ada joined"), std::string::npos) << run.output;
}

// After the race the host's MENU on the result panel takes every device back to the lobby, where
// the players' rows are still there.
TEST(LanRace, AfterTheRaceTheHostTakesEveryoneBackToTheLobby) {
    REQUIRE_NAMESPACES();
    // The host's script waits up to 120 s for the menu button, which covers the whole race.
    // Neither device has the flag for leaving after the race, or there would be no lobby to come
    // back to.
    const ScriptRun run = InNamespace(std::string(R"(
cat > "$OUT/back.play" <<PLAY
waitfor HUD/PanelFinish/Card/ButtonMenu 120
click HUD/PanelFinish/Card/ButtonMenu
waitfor )") + kLobbyRows + R"(/Player2 20
wait 2
quit
PLAY
F='--headless --realtime --autodrive --ready'
bg 1 ada.log $F --host --name Ada --players 2 --race 0 --distance 250 --enemies 0 --max-players 2 --play "$OUT/back.play"; A=$!
sleep 0.5
bg 2 bo.log --headless --realtime --autodrive --join 127.0.0.1 --name Bo --ready; B=$!
wait $A; A=$?; wait $B; B=$?
echo "exit ada=$A bo=$B"
)",
                                      120);
    if (run.exitCode == 77) GTEST_SKIP() << "no loopback in the namespace";
    EXPECT_NE(run.output.find("exit ada=0 bo=0"), std::string::npos) << run.output;
    const auto bo = run.output.find("== bo.log");
    ASSERT_NE(bo, std::string::npos) << run.output;
    const std::string boLog = run.output.substr(bo);
    const auto raced = boLog.find("lobby: the race starts on Map_1");
    ASSERT_NE(raced, std::string::npos) << run.output;
    // The search begins at the start of the race, so an entry into MainScene before it can't
    // satisfy the check.
    EXPECT_NE(boLog.find("network: now in MainScene", raced), std::string::npos) << run.output;
}

}  // namespace
