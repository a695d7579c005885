#include "scenes/TrackBackdrop.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/render/Painter.h"

namespace {

using eng::Color;
using eng::Rect;
using eng::Vec2;

// Tiles overlap by this much so the software rasteriser never leaves a hairline between them.
constexpr float kTileOverlap = 0.02f;

}  // namespace

void BackdropSky::Draw(eng::Painter& painter) {
    const eng::Camera* camera = eng::Camera::Main();
    if (!sprite || !camera || sprite->heightPx <= 0) return;
    const Rect view = camera->VisibleWorldRect();
    const float aspect = static_cast<float>(sprite->widthPx) / static_cast<float>(sprite->heightPx);
    float w = view.w, h = view.w / aspect;
    if (h < view.h) {
        h = view.h;
        w = h * aspect;
    }
    const Vec2 c = view.Center();
    painter.DrawSprite(*sprite, painter.WorldToScreen(), {c.x - w * 0.5f, c.y - h * 0.5f, w, h}, tint);
}

float ParallaxStrip::WidthUnits() const {
    if (!sprite || sprite->heightPx <= 0) return 0.0f;
    return heightUnits * static_cast<float>(sprite->widthPx) / static_cast<float>(sprite->heightPx);
}

void ParallaxStrip::Draw(eng::Painter& painter) {
    const eng::Camera* camera = eng::Camera::Main();
    const float w = WidthUnits();
    if (!camera || w <= 0.0f) return;
    const Rect view = camera->VisibleWorldRect();
    const float cameraX = view.Center().x;
    const float sink = std::clamp((view.Center().y - referenceY) * sinkPerUnit, 0.0f, maxSink);
    const float bottom = view.y + bottomOffset - sink;
    const float origin = OriginX(cameraX);
    float x = origin + std::floor((view.x - origin) / w) * w;
    for (; x < view.XMax(); x += w)
        painter.DrawSprite(*sprite, painter.WorldToScreen(), {x, bottom, w + kTileOverlap, heightUnits}, tint);
}

void DarknessOverlay::Draw(eng::Painter& painter) {
    const eng::Camera* camera = eng::Camera::Main();
    if (!camera || darkness <= 0.0f) return;
    // The player's vehicle appears in the first frame; look again now and then until it is there.
    if (!m_Followed && eng::Time::FrameCount() - m_LastSearchFrame >= 30) {
        m_LastSearchFrame = eng::Time::FrameCount();
        m_Followed = eng::FindWithTag("Player");
    }
    const Rect view = camera->VisibleWorldRect();
    const Vec2 center = m_Followed ? m_Followed->Position().XY() + Vec2{0.8f, 0.4f} : view.Center();
    const float far = std::max(view.w, view.h) * 2.0f + outerRadius;

    constexpr int kSegments = 48;
    const Color clear = shade.WithAlpha(0.0f);
    const Color dark = shade.WithAlpha(darkness);
    std::vector<eng::ColoredVertex> vertices;
    std::vector<int> indices;
    vertices.reserve(kSegments * 3);
    indices.reserve(kSegments * 12);
    for (int i = 0; i < kSegments; ++i) {
        const float a = static_cast<float>(i) / kSegments * 2.0f * 3.14159265f;
        const Vec2 dir{std::cos(a), std::sin(a)};
        vertices.push_back({center + dir * innerRadius, clear});
        vertices.push_back({center + dir * outerRadius, dark});
        vertices.push_back({center + dir * far, dark});
    }
    for (int i = 0; i < kSegments; ++i) {
        const int a = i * 3, b = ((i + 1) % kSegments) * 3;
        indices.insert(indices.end(), {a, b, b + 1, a, b + 1, a + 1});
        indices.insert(indices.end(), {a + 1, b + 1, b + 2, a + 1, b + 2, a + 2});
    }
    painter.DrawTriangles(painter.WorldToScreen(), vertices, indices);
}

float RainStreaks::Next01() {
    m_Seed ^= m_Seed << 13;
    m_Seed ^= m_Seed >> 17;
    m_Seed ^= m_Seed << 5;
    return static_cast<float>(m_Seed & 0xffffff) / static_cast<float>(0xffffff);
}

void RainStreaks::OnCreate() {
    m_Drops.resize(std::max(dropCount, 0));
    for (Vec2& d : m_Drops) d = {Next01() * boxSize.x, Next01() * boxSize.y};
}

void RainStreaks::OnUpdate() {
    const float dt = eng::Time::DeltaTime();
    if (dt <= 0.0f) return;
    const float drift = std::tan(slantDeg * eng::kDegToRad) * fallSpeed * dt;
    for (Vec2& d : m_Drops) {
        d.y += fallSpeed * dt * (0.85f + 0.3f * ((&d - m_Drops.data()) % 7) / 6.0f);
        d.x += drift;
        if (d.y > boxSize.y) {
            d.y -= boxSize.y;
            d.x = Next01() * boxSize.x;
        }
        if (d.x > boxSize.x) d.x -= boxSize.x;
    }
}

void RainStreaks::Draw(eng::Painter& painter) {
    if (m_Drops.empty()) return;
    const Vec2 origin = gameObject().Position().XY() + Vec2{-boxSize.x * 0.5f, 0.0f};
    const Vec2 along = eng::Rotate({0.0f, -length}, slantDeg);
    const Vec2 side = eng::Rotate({width * 0.5f, 0.0f}, slantDeg);
    const Color tail = color.WithAlpha(0.0f);
    std::vector<eng::ColoredVertex> vertices;
    std::vector<int> indices;
    vertices.reserve(m_Drops.size() * 4);
    indices.reserve(m_Drops.size() * 6);
    for (const Vec2& d : m_Drops) {
        const Vec2 head = origin + Vec2{d.x, -d.y};
        const Vec2 top = head - along;
        const int base = static_cast<int>(vertices.size());
        vertices.push_back({top - side, tail});
        vertices.push_back({top + side, tail});
        vertices.push_back({head + side, color});
        vertices.push_back({head - side, color});
        indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    painter.DrawTriangles(painter.WorldToScreen(), vertices, indices);
}
