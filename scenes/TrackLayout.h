#pragma once
// A race track as data: the ground line, pickups, props and safety zones of one track scene,
// expanded from its content file Resources/Tracks/Map_N.json. Pure: no engine objects, no
// physics; the scene builder turns a TrackLayout into colliders, sprites and triggers.
//
// Coordinates are world metres. The track runs along +x: vehicles spawn at `respawn` (x = startX,
// normally 0), a race of D metres finishes at x = D (250..1000), and the ground reaches at least
// 1060 so a finished vehicle can roll its 20 m out. y is up; gravity is negative.
//
// The content file
// ----------------
//   { "name": "City", "theme": "City",            theme = sprite folder Sprites/Tracks/<theme>/
//     "gravity": -9.81, "startX": 0,              optional; gravity must be < 0
//     "weather": "none" | "snow" | "rain",  "dark": false,
//     "friction": 1.0 (the tyres' grip over what they have on a road; 0.35 is ice; default 1),
//     "drag": 0 (rolling drag, 0..3 per second), "coinValue": 5 (1..100), "fuelValue": 150 (1..180),
//     "palette": { "skyTop": "#rrggbb", "skyBottom": ..., "surface": ..., "ground": ... },
//     "ground": { "fromX": -40, "startY": 0, "segments": [ ... ] },
//     "coins": [ ... ], "fuel": [ ... ], "decor": [ ... ] }
//
// Ground segments follow each other left to right from (fromX, startY); each starts where the
// previous one ended. Every segment starts and ends level, so the line is smooth across
// joints; only a ramp's lip is a deliberate kink. Heights may be negative (a dip).
//   flat   length
//   slope  length, rise, ease (default min(10, length / 3)): eases in over `ease` metres, climbs
//          at a steady grade, eases out. The grade is atan(rise / (length - ease)).
//   hills  length, height, wavelength: round(length / wavelength) whole waves rising `height`
//          above the segment's level and back.
//   bumps  length, height, spacing: the same as hills, for short bumps (sampled finer).
//   crest  length, height, peak (0..1, default 0.5): one hill whose top sits at peak * length;
//          an early peak gives a steep face and a long back that fast cars fly off and land on.
//   ramp   length, rise, gap (default 0), depth, landing, drop (default rise): a kicker that
//          curves up `rise` over `length` to its lip; when gap > 0, a dip `depth` deep (default
//          min(rise, 0.15 gap)) and `gap` long that climbs back to lip height; then the landing
//          slope, falling `drop` over `landing` metres (default drop * 4.5, about 24 degrees at
//          its steepest): gentle past the lip, steepest late, then level. There is never a hole:
//          a slow car rolls through the dip, a fast one flies over it onto the landing slope.
// Any segment may carry "soft": D, the rolling drag (0..3 per second) of soft ground over its span
// (deep sand, mud) in place of the track's "drag"; a vehicle's tyres feel the difference by their
// template's "softGround" share. Any object may carry a "note" (ignored). Unknown keys are errors, so a typo never passes
// silently. The steepest slope anywhere must stay within kTrackMaxSlopeDeg.
//
// Coins, fuel cans and props are placed by x and stand on the ground at that x:
//   { "x": x }                                     one
//   { "from": x0, "to": x1, "every": 4 }           one every 4 m from x0 up to x1
//   { "from": x0, "to": x1, "count": 7 }           7 spread evenly from x0 to x1
// ("to" defaults to the ground's end). Coins: "height" above the ground (default 1.2) and
// "lift", a sine arc over the run that rises `lift` higher mid-run (default 0); coins follow
// the ground, so they stay within reach of a car driving through. Fuel cans: { "x": x,
// "height": 1.0 } only. Props: "sprite" ("Decor1": Sprites/Tracks/<theme>/Decor1), "scale"
// (default 1), "yOffset" (default 0), "behind" (default true).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/Math.h"

inline constexpr float kTrackMaxSlopeDeg = 32.0f;
// Every track's ground covers at least this span: the start grid and back wall on the left,
// the longest race plus the roll-out on the right.
inline constexpr float kTrackMinStartX = -40.0f;
inline constexpr float kTrackMinEndX = 1060.0f;
// Ground points are at most this far apart (closer on bumps).
inline constexpr float kTrackSampleStep = 0.5f;
// A vehicle dropped from this height above the ground lands on its wheels.
inline constexpr float kTrackSpawnHeight = 1.2f;

enum class TrackWeather { None, Snow, Rain };

// Axis-aligned box in world metres.
struct TrackRect {
    float minX = 0.0f;
    float minY = 0.0f;
    float maxX = 0.0f;
    float maxY = 0.0f;

    constexpr bool Contains(eng::Vec2 p) const { return p.x >= minX && p.x <= maxX && p.y >= minY && p.y <= maxY; }
    constexpr eng::Vec2 Center() const { return {(minX + maxX) * 0.5f, (minY + maxY) * 0.5f}; }
    constexpr eng::Vec2 Size() const { return {maxX - minX, maxY - minY}; }
};

