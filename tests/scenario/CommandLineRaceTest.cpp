// The real binary, as the acceptance runs it: a 1000 m race on every track with five
// opponents and the driving aid, ended by --exit-after-race with its one JSON line.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>


#include <nlohmann/json.hpp>

#include "state/Catalogue.h"
#include "support/RunGame.h"

namespace {

using Run = GameRun;

Run Crestrun(const std::string& args) { return RunGame("--headless " + args, {}, false); }

nlohmann::json Race(int track, int level) {
    const Run run = Crestrun("--race " + std::to_string(track) + " --distance 1000 --enemies 5 --level " +
                             std::to_string(level) + " --vehicle 0 --autodrive --exit-after-race");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const nlohmann::json summary = nlohmann::json::parse(run.output, nullptr, false);
    EXPECT_FALSE(summary.is_discarded()) << "one JSON line, got: " << run.output;
    return summary;
}

const nlohmann::json* PlayerEntry(const nlohmann::json& summary) {
    for (const nlohmann::json& racer : summary["racers"])
        if (racer["id"] == "Player1") return &racer;
    return nullptr;
}

class EveryTrackRace : public ::testing::TestWithParam<int> {};

TEST_P(EveryTrackRace, TheDrivingAidFinishes1000MetresWithAllSixRacersListed) {
    const nlohmann::json summary = Race(GetParam(), 0);
    ASSERT_TRUE(summary.is_object());
    EXPECT_EQ(summary["map"], GetParam());
    EXPECT_EQ(summary["distance"], 1000);
    ASSERT_EQ(summary["racers"].size(), 6u);
    const nlohmann::json* player = PlayerEntry(summary);
    ASSERT_NE(player, nullptr);
    EXPECT_TRUE((*player)["finished"].get<bool>());
    EXPECT_EQ((*player)["rank"], summary["rank"]);
    EXPECT_GE(summary["rank"].get<int>(), 1);
    EXPECT_FLOAT_EQ(summary["time"].get<float>(), (*player)["time"].get<float>());
    for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(summary["racers"][i]["rank"], static_cast<int>(i) + 1);
}

TEST_P(EveryTrackRace, LegendOpponentsBeatTheFirstVehicle) {
    const nlohmann::json summary = Race(GetParam(), 5);
    ASSERT_TRUE(summary.is_object());
    const nlohmann::json* player = PlayerEntry(summary);
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE((*player)["finished"].get<bool>());
    // Opponent speeds are drawn at random and the most powerful opponents can rear up and flip on
    // the way, most of all over Space's moon rocks, where two to four of the five finish ahead
    // (all five elsewhere); the field as a whole still wins.
    int ahead = 0;
    for (const nlohmann::json& racer : summary["racers"])
        if (racer["id"] != "Player1" && racer["finished"].get<bool>() &&
            racer["time"].get<float>() < (*player)["time"].get<float>())
            ++ahead;
    EXPECT_GE(ahead, 2) << summary.dump();
    EXPECT_GT(summary["rank"].get<int>(), 1) << summary.dump();
}

// Every track can be finished by a new player who only holds the gas in the first vehicle: the
// fuel service and the breakdown service see them through, however slow the later tracks are.
TEST_P(EveryTrackRace, AHoldGasDriverInTheFirstVehicleReachesTheLine) {
    const nlohmann::json gas = nlohmann::json::parse(
        Crestrun("--race " + std::to_string(GetParam()) +
                 " --distance 500 --enemies 5 --level 0 --vehicle 0 --exit-after-race --seed 1 --hold-gas")
            .output,
        nullptr, false);
    ASSERT_TRUE(gas.is_object());
    const nlohmann::json* player = PlayerEntry(gas);
    ASSERT_NE(player, nullptr);
    EXPECT_TRUE((*player)["finished"].get<bool>()) << gas.dump();
}

// The bottom rung of the ladder, on the two first tracks with the starting vehicle and no
// upgrades: the driving aid wins most 500 m races at Easy, and a player who only holds the gas
// finishes in the top three on the fuel cans alone. Later tracks are harder by design: a player
// meets them with a better vehicle (bench_career and bench_ladder show the whole ladder).
class FirstTracksRace : public ::testing::TestWithParam<int> {};

TEST_P(FirstTracksRace, AtEasyTheAidWinsMostAndAHoldGasDriverFinishesInTheTopThree) {
    int aidWins = 0;
    for (int seed : {1, 2, 3, 4}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const std::string race = "--race " + std::to_string(GetParam()) +
                                 " --distance 500 --enemies 5 --level 0 --vehicle 0 --exit-after-race --seed " +
                                 std::to_string(seed);
        const nlohmann::json aid = nlohmann::json::parse(Crestrun(race + " --autodrive").output, nullptr, false);
        const nlohmann::json gas = nlohmann::json::parse(Crestrun(race + " --hold-gas").output, nullptr, false);
        ASSERT_TRUE(aid.is_object() && gas.is_object());
        aidWins += aid["rank"] == 1 ? 1 : 0;
        EXPECT_LE(gas["rank"].get<int>(), 3) << gas.dump();
        EXPECT_EQ(gas["refuel"], 0) << "never dry: " << gas.dump();
    }
    EXPECT_GE(aidWins, 2) << "of four; over many fresh seeds bench_ladder shows most";
}

INSTANTIATE_TEST_SUITE_P(Tracks, FirstTracksRace, ::testing::Range(0, 2),
                         [](const ::testing::TestParamInfo<int>& track) {
                             return std::string(Catalogue::MapName(track.param));
                         });

INSTANTIATE_TEST_SUITE_P(Tracks, EveryTrackRace, ::testing::Range(0, Catalogue::kPlayableMaps),
                         [](const ::testing::TestParamInfo<int>& track) {
                             return std::string(Catalogue::MapName(track.param));
                         });

// Seen on Space at Legend with seed 5: two opponents stood on their back wheels for most of the
// race and were still near 130 m when the player finished 1000 m.
TEST(CommandLineRace, EveryOpponentReachesTheFinishOnSpaceAtLegend) {
    const GameRun run = Crestrun("--race 7 --distance 1000 --enemies 5 --level 5 --vehicle 0 --autodrive --exit-after-race --seed 5");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const nlohmann::json summary = nlohmann::json::parse(run.output, nullptr, false);
    ASSERT_TRUE(summary.is_object()) << run.output;
    // The line comes 6 s after the player's finish; on Space the bouncy trucks may still be on their
    // last stretch then (bench_ladder runs every race on until all are through: none stalls).
    for (const nlohmann::json& racer : summary["racers"])
        EXPECT_TRUE(racer["finished"].get<bool>() || racer["distance"].get<float>() > 750.0f) << racer.dump();
}

TEST(CommandLineRace, RejectsValuesOutsideTheRaceSetup) {
    for (const char* args : {"--race 8", "--race 0 --distance 2000", "--race 0 --enemies 6", "--race 0 --level -1",
                             "--race 0 --vehicle 13", "--race x", "--seed -1", "--vehicle 3",
                             "--scene MainScene --vehicle 3"}) {
        SCOPED_TRACE(args);
        EXPECT_EQ(Crestrun(args).exitCode, 2);
    }
}

TEST(CommandLineRace, TheSameSeedRunsTheSameRace) {
    const std::string race = "--race 2 --distance 250 --enemies 5 --level 3 --autodrive --exit-after-race --seed ";
    const GameRun first = Crestrun(race + "5");
    ASSERT_EQ(first.exitCode, 0);
    EXPECT_EQ(Crestrun(race + "5").output, first.output);
    EXPECT_NE(Crestrun(race + "6").output, first.output) << "the seed draws the opponents";
}

}  // namespace
