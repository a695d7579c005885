/*
 * Turns a track layout into the ground object: a collision chain, a coloured mesh cut into chunks,
 * and a wall behind the start. CreateTrackGround simplifies the same line twice, loosely for
 * physics and tightly for drawing, so the two outlines stay about a centimetre apart at most.
 * BuildGroundMesh stacks colour bands under the drawn line; each chunk becomes a child with its
 * own renderer, and its x range goes to the GroundCuller, which switches the renderers from then
 * on. The style must be settled beforehand, since its colours are baked into the vertices.
 */
#include "scenes/TrackGround.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/ChainCollider2D.h"
#include "engine/render/Camera.h"
#include "engine/resources/Resources.h"

namespace {

using eng::Color;
using eng::MeshVertex;
using eng::Vec2;

std::optional<Color> ParseHex(const nlohmann::json& doc, const char* key) {
    if (!doc.contains(key) || !doc.at(key).is_string()) return std::nullopt;
    const std::string text = doc.at(key).get<std::string>();
    if (text.size() != 7 || text[0] != '#') return std::nullopt;
    char* end = nullptr;
    const unsigned long rgb = std::strtoul(text.c_str() + 1, &end, 16);
    // strtoul stops at the first character that is not a hex digit, so "#62g446" ends early and is
    // refused.
    if (*end != '\0') return std::nullopt;
    return Color::Hex(static_cast<unsigned>(rgb));
}

Color Mix(Color a, Color b, float t) {
    return {eng::Lerp(a.r, b.r, t), eng::Lerp(a.g, b.g, t), eng::Lerp(a.b, b.b, t), eng::Lerp(a.a, b.a, t)};
}

// Unit normals of the ground line, pointing out of the ground: the mean of the two pieces that
// meet at each point, so the bands bend smoothly.
std::vector<Vec2> PointNormals(const std::vector<Vec2>& line) {
    std::vector<Vec2> normals(line.size(), Vec2{0.0f, 1.0f});
    auto pieceNormal = [&](std::size_t i) {
        const Vec2 d = line[i + 1] - line[i];
        const float len = d.Length();
        // The direction turned a quarter to the left: a step of (3, 4) gives (-0.8, 0.6), which
        // points up as long as the line runs left to right. Two equal points have no direction and
        // count as level.
        return len > 0.0f ? Vec2{-d.y / len, d.x / len} : Vec2{0.0f, 1.0f};
    };
    for (std::size_t i = 0; i < line.size(); ++i) {
        Vec2 n{0.0f, 0.0f};
        if (i > 0) n = n + pieceNormal(i - 1);
        if (i + 1 < line.size()) n = n + pieceNormal(i);
        const float len = n.Length();
        normals[i] = len > 0.0f ? n * (1.0f / len) : Vec2{0.0f, 1.0f};
    }
    return normals;
}

// One horizontal band of the mesh: for every point its upper and lower edge with their colours.
struct BandEdge {
    Vec2 upper;
    Vec2 lower;
};

void AppendBand(GroundChunk& chunk, const std::vector<BandEdge>& edges, std::size_t from, std::size_t to,
                Color upperColor, Color lowerColor) {
    // Indices count within the chunk, so they start after the bands already in it.
    const int base = static_cast<int>(chunk.vertices.size());
    for (std::size_t i = from; i <= to; ++i) {
        chunk.vertices.push_back({edges[i].upper, upperColor});
        chunk.vertices.push_back({edges[i].lower, lowerColor});
    }
    for (std::size_t k = 0; k + from < to; ++k) {
        // Here a and a + 1 are the upper and lower vertex of one point, a + 2 and a + 3 those of
        // the next. Three points give 6 vertices and 4 triangles.
        const int a = base + static_cast<int>(2 * k);
        chunk.indices.insert(chunk.indices.end(), {a, a + 2, a + 3, a, a + 3, a + 1});
    }
}

}  // namespace

