// Race recordings: the file format refuses every damaged file whole, and a recorded race played
// back with --replay gives its summary line to the bit.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "engine/resources/Resources.h"
#include "race/RaceRecording.h"
#include "support/RunGame.h"

namespace fs = std::filesystem;

namespace {

RaceRecording Sample() {
    RaceRecording r;
    r.seed = 0x1234'5678'9abc'def0ull;
    r.contentHash = 42;
    r.map = 3;
    r.distance = 750;
    r.enemies = 4;
    r.level = 2;
    r.vehicle = 7;
    r.partLevels[0] = 5;
    r.partLevels[3] = 20;
    r.playerName = "Ada \"the\" driver";
    r.colorIndex = 5;
    r.avatar = 8;
    r.bestBefore = 61.25f;
    r.coveredUntilFrame = 77;
    r.presses = {{1, RaceControl::GasDown, RacePhase::Update}, {200, RaceControl::Turbo, RacePhase::Input},
                 {200, RaceControl::Options, RacePhase::Update}, {4000, RaceControl::Resume, RacePhase::Input}};
    for (int i = 0; i < 300; ++i)
        r.ghost.push_back(RaceRecording::Quantised({i * 0.1f, 2.0f + i * 1.37f, 3.0f - i * 0.05f, i * 47.0f - 400.0f}));
    r.checks = {1, 2, 0xFFFFFFFFu};
    r.frames = 4100;
    r.playerTime = 60.5f;
    r.summary = R"({"map":3,"rank":1})";
    return r;
}

void ExpectSame(const RaceRecording& a, const RaceRecording& b) {
    EXPECT_EQ(a.seed, b.seed);
    EXPECT_EQ(a.contentHash, b.contentHash);
    EXPECT_EQ(a.frameSec, b.frameSec);
    EXPECT_EQ(a.map, b.map);
    EXPECT_EQ(a.distance, b.distance);
    EXPECT_EQ(a.enemies, b.enemies);
    EXPECT_EQ(a.level, b.level);
    EXPECT_EQ(a.vehicle, b.vehicle);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(a.partLevels[i], b.partLevels[i]);
    EXPECT_EQ(a.playerName, b.playerName);
    EXPECT_EQ(a.colorIndex, b.colorIndex);
    EXPECT_EQ(a.avatar, b.avatar);
    EXPECT_EQ(a.bestBefore, b.bestBefore);
    EXPECT_EQ(a.coveredUntilFrame, b.coveredUntilFrame);
    EXPECT_EQ(a.presses, b.presses);
    ASSERT_EQ(a.ghost.size(), b.ghost.size());
    for (std::size_t i = 0; i < a.ghost.size(); ++i) {
        EXPECT_NEAR(a.ghost[i].timeSec, b.ghost[i].timeSec, 1e-4f) << i;
        EXPECT_NEAR(a.ghost[i].x, b.ghost[i].x, 1e-3f) << i;
        EXPECT_NEAR(a.ghost[i].y, b.ghost[i].y, 1e-3f) << i;
        EXPECT_NEAR(std::remainder(a.ghost[i].angleDeg - b.ghost[i].angleDeg, 360.0f), 0.0f, 0.01f) << i;
    }
    EXPECT_EQ(a.checks, b.checks);
    EXPECT_EQ(a.frames, b.frames);
    EXPECT_EQ(a.playerTime, b.playerTime);
    EXPECT_EQ(a.summary, b.summary);
}

// Rewrites the checksum after a change to the payload, so the field checks behind it are reached.
std::string Resealed(std::string bytes) {
    if (bytes.size() < 14) return bytes;
    const std::size_t payload = bytes.size() - 14;
    for (int i = 0; i < 4; ++i) bytes[6 + i] = static_cast<char>((payload >> (8 * i)) & 0xFF);
    // CRC-32 (zlib's) of the payload, by hand.
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 10; i < 10 + payload; ++i) {
        c ^= static_cast<std::uint8_t>(bytes[i]);
        for (int k = 0; k < 8; ++k) c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    c ^= 0xFFFFFFFFu;
    for (int i = 0; i < 4; ++i) bytes[bytes.size() - 4 + i] = static_cast<char>((c >> (8 * i)) & 0xFF);
    return bytes;
}

std::string LastLine(const std::string& text) {
    std::istringstream in(text);
    std::string line, last;
    while (std::getline(in, line))
        if (line.starts_with("{\"map\"")) last = line;
    return last;
}

struct TempDir {
    fs::path path = fs::temp_directory_path() / ("crest-replay-" + std::to_string(::getpid()) + "-" +
                                                 std::to_string(std::random_device{}()));
    TempDir() { fs::create_directories(path); }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void WriteFile(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

}  // namespace

TEST(RaceRecording, ReadsBackWhatItWrote) {
    const RaceRecording r = Sample();
    const DecodedRecording back = DecodeRecording(EncodeRecording(r));
    ASSERT_TRUE(back.recording) << back.error;
    ExpectSame(r, *back.recording);
}

TEST(RaceRecording, RefusesEveryTruncatedDamagedOrForeignFileWhole) {
    const std::string good = EncodeRecording(Sample());
    for (std::size_t n = 0; n < good.size(); ++n) {
        const DecodedRecording d = DecodeRecording(std::string_view(good).substr(0, n));
        ASSERT_FALSE(d.recording) << "a file cut at " << n << " of " << good.size() << " bytes was read";
        EXPECT_FALSE(d.error.empty());
    }
    EXPECT_NE(DecodeRecording(good.substr(0, good.size() / 2)).error.find("truncated"), std::string::npos);

    struct Case {
        const char* name;
        std::string bytes;
        const char* message;
    };
    std::string flipped = good;
    flipped[40] ^= 0x10;
    std::string version = good;
    version[4] = 9;
    std::string badMap = good;  // the map is the first varint after 24 bytes of header
    badMap[10 + 24] = 40;       // zig-zag 20: track 21
    badMap = Resealed(badMap);
    for (const Case& c : {Case{"a flipped bit", flipped, "damaged (checksum)"},
                          Case{"another format version", version, "another version of the game (format 9"},
                          Case{"bytes after the end", good + "x", "damaged"},
                          Case{"not a recording", "{\"playerCoin\":5}", "not a race recording"},
                          Case{"an empty file", "", "truncated"},
                          Case{"a track that does not exist", badMap, "damaged (race setup)"}}) {
        SCOPED_TRACE(c.name);
        const DecodedRecording d = DecodeRecording(c.bytes);
        EXPECT_FALSE(d.recording);
        EXPECT_NE(d.error.find(c.message), std::string::npos) << d.error;
    }
}

// Random files, and good files with bytes changed, cut, doubled or inserted (resealed, so the
// checks behind the checksum are reached too): each is refused or read as a recording that is
// sane enough to write again. Bounded: a few thousand cases.
TEST(RaceRecording, FuzzedFilesAreRefusedOrReadSane) {
    const std::string good = EncodeRecording(Sample());
    std::mt19937 rng(std::random_device{}());
    const auto byte = [&] { return static_cast<char>(rng() & 0xFF); };
    int read = 0;
    for (int i = 0; i < 4000; ++i) {
        std::string bytes;
        if (i % 4 == 0) {
            bytes.resize(rng() % 200);
            for (char& b : bytes) b = byte();
            if (i % 8 == 0 && bytes.size() >= 6) bytes.replace(0, 6, good.substr(0, 6));
        } else {
            bytes = good;
            const int edits = 1 + static_cast<int>(rng() % 4);
            for (int e = 0; e < edits; ++e) {
                const std::size_t at = 10 + rng() % (bytes.size() - 14);
                switch (rng() % 4) {
                    case 0: bytes[at] = byte(); break;
                    case 1: bytes.erase(at, 1 + rng() % 8); break;
                    case 2: bytes.insert(at, 1 + rng() % 8, byte()); break;
                    case 3: bytes.insert(at, bytes.substr(at, std::min<std::size_t>(16, bytes.size() - 4 - at))); break;
                }
            }
            if (i % 2) bytes = Resealed(bytes);
        }
        const DecodedRecording d = DecodeRecording(bytes);
        ASSERT_NE(d.recording.has_value(), !d.error.empty());
        if (!d.recording) continue;
        ++read;
        const RaceRecording& r = *d.recording;
        EXPECT_LE(r.presses.empty() ? 0u : r.presses.back().frame, r.frames);
        EXPECT_TRUE(DecodeRecording(EncodeRecording(r)).recording);
    }
    RecordProperty("read", read);
}

TEST(RaceRecording, GhostPoseAndTimeAreInterpolated) {
    const std::vector<RaceRecording::Pose> ghost{{0.0f, 0.0f, 0.0f, 350.0f}, {1.0f, 10.0f, 2.0f, 10.0f},
                                                 {2.0f, 30.0f, 2.0f, 10.0f}};
    const auto mid = GhostPoseAt(ghost, 0.5f);
    ASSERT_TRUE(mid);
    EXPECT_FLOAT_EQ(mid->x, 5.0f);
    EXPECT_FLOAT_EQ(mid->y, 1.0f);
    EXPECT_NEAR(std::remainder(mid->angleDeg, 360.0f), 0.0f, 1e-3f);  // the short way round
    EXPECT_FLOAT_EQ(GhostPoseAt(ghost, 9.0f)->x, 30.0f);
    EXPECT_FLOAT_EQ(*GhostTimeAtX(ghost, 20.0f), 1.5f);
    EXPECT_FALSE(GhostTimeAtX(ghost, 31.0f));
    EXPECT_FALSE(GhostPoseAt({}, 1.0f));
}

// Every kind of driver: the driving aid (pedals, backup fuel, fuel service), a hold-gas one, and
// the keyboard with pauses and the HUD's buttons. The replay knows none of them.
TEST(Replay, GivesTheRecordedSummaryLineToTheBit) {
    TempDir dir;
    struct Case {
        const char* name;
        std::string driver;
    };
    std::mt19937 rng(std::random_device{}());
    const std::string play = std::string(CREST_SOURCE) + "/tests/play/race-keys.play";
    for (const Case& c : {Case{"autodrive", "--autodrive --distance 300"}, Case{"hold-gas", "--hold-gas --distance 250"},
                          Case{"keys", "--play '" + play + "' --distance 200"}}) {
        SCOPED_TRACE(c.name);
        const fs::path file = dir.path / (std::string(c.name) + ".crrace");
        const std::string seed = std::to_string(rng() % 100000);
        const GameRun live = RunGame("--headless --race " + std::to_string(rng() % 8) + " --seed " + seed + " " + c.driver +
                                     " --exit-after-race --record '" + file.string() + "'");
        ASSERT_EQ(live.exitCode, 0) << live.output;
        const GameRun replay = RunGame("--headless --exit-after-race --replay '" + file.string() + "'");
        ASSERT_EQ(replay.exitCode, 0) << replay.output;
        EXPECT_FALSE(LastLine(live.output).empty()) << live.output;
        EXPECT_EQ(LastLine(replay.output), LastLine(live.output)) << "seed " << seed;
    }
}

TEST(Replay, ABadFileSaysWhyAndExitsTwo) {
    TempDir dir;
    const fs::path good = dir.path / "good.crrace";
    ASSERT_EQ(RunGame("--headless --race 0 --distance 50 --hold-gas --exit-after-race --record '" + good.string() + "'").exitCode, 0);
    const std::string bytes = ReadFile(good);
    ASSERT_FALSE(bytes.empty());
    std::string otherContent = bytes;
    otherContent[10 + 8] ^= 0x01;  // the content hash follows the seed
    otherContent = Resealed(otherContent);
    struct Case {
        const char* name;
        std::string bytes;
        const char* message;
    };
    for (const Case& c : {Case{"truncated", bytes.substr(0, bytes.size() - 7), "truncated"},
                          Case{"damaged", Resealed(bytes).replace(20, 1, "\x7f"), "damaged"},
                          Case{"other content", otherContent, "recorded on other content"}}) {
        SCOPED_TRACE(c.name);
        const fs::path file = dir.path / (std::string(c.name) + ".crrace");
        WriteFile(file, c.bytes);
        const GameRun run = RunGame("--headless --exit-after-race --replay '" + file.string() + "'");
        EXPECT_EQ(run.exitCode, 2) << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("{\"map\""), std::string::npos) << "a refused file was played: " << run.output;
    }
}

namespace {

// The racers of a summary line: what a ghost must never change.
std::string Racers(const std::string& line) {
    const std::size_t at = line.find("\"racers\"");
    return at == std::string::npos ? std::string() : line.substr(at);
}

}  // namespace

// The best run becomes the ghost beside the save; a slower race leaves it as it was; the ghost
// changes nothing in a race; a damaged ghost file is named and the race runs without it.
TEST(Ghost, IsTheBestRunKeptBesideTheSaveAndTouchesNothing) {
    TempDir dir;
    const std::string prefs = " --prefs '" + (dir.path / "prefs.json").string() + "'";
    const fs::path ghost = dir.path / "ghosts" / "track2-250m.crrace";
    const std::string race = "--headless --race 1 --distance 250 --exit-after-race";
    const GameRun best = RunGame(race + " --autodrive --seed 11" + prefs);
    ASSERT_EQ(best.exitCode, 0) << best.output;
    const std::string kept = ReadFile(ghost);
    ASSERT_FALSE(kept.empty()) << "no ghost at " << ghost;
    EXPECT_TRUE(fs::exists(dir.path / "replays" / "last-race.crrace"));
    const DecodedRecording decoded = DecodeRecording(kept);
    ASSERT_TRUE(decoded.recording) << decoded.error;
    EXPECT_EQ(decoded.recording->summary, LastLine(best.output));

    // A driver who waits 4 s before the gas is slower: the ghost stays. Raced again without the
    // ghost (a fresh save), the same seed gives the same racers.
    const fs::path late = dir.path / "late.play";
    WriteFile(late, "wait 7\nhold Right\nwaitfor HUD/PanelFinish 200\n");
    const std::string lateDriver = " --play '" + late.string() + "' --seed 12";
    const GameRun slower = RunGame(race + lateDriver + prefs);
    ASSERT_EQ(slower.exitCode, 0) << slower.output;
    EXPECT_EQ(ReadFile(ghost), kept) << "a slower race replaced the ghost";
    const GameRun alone = RunGame(race + lateDriver);
    EXPECT_EQ(Racers(LastLine(alone.output)), Racers(LastLine(slower.output)));
    EXPECT_FALSE(Racers(LastLine(alone.output)).empty());

    WriteFile(ghost, kept.substr(0, kept.size() / 3));
    const GameRun damaged = RunGame(race + lateDriver + prefs);
    EXPECT_EQ(damaged.exitCode, 0) << damaged.output;
    EXPECT_NE(damaged.output.find("ghost: " + ghost.string() + ": truncated; racing without it"), std::string::npos)
        << damaged.output;
    EXPECT_EQ(Racers(LastLine(damaged.output)), Racers(LastLine(alone.output)));
}

// Watch plays the race just driven again, exactly (a replay that leaves its recording says so),
// with the spectator's controls, and the save comes out as the race left it. The watched race's card
// offers no rewarded video: the replay could only take its coins back.
TEST(Replay, WatchShowsTheRaceAgainAndLeavesTheSaveAsItWas) {
    TempDir dir;
    const fs::path prefs = dir.path / "prefs.json";
    const fs::path script = dir.path / "watch.play";
    WriteFile(script,
              "waitfor HUD/PanelFinish 200\nwait 0.5\nwaitfor HUD/PanelFinish/Card/PanelRewarded 1\n"
              "click HUD/PanelFinish/Card/ButtonWatch\nwaitfor HUD/PanelSpectator 5\nwait 4\n"
              "click HUD/PanelSpectator/ButtonFast\nwaitfor HUD/PanelFinish 200\nwait 0.5\n"
              "hidden HUD/PanelFinish/Card/PanelRewarded\nquit\n");
    const GameRun run = RunGame("--headless --race 4 --distance 250 --autodrive --seed 21 --prefs '" + prefs.string() +
                                "' --play '" + script.string() + "'");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("replay:"), std::string::npos) << run.output;
    const DecodedRecording last = LoadRecording((dir.path / "replays" / "last-race.crrace").string());
    ASSERT_TRUE(last.recording) << last.error;
    const std::string coins = "\"coins\":";
    const std::string& summary = last.recording->summary;
    const int collected = std::stoi(summary.substr(summary.find(coins) + coins.size()));
    const std::string save = ReadFile(prefs);
    EXPECT_NE(save.find("\"playerCoin\": {\n\t\t\t\"i\": " + std::to_string(collected) + "\n"), std::string::npos)
        << "collected " << collected << ", the save says:\n" << save;
}

// The third race start of a run waits behind a full-screen advert until the player closes it: the
// replay holds its start the same frames.
TEST(Replay, ARaceThatWaitedBehindAnAdvertIsReplayedExactly) {
    TempDir dir;
    const std::string play = std::string(CREST_SOURCE) + "/tests/play/three-races.play";
    const GameRun run = RunGame("--headless --race 3 --distance 250 --hold-gas --seed 9 --prefs '" +
                                (dir.path / "prefs.json").string() + "' --play '" + play + "'");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const fs::path last = dir.path / "replays" / "last-race.crrace";
    const DecodedRecording recorded = LoadRecording(last.string());
    ASSERT_TRUE(recorded.recording) << recorded.error;
    EXPECT_GT(recorded.recording->coveredUntilFrame, 30u) << "no advert covered the third start";
    const GameRun replay = RunGame("--headless --exit-after-race --replay '" + last.string() + "'");
    ASSERT_EQ(replay.exitCode, 0) << replay.output;
    EXPECT_EQ(LastLine(replay.output), recorded.recording->summary);
}
