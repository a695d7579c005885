#pragma once
// The ground of a track scene: one Box2D chain along the layout's ground line (tagged
// "Collidable", the tag the wheel and roof sensors look for) and its picture, a triangle mesh in
// the theme's colours: a bright lip, the top band, a strata stripe, and the fill fading to the
// deep colour at the bottom of the terrain.
//
// The mesh is cut into chunks a few tens of metres long, each a MeshRenderer of its own, and a
// GroundCuller enables only the chunks the main camera sees: a 1000 m track is about 20k
// triangles, of which a frame needs a few hundred.

#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/render/MeshRenderer.h"
#include "scenes/TrackLayout.h"

// The theme's ground colours, from Sprites/Tracks/<theme>/palette.json.
struct GroundStyle {
    eng::Color lip = eng::Color::Hex(0x97dc66);   // the thin line along the very top
    eng::Color top = eng::Color::Hex(0x62b446);   // the band under it
    eng::Color fill = eng::Color::Hex(0x8b6a4b);  // the body of the ground
    eng::Color deep = eng::Color::Hex(0x5d4634);  // far below the surface
};

// Falls back to the defaults above (logging once) when the file is missing or damaged; the
// track's own palette gives the band and fill colours then.
GroundStyle LoadGroundStyle(std::string_view theme, const TrackPalette& fallback);

// Band depths below the surface, metres.
inline constexpr float kGroundLipDepth = 0.12f;
inline constexpr float kGroundTopDepth = 0.55f;
inline constexpr float kGroundStrataDepth = 2.2f;
inline constexpr float kGroundStrataWidth = 0.35f;
inline constexpr float kGroundFadeDepth = 7.0f;
// Ground chunks cover about this many metres each: a little over a screen's width, so only the
// two or three in view are transformed and drawn.
inline constexpr float kGroundChunkLength = 25.0f;

struct GroundChunk {
    float minX = 0.0f;
    float maxX = 0.0f;
    std::vector<eng::MeshVertex> vertices;
    std::vector<int> indices;
};

// The mesh of the whole ground line, chunk by chunk, left to right; neighbouring chunks share
// their boundary point so no seam shows. Pure: no engine objects.
std::vector<GroundChunk> BuildGroundMesh(const TrackLayout& layout, const GroundStyle& style);

// Enables the chunk renderers under its object that overlap the main camera's view (with a
// margin); the rest are skipped by the renderer.
class GroundCuller : public eng::Component {
public:
    struct Entry {
        eng::Ref<eng::MeshRenderer> renderer;
        float minX = 0.0f;
        float maxX = 0.0f;
    };
    std::vector<Entry> chunks;

protected:
    void OnLateUpdate() override;
};

// The ground line with the points dropped that lie within toleranceUnits of the straight line
// through their neighbours (Douglas-Peucker): flats and steady grades become a few long edges,
// curves keep their points. The wheels then touch one or two edges instead of a handful, which
// is most of the physics step's cost.
std::vector<eng::Vec2> SimplifyGroundLine(const std::vector<eng::Vec2>& line, float toleranceUnits);
inline constexpr float kGroundCollisionTolerance = 0.01f;
// The drawn line drops only points this close to it (a fifteenth of a pixel on a 720-row screen):
// the flats and steady grades, sampled every half metre, become a few long triangles a band.
inline constexpr float kGroundDrawTolerance = 0.001f;

// Creates the ground object ("Ground": the chain collider and the chunk meshes) in the active
// scene and returns it.
eng::GameObject& CreateTrackGround(const TrackLayout& layout, const GroundStyle& style);