// Works through spans on an explicit stack instead of recursing. The result is a subset of the
// input points in their old order, with both ends kept.
std::vector<Vec2> SimplifyGroundLine(const std::vector<Vec2>& line, float toleranceUnits) {
    if (line.size() < 3) return line;
    std::vector<bool> keep(line.size(), false);
    keep.front() = keep.back() = true;
    std::vector<std::pair<std::size_t, std::size_t>> spans{{0, line.size() - 1}};
    while (!spans.empty()) {
        const auto [a, b] = spans.back();
        spans.pop_back();
        const Vec2 d = line[b] - line[a];
        const float len = d.Length();
        float worst = 0.0f;
        std::size_t at = a;
        for (std::size_t i = a + 1; i < b; ++i) {
            const Vec2 r = line[i] - line[a];
            // The distance from the straight line through the span's ends: for (0, 0), (1, 0.005),
            // (2, 0) the middle point is 0.005 off, so it is dropped at the collision tolerance of
            // 0.01 but kept at the drawing tolerance of 0.001. If the ends coincide there is no
            // line, and the distance to that point counts.
            const float off = len > 0.0f ? std::abs(d.x * r.y - d.y * r.x) / len : r.Length();
            if (off > worst) {
                worst = off;
                at = i;
            }
        }
        // With a tolerance of zero or more, the split point lies strictly between a and b, so both
        // halves are shorter and the loop ends.
        if (worst > toleranceUnits) {
            keep[at] = true;
            spans.push_back({a, at});
            spans.push_back({at, b});
        }
    }
    std::vector<Vec2> out;
    for (std::size_t i = 0; i < line.size(); ++i)
        if (keep[i]) out.push_back(line[i]);
    return out;
}

GroundStyle LoadGroundStyle(std::string_view theme, const TrackPalette& fallback) {
    GroundStyle style;
    style.top = fallback.surface;
    style.fill = fallback.ground;
    style.lip = fallback.surface.Scaled(1.25f);
    style.deep = fallback.ground.Scaled(0.65f);
    const std::string path = "Sprites/Tracks/" + std::string(theme) + "/palette";
    const std::optional<nlohmann::json> doc = eng::Resources::LoadJson(path);
    if (!doc || !doc->is_object()) return style;  // LoadJson has said why
    const auto lip = ParseHex(*doc, "grassLine");
    const auto top = ParseHex(*doc, "groundTop");
    const auto fill = ParseHex(*doc, "groundFill");
    const auto deep = ParseHex(*doc, "groundDeep");
    // All four or none: one bad entry discards the file's other colours too, so they are not mixed
    // with the fallback.
    if (!lip || !top || !fill || !deep) {
        eng::Log::Error(path + ".json: grassLine, groundTop, groundFill and groundDeep must be \"#rrggbb\"");
        return style;
    }
    return {*lip, *top, *fill, *deep};
}

std::vector<GroundChunk> BuildGroundMesh(const TrackLayout& layout, const GroundStyle& style) {
    std::vector<GroundChunk> chunks;
    const std::vector<Vec2> line = SimplifyGroundLine(layout.ground, kGroundDrawTolerance);
    if (line.size() < 2) return chunks;
    const std::vector<Vec2> normals = PointNormals(line);

    const std::size_t n = line.size();
    std::vector<BandEdge> lip(n), top(n), fillUpper(n), strata(n), fade(n), deep(n);
    for (std::size_t i = 0; i < n; ++i) {
        const Vec2 p = line[i];
        // The lip and the top band follow the normal, which keeps their thickness on slopes.
        const Vec2 lipLow = p - normals[i] * kGroundLipDepth;
        const Vec2 topLow = p - normals[i] * kGroundTopDepth;
        // Below the bands the fill hangs straight down, so steep pieces never fold over.
        const float strataY = p.y - kGroundStrataDepth;
        const float fadeY = std::max(p.y - kGroundFadeDepth, layout.bottomY);
        lip[i] = {p, lipLow};
        top[i] = {lipLow, topLow};
        // Each band starts on the lower edge of the one above, so no gaps open. On level ground at
        // y = 10 the edges fall at 9.88, 9.45, 7.8, 7.45 and 3, then bottomY if that lies below 3.
        fillUpper[i] = {topLow, {topLow.x, std::min(topLow.y, strataY)}};
        strata[i] = {fillUpper[i].lower, {topLow.x, std::min(topLow.y, strataY) - kGroundStrataWidth}};
        fade[i] = {strata[i].lower, {topLow.x, std::min(strata[i].lower.y, fadeY)}};
        deep[i] = {fade[i].lower, {topLow.x, layout.bottomY}};
    }

    const Color topLower = Mix(style.top, style.fill, 0.25f);
    const Color strataColor = Mix(style.fill, style.deep, 0.45f);
    const Color fillLower = Mix(style.fill, style.deep, 0.12f);
    std::size_t from = 0;
    while (from + 1 < n) {
        // Takes points until the chunk spans kGroundChunkLength. A single edge is not split, so
        // points at 0, 10 and 40 make one chunk 40 metres long, and the last chunk may be short.
        std::size_t to = from + 1;
        while (to + 1 < n && line[to].x - line[from].x < kGroundChunkLength) ++to;
        GroundChunk chunk;
        // On a slope the normals lean sideways and can push a band's lower edge past the end
        // points, by at most this depth.
        chunk.minX = line[from].x - kGroundTopDepth;
        chunk.maxX = line[to].x + kGroundTopDepth;
        // Added from the bottom up, so where bands overlap at a sharp bend the upper one is drawn
        // over the lower.
        AppendBand(chunk, deep, from, to, style.deep, style.deep);
        AppendBand(chunk, fade, from, to, fillLower, style.deep);
        AppendBand(chunk, strata, from, to, strataColor, strataColor);
        AppendBand(chunk, fillUpper, from, to, style.fill, fillLower);
        AppendBand(chunk, top, from, to, style.top, topLower);
        AppendBand(chunk, lip, from, to, style.lip, style.lip.Scaled(0.92f));
        chunks.push_back(std::move(chunk));
        from = to;
    }
    return chunks;
}