struct TrackDecor {
    std::string sprite;      // "Decor1": Sprites/Tracks/<theme>/Decor1
    eng::Vec2 position;      // bottom centre of the prop, on the ground (plus its yOffset)
    float scale = 1.0f;
    bool isBehind = true;    // drawn behind the vehicles; false: in front of them
};

// One ramp. Between lipX and landX a vehicle may be in the air: keep finish lines and fuel
// cans out of that span.
struct TrackJump {
    float lipX = 0.0f;
    float landX = 0.0f;      // where the landing slope levels out
    float rise = 0.0f;       // kicker height above its approach
};

// A stretch of soft ground and its rolling drag.
struct TrackSoftGround {
    float minX = 0.0f;
    float maxX = 0.0f;
    float drag = 0.0f;
};

struct TrackPalette {
    eng::Color skyTop = eng::Color::Hex(0x5aa9e6);
    eng::Color skyBottom = eng::Color::Hex(0xbfe3f5);
    eng::Color surface = eng::Color::Hex(0x6abf4b);   // the band along the top of the ground
    eng::Color ground = eng::Color::Hex(0x8a5a32);    // the fill below it
};

struct TrackLayout {
    std::string name;
    std::string theme;
    float gravity = -9.81f;                  // m/s^2 along y
    float startX = 0.0f;                     // the start line
    TrackWeather weather = TrackWeather::None;
    bool isDark = false;
    float groundFriction = 1.0f;             // tyres' grip over a road's (1.0); ice is lower
    // Rolling drag of the ground (1/s): a vehicle with a wheel down loses this share of its
    // speed per second, so its pulling power sets its pace on sand and up long climbs.
    float drag = 0.0f;
    std::vector<TrackSoftGround> soft;       // sorted by minX, not overlapping
    int coinValue = 5;                       // coins one coin pickup grants
    int fuelValue = 150;                     // units one fuel can grants
    TrackPalette palette;

    // Left to right, x strictly increasing, from <= kTrackMinStartX to >= kTrackMinEndX. One
    // open chain: there are no holes. Box2D 2.4 chains collide on one side only (the right of
    // each edge's direction), so build the chain from these points right to left.
    std::vector<eng::Vec2> ground;
    std::vector<eng::Vec2> coins;            // centres
    std::vector<eng::Vec2> fuelCans;         // centres, sorted by x
    std::vector<TrackDecor> decor;
    std::vector<TrackJump> jumps;            // sorted by lipX

    // Where vehicles spawn (the "Respawn" start object): kTrackSpawnHeight above the ground at
    // startX. Opponents line up one metre apart behind it, on the flat start area.
    eng::Vec2 respawn;
    // A wall behind the start, standing on the ground, so nothing leaves by the left end.
    float backWallX = -30.0f;
    // Lowest ground height minus a margin: the bottom of the terrain fill.
    float bottomY = 0.0f;
    // Safety nets where a vehicle could leave the track: behind the back wall and below the
    // ground (put the vehicle back at the start), and past the right end (remove it).
    std::vector<TrackRect> respawnZones;
    std::vector<TrackRect> destroyZones;

    // The ground line's height under x; clamped to the first or last point outside the line.
    float GroundHeightAt(float x) const;
    // Slope of the ground piece under x, in degrees, positive uphill.
    float SlopeDegAt(float x) const;
    // Steepest piece anywhere, or within [fromX, toX], in degrees (absolute).
    float MaxSlopeDeg() const;
    float MaxSlopeDeg(float fromX, float toX) const;
    float GroundEndX() const { return ground.empty() ? 0.0f : ground.back().x; }
};

// Expands a track file. On bad content returns nothing and, when error is given, sets it to
// "<source>: <where>: <what>", e.g. "Tracks/Map_3.json: segment 4: length must be > 0" (segments
// and entries are counted from 1).
[[nodiscard]] std::optional<TrackLayout> LoadTrackLayout(const nlohmann::json& doc, std::string_view source,
                                                         std::string* error = nullptr);

// Reads and expands a file; source names it in messages ("Tracks/Map_3.json").
[[nodiscard]] std::optional<TrackLayout> LoadTrackLayoutFile(const std::string& filePath, std::string_view source,
                                                             std::string* error = nullptr);

// "Tracks/Map_1" for track 0: the resource path of a track's file, without extension.
// "Sprites/Tracks/<theme>/<name>": a picture of the track's theme.
std::string TrackSpritePath(const TrackLayout& layout, std::string_view name);
// The decor sprites of layout that name no picture in the resources, each once.
std::vector<std::string> MissingDecorSprites(const TrackLayout& layout);
std::string TrackResourcePath(int mapIdx);
