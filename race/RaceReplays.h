#pragma once
// RaceReplays: where races are kept, and what the next track scene is to do with one.
//
// Files live beside the preference file, in the same per-user folder, never inside it:
//   replays/last-race.crrace          the last single-player race that reached its result panel
//   ghosts/track<N>-<D>m.crrace       the best run on track N (1..8) over D metres: the ghost
// Each is written whole and atomically (a temporary file renamed over the old one) on a writer
// thread, so a frame never waits for the disk and a write that fails leaves the older file as it
// was. With the store in memory (tests, --replay) nothing is written there. --record FILE writes
// the race to FILE as well.

#include <filesystem>
#include <optional>
#include <string>

#include "race/RaceRecording.h"

namespace RaceReplays {

// A race the next track scene drives from its recording instead of the player. spectator: the
// result panel's "Watch" (spectator controls, the race's own results left untouched).
void Queue(RaceRecording recording, bool spectator);
bool HasQueued();
struct Queued {
    RaceRecording recording;
    bool spectator = false;
};
std::optional<Queued> TakeQueued();

// --record FILE: every finished race is written there too. --seed N: the first race's seed.
void RecordTo(std::string path);
const std::string& RecordPath();
void FirstSeed(std::uint64_t seed);
// The seed of a race about to start: --seed's for the first one, else a fresh one.
std::uint64_t NextSeed();

// The per-user folder (the preference file's); empty while the store lives in memory.
std::filesystem::path Folder();
std::filesystem::path LastRacePath();
std::filesystem::path GhostPath(int map, int distance);

// The last race that reached its result panel in this run.
const RaceRecording* LastRace();
// A race reached its result panel: kept as the last race, written to the last-race file and to
// --record's, and, when it is the best run there now, to the ghost file of its track and distance.
void Finished(const RaceRecording& recording);

// The ghost for a race on map over distance: the best run kept there, if its file reads and was
// made on this content. Why not otherwise (empty when there is simply none yet).
struct Ghost {
    std::optional<RaceRecording> run;
    std::string problem;
};
Ghost LoadGhost(int map, int distance);

// The options' ghost switch (stored, on unless turned off).
bool IsGhostShown();
void ShowGhost(bool on);
inline constexpr const char* kGhostOffKey = "ghostOff";

// Watching a race again must leave the player's save as it was: BeginWatch sets aside the stored
// values a replay writes (its setup, profile and the best time of map and distance, and the coins its pickups add) and
// holds every change back from the disk; EndWatch, when the replay's scene ends, puts them back
// and lets the store write again.
void BeginWatch(int map, int distance);
void EndWatch();
bool IsWatching();

// Waits until every file handed to the writers is on the disk (scene changes, exit, tests).
void Flush();

}  // namespace RaceReplays