// Compares x ranges only: with a view starting at 100, a chunk ending at 98 stays enabled and one
// ending at 97 does not. Without a camera the renderers keep their last state.
void GroundCuller::OnLateUpdate() {
    const eng::Camera* camera = eng::Camera::Main();
    if (!camera) return;
    const eng::Rect view = camera->VisibleWorldRect();
    const float margin = 2.0f;
    for (Entry& e : chunks)
        if (eng::MeshRenderer* r = e.renderer.Get())
            r->Enabled(e.maxX >= view.x - margin && e.minX <= view.XMax() + margin);
}

eng::GameObject& CreateTrackGround(const TrackLayout& layout, const GroundStyle& style) {
    eng::GameObject& ground = eng::CreateObject("Ground");
    ground.Tag("Collidable");
    auto& chain = ground.AddComponent<eng::ChainCollider2D>(SimplifyGroundLine(layout.ground, kGroundCollisionTolerance));
    chain.Group(eng::CollisionGroup::Ground);
    // Box2D grips a contact by sqrt(tyre * ground), and the tyres are tuned against a ground of
    // 1.0. Squared here, a track's `friction` scales every tyre's grip by itself: 0.35 on ice
    // leaves a tyre 35 % of the grip it has on a road of 1.0.
    chain.Friction(layout.groundFriction * layout.groundFriction);

    auto& culler = ground.AddComponent<GroundCuller>();
    int index = 0;
    for (GroundChunk& chunk : BuildGroundMesh(layout, style)) {
        eng::GameObject& piece = eng::CreateObject("Ground Mesh " + std::to_string(index++), &ground);
        auto& mesh = piece.AddComponent<eng::MeshRenderer>();
        mesh.sortingLayer = "Track";
        mesh.vertices = std::move(chunk.vertices);
        mesh.indices = std::move(chunk.indices);
        culler.chunks.push_back({&mesh, chunk.minX, chunk.maxX});
    }

    // The back wall: ground standing up behind the start, so nothing leaves by the left end.
    const float wallBaseY = layout.GroundHeightAt(layout.backWallX);
    const float wallHeight = 30.0f, wallWidth = 2.0f;
    eng::GameObject& wall = eng::CreateObject("Back Wall", &ground);
    wall.Tag("Collidable");
    // Puts the wall's right face exactly at backWallX and its foot 2 units into the ground: with
    // the ground at 5 the centre is at 18, and the wall reaches from 3 to 33.
    wall.Position({layout.backWallX - wallWidth * 0.5f, wallBaseY + wallHeight * 0.5f - 2.0f, 0.0f});
    auto& box = wall.AddComponent<eng::BoxCollider2D>(Vec2{wallWidth, wallHeight});
    box.Group(eng::CollisionGroup::Ground);
    // This renderer is not entered in the culler, which therefore leaves it alone.
    auto& wallMesh = wall.AddComponent<eng::MeshRenderer>();
    wallMesh.sortingLayer = "Track";
    const float hw = wallWidth * 0.5f, hh = wallHeight * 0.5f;
    wallMesh.AddQuad({{-hw, -hh}, style.deep}, {{hw, -hh}, style.deep}, {{hw, hh}, style.fill}, {{-hw, hh}, style.fill});
    // Added second so that it lies over the first quad: a strip 0.24 deep along the wall's top.
    wallMesh.AddQuad({{-hw, hh - kGroundLipDepth * 2}, style.lip}, {{hw, hh - kGroundLipDepth * 2}, style.lip},
                     {{hw, hh}, style.lip}, {{-hw, hh}, style.lip});
    return ground;
}
