/*
 * Keeps recorded races in one process-wide State: the replay waiting for a scene, the last
 * finished race, the ghosts known to this run and a writer for each file. Finished encodes a race
 * once and submits the same bytes to each file that should hold it, while LoadGhost asks memory
 * before the disk. An empty Folder makes the derived paths empty, which switches off the files
 * kept there but not the one named by RecordTo. BeginWatch and EndWatch bracket a watched replay
 * and must be paired, since stored values stay held back in between.
 */
#include "race/RaceReplays.h"

#include <map>
#include <memory>
#include <random>
#include <vector>

#include "engine/core/Log.h"
#include "engine/resources/PreferenceStore.h"
#include "engine/resources/SaveWriter.h"

namespace RaceReplays {
namespace {

// A stored value as it was: absent, or one of the store's three kinds.
struct Kept {
    std::string key;
    // When false, EndWatch deletes the key instead of storing a default that was never there.
    bool present = false;
    int i = 0;
    float f = 0.0f;
    std::string text;
    int kind = 0;  // 0 int, 1 float, 2 text
};

struct State {
    std::optional<Queued> queued;
    std::vector<Kept> watchKept;
    // Non-null exactly while a watch is on; IsWatching and the guards in BeginWatch and EndWatch
    // rely on that.
    std::unique_ptr<eng::PreferenceStore::Batch> watchBatch;
    std::string recordPath;
    std::optional<std::uint64_t> firstSeed;
    std::optional<RaceRecording> lastRace;
    // The ghosts this run wrote or read, by file: a write may still be on its way to the disk.
    std::map<std::filesystem::path, RaceRecording> ghosts;
    // Kept after the write, so later writes to a path reuse its writer and Flush can reach them
    // all.
    std::map<std::filesystem::path, std::unique_ptr<eng::SaveWriter>> writers;
};

State& S() {
    static State s;
    return s;
}

void Write(const std::filesystem::path& path, std::string bytes) {
    std::unique_ptr<eng::SaveWriter>& writer = S().writers[path];
    if (!writer) writer = std::make_unique<eng::SaveWriter>(path);
    // An error found here comes from an earlier write to this path; one from the bytes submitted
    // below surfaces at the next Write or Flush.
    if (std::optional<std::string> error = writer->TakeError()) eng::Log::Error("replays: " + *error);
    writer->Submit(std::move(bytes));
}

}  // namespace

void Queue(RaceRecording recording, bool spectator) { S().queued = Queued{std::move(recording), spectator}; }
bool HasQueued() { return S().queued.has_value(); }
std::optional<Queued> TakeQueued() {
    std::optional<Queued> q = std::move(S().queued);
    // A moved-from optional still holds a value, so without the reset HasQueued would stay true.
    S().queued.reset();
    return q;
}

void RecordTo(std::string path) { S().recordPath = std::move(path); }
const std::string& RecordPath() { return S().recordPath; }
void FirstSeed(std::uint64_t seed) { S().firstSeed = seed; }

std::uint64_t NextSeed() {
    if (std::optional<std::uint64_t> seed = S().firstSeed) {
        // Used once, so later races draw fresh seeds. Testing the optional rather than the number
        // lets 0 be a chosen seed.
        S().firstSeed.reset();
        return *seed;
    }
    std::random_device device;
    return (static_cast<std::uint64_t>(device()) << 32) ^ device();
}

std::filesystem::path Folder() {
    const std::filesystem::path& prefs = eng::PreferenceStore::Global().File();
    if (prefs.empty()) return {};
    // A bare file name has no parent; "." keeps that case apart from the empty path, which means
    // there is no folder.
    return prefs.has_parent_path() ? prefs.parent_path() : std::filesystem::path(".");
}

std::filesystem::path LastRacePath() {
    const std::filesystem::path folder = Folder();
    return folder.empty() ? folder : folder / "replays" / "last-race.crrace";
}

// Maps count from 0 but file names from 1: map 2 over 500 gives track3-500m.crrace.
std::filesystem::path GhostPath(int map, int distance) {
    const std::filesystem::path folder = Folder();
    if (folder.empty()) return folder;
    return folder / "ghosts" / ("track" + std::to_string(map + 1) + "-" + std::to_string(distance) + "m.crrace");
}

// Points into State, so the next Finished overwrites what it shows; copy the recording to keep it
// longer.
const RaceRecording* LastRace() { return S().lastRace ? &*S().lastRace : nullptr; }

Ghost LoadGhost(int map, int distance) {
    Ghost ghost;
    const std::filesystem::path path = GhostPath(map, distance);
    if (path.empty()) return ghost;
    // Entries here passed the checks below or were put in by Finished, so they are not checked
    // again.
    if (auto it = S().ghosts.find(path); it != S().ghosts.end()) {
        ghost.run = it->second;
        return ghost;
    }
    std::error_code ec;
    // No file is the ordinary case before a first run: both run and problem stay empty.
    if (!std::filesystem::exists(path, ec)) return ghost;
    DecodedRecording decoded = LoadRecording(path.string());
    if (!decoded.recording) {
        ghost.problem = decoded.error;
    } else if (decoded.recording->map != map || decoded.recording->distance != distance) {
        ghost.problem = path.string() + ": a run of another track or distance";
    } else if (decoded.recording->contentHash != RaceContentHash(map)) {
        ghost.problem = path.string() + ": recorded on other content (the track or a vehicle has changed)";
    } else if (decoded.recording->ghost.empty()) {
        ghost.problem = path.string() + ": holds no run";
    } else {
        ghost.run = std::move(decoded.recording);
        S().ghosts[path] = *ghost.run;
    }
    return ghost;
}

void Finished(const RaceRecording& recording) {
    State& s = S();
    s.lastRace = recording;
    const std::string bytes = EncodeRecording(recording);
    if (const std::filesystem::path last = LastRacePath(); !last.empty()) Write(last, bytes);
    if (!s.recordPath.empty()) Write(s.recordPath, bytes);

    // The ghost is the run behind the stored best time: this race became it when it was faster
    // than the best before it (or there was none) and than the ghost kept so far.
    const std::filesystem::path ghostPath = GhostPath(recording.map, recording.distance);
    if (ghostPath.empty() || recording.ghost.empty() || recording.playerTime <= 0.0f) return;
    // A tie does not count: with 42.0 stored before, 42.0 returns here and 41.5 goes on. A
    // bestBefore of 0 skips this test.
    if (recording.bestBefore > 0.0f && !(recording.playerTime < recording.bestBefore)) return;
    // Must come before the map is updated, or the race would be compared with itself. A ghost file
    // that was refused gives no run, so this race replaces it.
    const Ghost kept = LoadGhost(recording.map, recording.distance);
    if (kept.run && !(recording.playerTime < kept.run->playerTime)) return;
    s.ghosts[ghostPath] = recording;
    Write(ghostPath, bytes);
}

// The stored flag says "off", so a key that reads 0 means shown.
bool IsGhostShown() { return eng::PreferenceStore::Global().GetInt(kGhostOffKey) == 0; }
void ShowGhost(bool on) { eng::PreferenceStore::Global().SetInt(kGhostOffKey, on ? 0 : 1); }

void BeginWatch(int map, int distance) {
    State& s = S();
    // A second call during a watch would set aside the replay's values as if they were the
    // player's.
    if (s.watchBatch) return;
    eng::PreferenceStore& prefs = eng::PreferenceStore::Global();
    s.watchBatch = std::make_unique<eng::PreferenceStore::Batch>(prefs);
    s.watchKept.clear();
    // Reads the key as all three kinds, but EndWatch puts back only the one named by kind, which
    // must therefore match how the key is stored.
    const auto keep = [&](std::string key, int kind) {
        Kept k{key, prefs.HasKey(key)};
        k.kind = kind;
        k.i = prefs.GetInt(key);
        k.f = prefs.GetFloat(key);
        k.text = prefs.GetString(key);
        s.watchKept.push_back(std::move(k));
    };
    for (const char* key : {"playerCoin", "playerColor", "playerAvatar", "mapIdx", "vehicleID", "part1Level", "part2Level",
                            "part3Level", "part4Level"})
        keep(key, 0);
    for (const char* key : {"playerName", "vehicleName"}) keep(key, 2);
    // This key uses the map number from 0, unlike the ghost's file name: map 2 over 500 is
    // bestTime_2_500.
    keep("bestTime_" + std::to_string(map) + "_" + std::to_string(distance), 1);
}

void EndWatch() {
    State& s = S();
    if (!s.watchBatch) return;
    eng::PreferenceStore& prefs = eng::PreferenceStore::Global();
    for (const Kept& k : s.watchKept) {
        if (!k.present) prefs.DeleteKey(k.key);
        else if (k.kind == 0) prefs.SetInt(k.key, k.i);
        else if (k.kind == 1) prefs.SetFloat(k.key, k.f);
        else prefs.SetString(k.key, k.text);
    }
    s.watchKept.clear();
    // Released only after the values are back; earlier, the replay's values could reach the disk.
    s.watchBatch.reset();
}

bool IsWatching() { return S().watchBatch != nullptr; }

void Flush() {
    for (auto& [path, writer] : S().writers) {
        writer->Flush();
        if (std::optional<std::string> error = writer->TakeError()) eng::Log::Error("replays: " + *error);
    }
}

}  // namespace RaceReplays
