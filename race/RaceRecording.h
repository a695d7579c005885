#pragma once
// RaceRecording: one single-player race as a file, enough to drive it again exactly (a replay)
// and to show its player's run beside a later race (a ghost).
//
// A race is a function of its setup, its random seed, its frames and the player's controls: the
// frame loop runs fixed frames of frameSec, and every control press goes through RaceInputs,
// which stamps it with its frame and phase. So the file holds
//   - the setup: track, distance, opponents and their level, vehicle, the four part levels, the
//     player's name, colour and avatar, the stored best time before the race, the seed, the
//     frame length, and a hash of the content files that shape the race (the track and every
//     vehicle template), so that a file made on other content is refused rather than replayed
//     wrongly;
//   - the frame until which a full-screen advert covered the start, if one did;
//   - the presses, each with its frame and phase;
//   - the player's pose ten times a second of race time (the ghost): cm and 1/65536 turn;
//   - a hash of every racer's position once a second, so a replay that drifts says where;
//   - how the race ended: the frame the result panel opened, the player's time, the summary line.
//
// Layout: "CRRC", format version (u16), payload length (u32), payload, CRC-32 of the payload.
// The payload is varints (LEB128, deltas zig-zagged) and length-prefixed texts. Decode checks
// every length and range before it keeps anything: a file is read whole or not at all.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "state/RaceInputs.h"

struct RaceRecording {
    static constexpr std::uint16_t kVersion = 2;
    static constexpr float kGhostStepSec = 0.1f;
    static constexpr int kCheckEveryFrames = 60;

    struct Press {
        std::uint32_t frame = 0;
        RaceControl control = RaceControl::GasDown;
        RacePhase phase = RacePhase::Input;
        bool operator==(const Press&) const = default;
    };
    struct Pose {
        float timeSec = 0.0f;  // race time
        float x = 0.0f, y = 0.0f;
        float angleDeg = 0.0f;
        bool operator==(const Pose&) const = default;
    };

    // Setup.
    std::uint64_t seed = 0;
    std::uint64_t contentHash = 0;
    double frameSec = 1.0 / 60.0;
    int map = 0, distance = 500, enemies = 5, level = 0, vehicle = 0;
    int partLevels[4] = {1, 1, 1, 1};
    std::string playerName = "Player";
    int colorIndex = 0;
    int avatar = 1;
    float bestBefore = 0.0f;  // the stored best time when the race began (0: none)
    // A full-screen advert covered the race's start (the game stood still behind it) until the
    // input step of this frame; 0: none did.
    std::uint32_t coveredUntilFrame = 0;

    std::vector<Press> presses;
    std::vector<Pose> ghost;
    std::vector<std::uint32_t> checks;  // checks[i] at frame (i + 1) * kCheckEveryFrames

    // The end.
    std::uint32_t frames = 0;    // the frame in which the result panel opened
    float playerTime = 0.0f;     // the player's race time
    std::string summary;         // the race summary line (JSON)

    // Quantises the ghost's poses the way Encode stores them (what a decoded file holds).
    static Pose Quantised(const Pose& pose);
    // Bytes the presses and the ghost take in the file (the size figure counts these).
    std::size_t InputAndGhostBytes() const;
};

// Bytes of a file.
std::string EncodeRecording(const RaceRecording& recording);

struct DecodedRecording {
    std::optional<RaceRecording> recording;
    std::string error;  // why it was refused: truncated, damaged, another version, out of range
};
DecodedRecording DecodeRecording(std::string_view bytes);

// Reads a file whole and decodes it; the error names the file.
DecodedRecording LoadRecording(const std::string& path);

// FNV-1a 64 over the content files that shape a race on track map (0..7): the track file and
// every vehicle template. 0 when the track file is missing.
std::uint64_t RaceContentHash(int map);

// The ghost's pose at race time t, between the two samples around it (the last one after its end).
std::optional<RaceRecording::Pose> GhostPoseAt(const std::vector<RaceRecording::Pose>& ghost, float t);
// The ghost's race time when it first reached x, between the samples around it; nothing when it
// never did.
std::optional<float> GhostTimeAtX(const std::vector<RaceRecording::Pose>& ghost, float x);
