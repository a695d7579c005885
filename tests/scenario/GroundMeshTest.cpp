// The ground's picture against its collision line, on every real track: what the player sees as
// the road must be where the wheels roll, with no gap between the mesh chunks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/resources/Resources.h"
#include "scenes/TrackGround.h"
#include "scenes/TrackLayout.h"
#include "state/Catalogue.h"

namespace {

// The parameter is the track's index in the catalogue; there is no state to share, as each test
// loads its own layout.
class GroundMesh : public ::testing::TestWithParam<int> {};

TEST_P(GroundMesh, ChunksCoverTheGroundLineWithTheirTopOnIt) {
    const std::string source = TrackResourcePath(GetParam()) + ".json";
    std::string error;
    const auto layout =
        LoadTrackLayoutFile((std::filesystem::path(CREST_RESOURCES) / source).string(), source, &error);
    ASSERT_TRUE(layout) << error;
    const std::vector<GroundChunk> chunks = BuildGroundMesh(*layout, GroundStyle{});
    ASSERT_FALSE(chunks.empty());
    EXPECT_LE(chunks.front().minX, layout->ground.front().x);
    EXPECT_GE(chunks.back().maxX, layout->ground.back().x);

    float highestTop = -1e9f;
    for (std::size_t c = 0; c < chunks.size(); ++c) {
        SCOPED_TRACE("chunk " + std::to_string(c));
        const GroundChunk& chunk = chunks[c];
        if (c > 0) {
            EXPECT_LE(chunk.minX, chunks[c - 1].maxX) << "neighbouring chunks overlap, so no seam";
        }
        ASSERT_EQ(chunk.indices.size() % 3, 0u);
        for (int i : chunk.indices) ASSERT_LT(static_cast<std::size_t>(i), chunk.vertices.size());
        for (const eng::MeshVertex& v : chunk.vertices) {
            // Nothing is drawn above the road surface or below the terrain's floor.
            const float surface = layout->GroundHeightAt(v.position.x);
            EXPECT_LE(v.position.y, surface + 0.02f) << "x = " << v.position.x;
            EXPECT_GE(v.position.y, layout->bottomY - 1e-3f);
            highestTop = std::max(highestTop, v.position.y);
        }
    }
    const float peak = std::max_element(layout->ground.begin(), layout->ground.end(), [](auto a, auto b) {
                           return a.y < b.y;
                       })->y;
    EXPECT_NEAR(highestTop, peak, 0.02f) << "the mesh's top edge is the ground line itself";

    // The top edge (the lip band's upper vertices, the last band of each chunk) drops only the
    // points that lie on it to well under a pixel (a quarter at 131 pixels a metre, a screen
    // 1440 pixels tall): at every point of the line it is the line.
    std::vector<eng::Vec2> edge;
    for (const GroundChunk& chunk : chunks) {
        const std::size_t points = chunk.vertices.size() / 12;  // six bands, two vertices a point
        for (std::size_t i = chunk.vertices.size() - 2 * points; i < chunk.vertices.size(); i += 2)
            edge.push_back(chunk.vertices[i].position);
    }
    ASSERT_EQ(edge.front().x, layout->ground.front().x);
    std::size_t at = 0;
    for (const eng::Vec2 p : layout->ground) {
        while (at + 2 < edge.size() && edge[at + 1].x < p.x) ++at;
        const eng::Vec2 a = edge[at], b = edge[at + 1];
        const float t = b.x > a.x ? std::clamp((p.x - a.x) / (b.x - a.x), 0.0f, 1.0f) : 0.0f;
        ASSERT_NEAR(a.y + (b.y - a.y) * t, p.y, 0.002f) << "x = " << p.x;
    }
    EXPECT_LT(edge.size(), layout->ground.size()) << "straight stretches are drawn as long edges";
}

// Range leaves out its end value, so the indices run from 0 to kPlayableMaps - 1.
INSTANTIATE_TEST_SUITE_P(Tracks, GroundMesh, ::testing::Range(0, Catalogue::kPlayableMaps),
                         [](const ::testing::TestParamInfo<int>& track) {
                             // Becomes part of the test's name, so each map name must be unique
                             // and made of letters, digits or underscores.
                             return std::string(Catalogue::MapName(track.param));
                         });

}  // namespace
