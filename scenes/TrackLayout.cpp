#include "scenes/TrackLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>

#include <nlohmann/json.hpp>

#include "engine/platform/Files.h"
#include "engine/resources/JsonRead.h"
#include "engine/resources/Resources.h"

namespace {

using nlohmann::json;

constexpr double kPi = std::numbers::pi;

// Thrown inside the loader only; LoadTrackLayout turns it into its error text.
struct ContentError {
    std::string message;
};

std::string Num(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", v);
    return text;
}

// Any magnitude, briefly: 1e+300 rather than three hundred digits.
std::string Short(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

[[noreturn]] void Fail(const std::string& where, const std::string& what) {
    throw ContentError{where.empty() ? what : where + ": " + what};
}

// The members of one JSON object, read by name. Remembers what was read so that a misspelt key
// is reported rather than silently defaulted.
class Fields {
public:
    Fields(const json& object, std::string where) : m_Object(object), m_Where(std::move(where)) {
        if (!m_Object.is_object()) Fail(m_Where, "must be an object");
    }

    const std::string& Where() const { return m_Where; }

    bool Has(const char* key) {
        m_Known.push_back(key);
        return m_Object.contains(key);
    }

    double Number(const char* key) {
        if (!Has(key)) Fail(m_Where, std::string("'") + key + "' is missing");
        const json& v = m_Object.at(key);
        if (!v.is_number() || !std::isfinite(v.get<double>())) Fail(m_Where, std::string(key) + " must be a number");
        return v.get<double>();
    }
    double Number(const char* key, double fallback) { return Has(key) ? Number(key) : fallback; }

    // A number inside [lo, hi] (lo itself excluded when isLoOpen), checked before anything is
    // expanded from it: a typo such as a length of 1e9 is a message, never a hang or a memory
    // exhausted.
    double Number(const char* key, double lo, double hi, bool isLoOpen = false) {
        return InRange(key, Number(key), lo, hi, isLoOpen);
    }
    double Number(const char* key, double fallback, double lo, double hi, bool isLoOpen = false) {
        return Has(key) ? Number(key, lo, hi, isLoOpen) : fallback;
    }
    double InRange(const char* key, double v, double lo, double hi, bool isLoOpen) const {
        const bool aboveLo = isLoOpen ? v > lo : v >= lo;
        if (!aboveLo || v > hi)
            Fail(m_Where, std::string(key) + " must be " + (isLoOpen ? "> " : "at least ") + Short(lo) + " and at most " +
                              Short(hi) + " (not " + Short(v) + ")");
        return v;
    }

    std::string Text(const char* key) {
        if (!Has(key)) Fail(m_Where, std::string("'") + key + "' is missing");
        const json& v = m_Object.at(key);
        if (!v.is_string() || v.get<std::string>().empty()) Fail(m_Where, std::string(key) + " must be a non-empty text");
        return v.get<std::string>();
    }
    std::string Text(const char* key, const char* fallback) { return Has(key) ? Text(key) : fallback; }

    bool Flag(const char* key, bool fallback) {
        if (!Has(key)) return fallback;
        const json& v = m_Object.at(key);
        if (!v.is_boolean()) Fail(m_Where, std::string(key) + " must be true or false");
        return v.get<bool>();
    }

    const json& Array(const char* key) {
        static const json empty = json::array();
        if (!Has(key)) return empty;
        const json& v = m_Object.at(key);
        if (!v.is_array()) Fail(m_Where, std::string(key) + " must be a list");
        return v;
    }

    // Call after every read: any other key is a mistake in the file.
    void RejectUnknown() const {
        for (const auto& [key, value] : m_Object.items()) {
            if (key == "note") continue;
            if (std::find(m_Known.begin(), m_Known.end(), key) == m_Known.end())
                Fail(m_Where, "unknown key '" + key + "'");
        }
    }

private:
    const json& m_Object;
    std::string m_Where;
    std::vector<std::string> m_Known;
};

// The sane ranges of a track's numbers, in metres unless named otherwise. The content uses a
// fraction of each; past them lie only typos and hand edits.
constexpr double kMaxHeight = 50.0;          // hills, bumps, crests, a ramp's rise and drop
constexpr double kMaxRise = 200.0;           // a slope's
constexpr double kMinWavelength = 1.0;
constexpr double kMinBumpSpacing = 0.5;
constexpr double kMaxWavelength = 500.0;
constexpr double kMaxGap = 100.0;
constexpr double kMaxLanding = 500.0;
constexpr double kMaxFromX = 1000.0;         // how far behind 0 the ground may begin
constexpr double kMaxStartY = 1000.0;
constexpr double kMaxPickupHeight = 100.0;   // above (or below) the ground
constexpr double kMaxEvery = 1000.0;
constexpr double kMaxDecorScale = 20.0;
constexpr double kMinGravity = -50.0;        // five times the Earth's
constexpr double kMaxGravity = -0.5;         // a third of the Moon's
// A track's whole ground, and how many objects its entries may place.
constexpr double kTrackMaxEndX = 3000.0;
constexpr double kMaxSegmentLength = kTrackMaxEndX - kTrackMinStartX;
constexpr std::size_t kMaxPlacedObjects = 5000;

eng::Color ParseColor(Fields& f, const char* key, eng::Color fallback) {
    if (!f.Has(key)) return fallback;
    const std::string text = f.Text(key);
    unsigned rgb = 0;
    int used = 0;
    if (text.size() != 7 || text[0] != '#' || std::sscanf(text.c_str() + 1, "%6x%n", &rgb, &used) != 1 || used != 6)
        Fail(f.Where(), std::string(key) + " must be a colour like \"#88ccff\"");
    return eng::Color::Hex(rgb);
}

// Appends the ground line piece by piece. A piece's profile gives the height above the piece's
// start for u = 0..1; pieces start and end on a point, so lips and peaks are exact vertices.
class GroundBuilder {
public:
    GroundBuilder(double x, double y) : m_X(x), m_Y(y) { m_Points.push_back({float(x), float(y)}); }

    void Piece(double length, double maxStep, const std::function<double(double)>& profile) {
        const int steps = std::max(1, int(std::ceil(length / maxStep - 1e-9)));
        for (int i = 1; i <= steps; ++i) {
            const double u = double(i) / steps;
            m_Points.push_back({float(m_X + length * u), float(m_Y + profile(u))});
        }
        m_Y += profile(1.0);
        m_X += length;
    }

    double X() const { return m_X; }
    double Y() const { return m_Y; }
    size_t Count() const { return m_Points.size(); }
    std::vector<eng::Vec2>& Points() { return m_Points; }

    double MaxSlopeDegSince(size_t first) const {
        double worst = 0.0;
        for (size_t i = std::max<size_t>(first, 1); i < m_Points.size(); ++i) {
            const double dx = m_Points[i].x - m_Points[i - 1].x;
            const double dy = m_Points[i].y - m_Points[i - 1].y;
            worst = std::max(worst, std::atan2(std::abs(dy), dx) * 180.0 / kPi);
        }
        return worst;
    }

private:
    double m_X;
    double m_Y;
    std::vector<eng::Vec2> m_Points;
};

// Cosine ease from 0 to 1 with level ends.
double Ease(double u) { return (1.0 - std::cos(kPi * u)) * 0.5; }

void AddWaves(GroundBuilder& g, double length, double height, double wavelength, double maxStep) {
    const int waves = std::max(1, int(std::lround(length / wavelength)));
    const double step = std::min(maxStep, length / waves / 12.0);
    g.Piece(length, step, [=](double u) { return height * (1.0 - std::cos(2.0 * kPi * waves * u)) * 0.5; });
}

// A segment's length, checked against what is left of the track's limit before any point is made.
double Length(const GroundBuilder& g, Fields& f) {
    const double length = f.Number("length", 0.0, kMaxSegmentLength, true);
    if (g.X() + length > kTrackMaxEndX)
        Fail(f.Where(), "the ground would reach x = " + Num(g.X() + length) + ", past the limit of " + Num(kTrackMaxEndX));
    return length;
}

void AddSegment(GroundBuilder& g, Fields& f, std::vector<TrackJump>& jumps, std::vector<TrackSoftGround>& soft) {
    const std::string type = f.Text("type");
    const double fromX = g.X();
    const std::optional<double> softDrag =
        f.Has("soft") ? std::optional<double>(f.Number("soft", 0.0, 0.0, 3.0)) : std::nullopt;
    const double step = kTrackSampleStep;
    if (type == "flat") {
        const double length = Length(g, f);
        g.Piece(length, step, [](double) { return 0.0; });
    } else if (type == "slope") {
        const double length = Length(g, f);
        const double rise = f.Number("rise", -kMaxRise, kMaxRise);
        const double ease = f.Number("ease", std::min(10.0, length / 3.0));
        if (!(ease > 0.0) || ease > length * 0.5) Fail(f.Where(), "ease must be > 0 and at most half the length");
        // Grade ramps up linearly over the ease, holds, ramps down: level ends, steady climb.
        const double grade = rise / (length - ease);
        const double e = ease / length;
        g.Piece(length, step, [=](double u) {
            const double x = u * length;
            if (u < e) return grade * x * x / (2.0 * ease);
            if (u > 1.0 - e) return rise - grade * (length - x) * (length - x) / (2.0 * ease);
            return grade * (ease * 0.5 + (x - ease));
        });
    } else if (type == "hills") {
        const double length = Length(g, f);
        const double height = f.Number("height", -kMaxHeight, kMaxHeight);
        const double wavelength = f.Number("wavelength", kMinWavelength, kMaxWavelength);
        AddWaves(g, length, height, wavelength, step);
    } else if (type == "bumps") {
        const double length = Length(g, f);
        const double height = f.Number("height", -kMaxHeight, kMaxHeight);
        const double spacing = f.Number("spacing", kMinBumpSpacing, kMaxWavelength);
        AddWaves(g, length, height, spacing, step);
    } else if (type == "crest") {
        const double length = Length(g, f);
        const double height = f.Number("height", -kMaxHeight, kMaxHeight);
        const double peak = f.Number("peak", 0.5);
        if (!(peak > 0.0 && peak < 1.0)) Fail(f.Where(), "peak must lie between 0 and 1");
        g.Piece(length * peak, step, [=](double u) { return height * Ease(u); });
        g.Piece(length * (1.0 - peak), step, [=](double u) { return -height * Ease(u); });
    } else if (type == "ramp") {
        const double length = Length(g, f);
        const double rise = f.Number("rise", 0.0, kMaxHeight, true);
        const double gap = f.Number("gap", 0.0, 0.0, kMaxGap);
        if (gap == 0.0 && f.Has("depth")) Fail(f.Where(), "depth needs a gap");
        const double depth = f.Number("depth", std::min(rise, 0.15 * gap), 0.0, kMaxHeight);
        const double drop = f.Number("drop", rise, 0.0, kMaxHeight);
        const double landing = f.Number("landing", std::max(1.0, drop * 4.5), 0.0, kMaxLanding, true);
        if (g.X() + length + gap + landing > kTrackMaxEndX)
            Fail(f.Where(), "the ground would reach x = " + Num(g.X() + length + gap + landing) + ", past the limit of " +
                                Num(kTrackMaxEndX));
        // A parabola: level where it starts, steepest at the lip.
        g.Piece(length, step, [=](double u) { return rise * u * u; });
        const double lipX = g.X();
        if (gap > 0.0) g.Piece(gap, step, [=](double u) { return -depth * (1.0 - std::cos(2.0 * kPi * u)) * 0.5; });
        // Gentle just past the lip, steepest late, level at the end: a car that clears the knoll
        // comes down on the steep part, nearly along its own path, whatever its speed.
        g.Piece(landing, step, [=](double u) { return -drop * Ease(std::pow(u, 1.6)); });
        jumps.push_back({float(lipX), float(g.X()), float(rise)});
    } else {
        Fail(f.Where(), "unknown type '" + type + "'");
    }
    if (softDrag) soft.push_back({float(fromX), float(g.X()), float(*softDrag)});
}

void ReadGround(const json& object, TrackLayout& layout) {
    Fields f(object, "ground");
    const double fromX = f.Number("fromX", kTrackMinStartX);
    if (fromX > kTrackMinStartX) Fail("ground", "fromX must be <= " + Num(kTrackMinStartX));
    f.InRange("fromX", fromX, -kMaxFromX, kTrackMinStartX, false);
    const double startY = f.Number("startY", 0.0, -kMaxStartY, kMaxStartY);
    const json& segments = f.Array("segments");
    f.RejectUnknown();
    if (segments.empty()) Fail("ground", "segments must not be empty");

    GroundBuilder g(fromX, startY);
    for (size_t i = 0; i < segments.size(); ++i) {
        Fields s(segments[i], "segment " + std::to_string(i + 1));
        const size_t first = g.Count() - 1;
        AddSegment(g, s, layout.jumps, layout.soft);
        s.RejectUnknown();
        const double slope = g.MaxSlopeDegSince(first);
        if (slope > kTrackMaxSlopeDeg)
            Fail(s.Where(), "slope reaches " + Num(slope) + " degrees (the limit is " + Num(kTrackMaxSlopeDeg) + ")");
    }
    if (g.X() < kTrackMinEndX)
        Fail("ground", "segments end at x = " + Num(g.X()) + "; they must reach " + Num(kTrackMinEndX));
    layout.ground = std::move(g.Points());
}

// x must lie on the ground so that every object has a height.
void RequireOnGround(const Fields& f, const TrackLayout& layout, double x) {
    if (x < layout.ground.front().x || x > layout.ground.back().x)
        Fail(f.Where(), "x = " + Num(x) + " is off the ground (" + Num(layout.ground.front().x) + " to " +
                            Num(layout.ground.back().x) + ")");
}

// The x positions of a "from/to/every", "from/to/count" or "x" entry. The run is checked to lie
// on the ground before it is expanded; placed counts how many objects earlier entries made.
std::vector<double> ReadPositions(Fields& f, const TrackLayout& layout, double minEvery, std::size_t placed) {
    std::vector<double> xs;
    if (f.Has("x")) {
        xs.push_back(f.Number("x"));
        RequireOnGround(f, layout, xs.back());
    } else {
        const double from = f.Number("from");
        const double to = f.Has("to") ? f.Number("to") : layout.GroundEndX();
        if (to < from) Fail(f.Where(), "to must not be less than from");
        RequireOnGround(f, layout, from);
        RequireOnGround(f, layout, to);
        // "count" spreads from..to evenly, "every" steps from `from` while it stays within `to`.
        std::size_t count = 0;
        double step = 0.0;
        if (f.Has("count")) {
            const double n = f.Number("count");
            if (n < 1 || n > 1000 || n != std::floor(n)) Fail(f.Where(), "count must be a whole number from 1 to 1000");
            count = std::size_t(n);
            step = count > 1 ? (to - from) / double(count - 1) : 0.0;
        } else {
            step = f.Number("every", minEvery, kMaxEvery);
            count = std::size_t(std::floor((to - from) / step + 1e-6)) + 1;
        }
        if (placed + count > kMaxPlacedObjects)
            Fail(f.Where(), "places " + std::to_string(count) + " more objects; a track holds at most " +
                                std::to_string(kMaxPlacedObjects) + " of a kind");
        for (std::size_t i = 0; i < count; ++i) xs.push_back(from + step * double(i));
    }
    return xs;
}

void ReadCoins(const json& list, TrackLayout& layout) {
    for (size_t i = 0; i < list.size(); ++i) {
        Fields f(list[i], "coin entry " + std::to_string(i + 1));
        const std::vector<double> xs = ReadPositions(f, layout, 0.5, layout.coins.size());
        const double height = f.Number("height", 1.2, -kMaxPickupHeight, kMaxPickupHeight);
        const double lift = f.Number("lift", 0.0, -kMaxPickupHeight, kMaxPickupHeight);
        f.RejectUnknown();
        const double from = xs.front();
        const double span = xs.back() - from;
        for (double x : xs) {
            const double arc = span > 0.0 ? lift * std::sin(kPi * (x - from) / span) : 0.0;
            layout.coins.push_back({float(x), float(layout.GroundHeightAt(float(x)) + height + arc)});
        }
    }
}

void ReadFuel(const json& list, TrackLayout& layout) {
    if (list.size() > kMaxPlacedObjects)
        Fail("fuel", "a track holds at most " + std::to_string(kMaxPlacedObjects) + " fuel cans");
    for (size_t i = 0; i < list.size(); ++i) {
        Fields f(list[i], "fuel entry " + std::to_string(i + 1));
        const double x = f.Number("x");
        RequireOnGround(f, layout, x);
        const double height = f.Number("height", 1.0, -kMaxPickupHeight, kMaxPickupHeight);
        f.RejectUnknown();
        layout.fuelCans.push_back({float(x), float(layout.GroundHeightAt(float(x)) + height)});
    }
    std::sort(layout.fuelCans.begin(), layout.fuelCans.end(), [](eng::Vec2 a, eng::Vec2 b) { return a.x < b.x; });
}

void ReadDecor(const json& list, TrackLayout& layout) {
    for (size_t i = 0; i < list.size(); ++i) {
        Fields f(list[i], "decor entry " + std::to_string(i + 1));
        const std::string sprite = f.Text("sprite");
        const std::vector<double> xs = ReadPositions(f, layout, 1.0, layout.decor.size());
        const double scale = f.Number("scale", 1.0, 0.0, kMaxDecorScale, true);
        const double yOffset = f.Number("yOffset", 0.0, -kMaxPickupHeight, kMaxPickupHeight);
        const bool isBehind = f.Flag("behind", true);
        f.RejectUnknown();
        for (double x : xs)
            layout.decor.push_back({sprite, {float(x), float(layout.GroundHeightAt(float(x)) + yOffset)}, float(scale), isBehind});
    }
}

void PlaceZones(TrackLayout& layout) {
    float minY = layout.ground.front().y;
    float maxY = minY;
    for (eng::Vec2 p : layout.ground) {
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    const float left = layout.ground.front().x;
    const float right = layout.ground.back().x;
    layout.bottomY = minY - 10.0f;
    const float low = layout.bottomY - 60.0f;
    const float high = maxY + 60.0f;
    // Behind the wall, clear of its thickness, so a vehicle resting against the wall is not caught.
    layout.respawnZones.push_back({left - 40.0f, low, layout.backWallX - 1.5f, high});
    // Below the terrain fill: only a vehicle that fell through the ground gets here.
    layout.respawnZones.push_back({left - 40.0f, low, right + 40.0f, layout.bottomY - 5.0f});
    layout.destroyZones.push_back({right, low, right + 40.0f, high});
}

void ReadLayout(const json& doc, TrackLayout& layout) {
    Fields f(doc, "");
    layout.name = f.Text("name");
    layout.theme = f.Text("theme");
    // Gravity pulls down, within what a race can be driven in: -1e300 would be a race that never ends.
    layout.gravity = float(f.Number("gravity", -9.81, kMinGravity, kMaxGravity));
    const std::string weather = f.Text("weather", "none");
    if (weather == "none") layout.weather = TrackWeather::None;
    else if (weather == "snow") layout.weather = TrackWeather::Snow;
    else if (weather == "rain") layout.weather = TrackWeather::Rain;
    else Fail("", "weather must be \"none\", \"snow\" or \"rain\"");
    layout.isDark = f.Flag("dark", false);
    layout.groundFriction = float(f.Number("friction", layout.groundFriction));
    if (!(layout.groundFriction > 0.0f && layout.groundFriction <= 2.0f)) Fail("", "friction must be > 0 and at most 2");
    layout.drag = float(f.Number("drag", 0.0, 0.0, 3.0));
    layout.coinValue = int(f.Number("coinValue", 5.0, 1.0, 100.0));
    layout.fuelValue = int(f.Number("fuelValue", 150.0, 1.0, 180.0));
    if (f.Has("palette")) {
        Fields p(doc.at("palette"), "palette");
        layout.palette.skyTop = ParseColor(p, "skyTop", layout.palette.skyTop);
        layout.palette.skyBottom = ParseColor(p, "skyBottom", layout.palette.skyBottom);
        layout.palette.surface = ParseColor(p, "surface", layout.palette.surface);
        layout.palette.ground = ParseColor(p, "ground", layout.palette.ground);
        p.RejectUnknown();
    }
    if (!f.Has("ground")) Fail("", "'ground' is missing");
    ReadGround(doc.at("ground"), layout);

    layout.backWallX = layout.ground.front().x + 10.0f;
    layout.startX = float(f.Number("startX", 0.0));
    // Five opponents line up one metre apart behind the start, in front of the wall.
    if (layout.startX < layout.backWallX + 8.0f || layout.startX > layout.GroundEndX())
        Fail("", "startX must lie on the ground at least 8 m in front of the back wall (x = " + Num(layout.backWallX) + ")");
    layout.respawn = {layout.startX, layout.GroundHeightAt(layout.startX) + kTrackSpawnHeight};

    ReadCoins(f.Array("coins"), layout);
    ReadFuel(f.Array("fuel"), layout);
    ReadDecor(f.Array("decor"), layout);
    f.RejectUnknown();
    PlaceZones(layout);
}

// Index of the ground piece [i, i + 1] under x, clamped to the line.
size_t PieceAt(const std::vector<eng::Vec2>& ground, float x) {
    const auto it = std::upper_bound(ground.begin(), ground.end(), x, [](float v, eng::Vec2 p) { return v < p.x; });
    const size_t right = size_t(it - ground.begin());
    return std::clamp<size_t>(right == 0 ? 0 : right - 1, 0, ground.size() - 2);
}

float PieceSlopeDeg(eng::Vec2 a, eng::Vec2 b) { return std::atan2(b.y - a.y, b.x - a.x) * eng::kRadToDeg; }

}  // namespace

float TrackLayout::GroundHeightAt(float x) const {
    if (ground.empty()) return 0.0f;
    if (ground.size() == 1 || x <= ground.front().x) return ground.front().y;
    if (x >= ground.back().x) return ground.back().y;
    const size_t i = PieceAt(ground, x);
    const eng::Vec2 a = ground[i];
    const eng::Vec2 b = ground[i + 1];
    return eng::Lerp(a.y, b.y, (x - a.x) / (b.x - a.x));
}

float TrackLayout::SlopeDegAt(float x) const {
    if (ground.size() < 2) return 0.0f;
    const size_t i = PieceAt(ground, x);
    return PieceSlopeDeg(ground[i], ground[i + 1]);
}

float TrackLayout::MaxSlopeDeg() const {
    if (ground.size() < 2) return 0.0f;
    return MaxSlopeDeg(ground.front().x, ground.back().x);
}

float TrackLayout::MaxSlopeDeg(float fromX, float toX) const {
    if (ground.size() < 2) return 0.0f;
    float worst = 0.0f;
    for (size_t i = PieceAt(ground, fromX); i + 1 < ground.size() && ground[i].x < toX; ++i)
        worst = std::max(worst, std::abs(PieceSlopeDeg(ground[i], ground[i + 1])));
    return worst;
}

std::optional<TrackLayout> LoadTrackLayout(const nlohmann::json& doc, std::string_view source, std::string* error) {
    TrackLayout layout;
    try {
        ReadLayout(doc, layout);
    } catch (const ContentError& e) {
        if (error) *error = std::string(source) + ": " + e.message;
        return std::nullopt;
    }
    return layout;
}

std::optional<TrackLayout> LoadTrackLayoutFile(const std::string& filePath, std::string_view source, std::string* error) {
    // Through the one reader of content files: a FIFO or a device named as the track would wait for
    // ever, a huge or deeply nested file would take the game down.
    std::string bytes, why;
    if (!eng::Platform::ReadInputFile(filePath, bytes, &why)) {
        if (error) *error = std::string(source) + ": cannot read " + why;
        return std::nullopt;
    }
    // Comments allowed, as for every content file the game reads.
    const eng::Json::Parsed doc = eng::Json::Parse(bytes, eng::Json::kContent);
    if (!doc.why.empty()) {
        if (error) *error = std::string(source) + ": " + doc.why;
        return std::nullopt;
    }
    return LoadTrackLayout(doc.value, source, error);
}

std::string TrackSpritePath(const TrackLayout& layout, std::string_view name) {
    return "Sprites/Tracks/" + layout.theme + "/" + std::string(name);
}

std::vector<std::string> MissingDecorSprites(const TrackLayout& layout) {
    std::vector<std::string> missing;
    for (const TrackDecor& prop : layout.decor)
        if (std::find(missing.begin(), missing.end(), prop.sprite) == missing.end() &&
            !eng::Resources::Resolve(TrackSpritePath(layout, prop.sprite), {".svg", ".png"}))
            missing.push_back(prop.sprite);
    return missing;
}

std::string TrackResourcePath(int mapIdx) { return "Tracks/Map_" + std::to_string(mapIdx + 1); }
