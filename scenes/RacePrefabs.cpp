#include "scenes/RacePrefabs.h"

#include <algorithm>
#include <array>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Prefab.h"
#include "engine/core/Time.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiFactory.h"
#include "race/CoinController.h"
#include "race/FuelController.h"
#include "race/PlayerRank.h"

namespace {

using eng::Color;
using eng::Vec2;

eng::SpriteRenderer& AddSprite(eng::GameObject& o, const char* path, Vec2 size, Vec2 pivot, int order) {
    auto& sprite = o.AddComponent<eng::SpriteRenderer>(eng::Sprites::Load(path));
    sprite.size = size;
    sprite.pivot = pivot;
    // In front of the ground, behind the racers.
    sprite.sortingLayer = "Track";
    sprite.orderInLayer = order;
    return sprite;
}

// The crane stands left of the vehicle it rescues (it is created 1 unit left of it) with its hook
// over the vehicle.
void BuildCrane(eng::GameObject& root) { AddSprite(root, "Sprites/Objects/Crane", {4.2f, 4.2f}, {0.56f, 0.13f}, 30); }

// The tanker is created 6 units left of and 1.2 below the camera, which leads the vehicle by 5,
// and sits 1 above it: drawn from its cab end, it stands behind the vehicle with its wheels about
// where the vehicle's are.
void BuildFuelTank(eng::GameObject& root) {
    // With the pivot at 0.88 of a 4.6 width, about 4.05 units of the picture lie left of the
    // object and 0.55 right of it. As the object stands 1 unit behind the vehicle, the cab ends
    // about 0.45 short of the vehicle's position.
    AddSprite(root, "Sprites/Objects/FuelTank", {4.6f, 2.875f}, {0.88f, 0.24f}, 30);
}

// Pickups: a trigger (the player's body collider enters it), the pickup's component, the picture.
void BuildCoin(eng::GameObject& root) {
    auto& trigger = root.AddComponent<eng::CircleCollider2D>(0.45f);
    trigger.IsTrigger(true);
    trigger.Group(eng::CollisionGroup::Trigger);
    root.AddComponent<CoinController>();
    AddSprite(root, "Sprites/Objects/Coin", {kCoinSize, kCoinSize}, {0.5f, 0.5f}, 10);
}

void BuildFuelCan(eng::GameObject& root) {
    auto& trigger = root.AddComponent<eng::BoxCollider2D>(Vec2{0.9f, 1.0f});
    trigger.IsTrigger(true);
    trigger.Group(eng::CollisionGroup::Trigger);
    root.AddComponent<FuelController>();
    AddSprite(root, "Sprites/Objects/FuelCan", {kFuelCanSize, kFuelCanSize}, {0.5f, 0.5f}, 11);
}


// Makes one text column of a rank row. The label starts empty, and the caller keeps its address in
// PlayerRank.
eng::Label& RowLabel(eng::GameObject& row, const char* name, float left, float width, eng::HAlign align, float size) {
    eng::Label& label = eng::CreateLabel(row, name, "", size, Color::Hex(0x2b2233));
    label.bold = true;
    label.alignment = align;
    // Racer colours are pure primaries; a light rim keeps the darker ones readable.
    label.outlineWidth = 1.5f;
    label.outlineColor = Color::Hex(0xffffff, 0.85f);
    // Anchor and pivot are both the middle of the left edge, so left is the plain distance from
    // the row's edge to the column's edge.
    eng::RectTransform::Of(label.gameObject()).Place({0.0f, 0.5f}, {left, 0.0f}, {width, kRankRowHeight}, {0.0f, 0.5f});
    return label;
}

void BuildRankRow(eng::GameObject& root) {
    auto& rect = root.AddComponent<eng::RectTransform>();
    // Both anchors sit on the parent's top left corner, so sizeDelta is the row's actual size and
    // does not stretch with the parent.
    rect.anchorMin = rect.anchorMax = {0.0f, 1.0f};
    rect.pivot = {0.0f, 1.0f};
    rect.sizeDelta = {kRankRowWidth, kRankRowHeight};
    eng::Image& back = eng::CreatePanel(root, "Background", Color::Hex(0xf6f2ff, 0.92f), 14.0f);
    back.raycastTarget = false;
    eng::RectTransform::Of(back.gameObject()).Stretch(0.0f, 3.0f, 0.0f, 3.0f);
    eng::Image& place = eng::CreatePanel(root, "Place", Color::Hex(0xffc93c), 12.0f);
    place.raycastTarget = false;
    eng::RectTransform::Of(place.gameObject()).Place({0.0f, 0.5f}, {6.0f, 0.0f}, {34.0f, 28.0f}, {0.0f, 0.5f});

    auto& row = root.AddComponent<PlayerRank>();
    // The columns span 6-40, 48-172, 176-274 and 282-380, so widening one means moving those after
    // it. The rank text shares its 6-40 span with the "Place" panel.
    row.textRank = &RowLabel(root, "Text Rank", 6.0f, 34.0f, eng::HAlign::Center, 22.0f);
    // Columns wide enough for three-digit times ("130:30") and "1000 m" with a gap between.
    row.textName = &RowLabel(root, "Text Name", 48.0f, 124.0f, eng::HAlign::Left, 22.0f);
    row.textTime = &RowLabel(root, "Text Time", 176.0f, 98.0f, eng::HAlign::Center, 22.0f);
    row.textDistance = &RowLabel(root, "Text Distance", 282.0f, 98.0f, eng::HAlign::Right, 22.0f);
    eng::Image& flag = eng::CreateImage(root, "Image Finish", eng::Sprites::Load("Sprites/Objects/FinishFlag"));
    flag.raycastTarget = false;
    flag.preserveAspect = true;
    eng::RectTransform::Of(flag.gameObject()).Place({1.0f, 0.5f}, {-4.0f, 0.0f}, {22.0f, 30.0f}, {1.0f, 0.5f});
    // The flag starts hidden; PlayerRank gets the object itself, so it can be switched on without
    // a search by name.
    flag.gameObject().SetActive(false);
    row.imageFinish = &flag.gameObject();
}

// The rockets are children made with the template, so they go live with it: a trail that
// follows the rising shell and the burst it becomes.
void BuildFireworks(eng::GameObject& root) {
    const eng::SpriteRef star = eng::Sprites::Load("Sprites/Objects/Firework");
    for (int i = 0; i < FireworksShow::kRockets; ++i) {
        // Trail and burst are created alternately, giving children 0 and 1 to the first rocket, 2
        // and 3 to the second. OnCreate pairs them by that order, so another child placed among
        // them would break the pairing.
        eng::GameObject& trailObject = eng::CreateObject("Rocket " + std::to_string(i), &root);
        auto& trail = trailObject.AddComponent<eng::ParticleSystem>();
        trail.sortingLayer = "Foreground";
        trail.settings.playOnCreate = false;
        trail.settings.emissionRatePerSec = 70.0f;
        trail.settings.lifetimeMinSec = 0.25f;
        trail.settings.lifetimeMaxSec = 0.45f;
        trail.settings.speedMin = 0.2f;
        trail.settings.speedMax = 0.8f;
        trail.settings.directionDeg = -90.0f;
        trail.settings.spreadDeg = 50.0f;
        trail.settings.startSize = 0.16f;
        trail.settings.endSize = 0.04f;
        trail.settings.startColor = Color::Hex(0xfff1b8);
        trail.settings.endColor = Color::Hex(0xff8a3c, 0.0f);

        eng::GameObject& burstObject = eng::CreateObject("Burst " + std::to_string(i), &root);
        auto& burst = burstObject.AddComponent<eng::ParticleSystem>();
        burst.sortingLayer = "Foreground";
        burst.settings.playOnCreate = false;
        // No steady emission: the particles come from the Burst(110) call in OnUpdate, which fits
        // under the cap of 160.
        burst.settings.emissionRatePerSec = 0.0f;
        burst.settings.maxParticles = 160;
        burst.settings.lifetimeMinSec = 0.9f;
        // OnUpdate also reads this value as the rocket's rest time, so a longer lifetime delays
        // its reuse.
        burst.settings.lifetimeMaxSec = 1.4f;
        burst.settings.speedMin = 2.5f;
        burst.settings.speedMax = 5.0f;
        burst.settings.spreadDeg = 360.0f;
        burst.settings.gravity = {0.0f, -3.5f};
        burst.settings.drag = 1.2f;
        burst.settings.startSize = 0.42f;
        burst.settings.endSize = 0.12f;
        burst.settings.shape = star ? eng::ParticleSettings::Shape::Sprite : eng::ParticleSettings::Shape::Circle;
        burst.settings.sprite = star;
        burst.settings.startRotationMaxDeg = 90.0f;
    }
    // Added after the children, so they exist by the time OnCreate looks for them.
    root.AddComponent<FireworksShow>();
}

constexpr std::array<Color, 6> kBurstColors{Color::Hex(0xffd23f), Color::Hex(0xff5d8f), Color::Hex(0x5ee0ff),
                                            Color::Hex(0x9dff6a), Color::Hex(0xc18cff), Color::Hex(0xff9a3c)};

}  // namespace

void RegisterRacePrefabs() {
    eng::Prefabs::Register({std::string(kCranePrefab), BuildCrane});
    eng::Prefabs::Register({std::string(kFuelTankPrefab), BuildFuelTank});
    eng::Prefabs::Register({std::string(kFireworksPrefab), BuildFireworks});
    eng::Prefabs::Register({std::string(kRankRowPrefab), BuildRankRow});
    eng::Prefabs::Register({std::string(kCoinPrefab), BuildCoin});
    eng::Prefabs::Register({std::string(kFuelCanPrefab), BuildFuelCan});
}

// Xorshift step: the same seed gives the same show, and a seed of zero would stay zero for good.
// The low 24 bits fit a float exactly, and dividing by their maximum gives 0 to 1 with both ends
// included.
float FireworksShow::Next01() {
    m_Seed ^= m_Seed << 13;
    m_Seed ^= m_Seed >> 17;
    m_Seed ^= m_Seed << 5;
    return static_cast<float>(m_Seed & 0xffffff) / static_cast<float>(0xffffff);
}

// Returns the world x range for burst centres, left end in x and right end in y. Without a main
// camera it falls back to burstSpreadX either side of the show.
Vec2 FireworksShow::ClearSpanX() const {
    const float baseX = gameObject().Position().x;
    const eng::Camera* camera = eng::Camera::Main();
    if (!camera) return {baseX - burstSpreadX, baseX + burstSpreadX};
    float left = camera->ScreenToWorld({0.0f, 0.0f}).x;
    float right = camera->ScreenToWorld({static_cast<float>(eng::Screen::Width()), 0.0f}).x;
    // The show is placed by the race manager under the camera; bursts behind the rank panel
    // (which opens with them) or past the screen's edge would be lost.
    if (const eng::GameObject* panel = eng::FindObject("HUD/PanelRank"); panel && panel->ActiveInHierarchy())
        if (const auto* rect = panel->GetComponent<eng::RectTransform>()) {
            const eng::Rect r = rect->LocalRect();
            // Takes the smaller screen x of the left edge's two corners, so a slightly tilted
            // panel is still cleared.
            const float panelLeftPx = std::min(rect->ToScreen().Apply({r.x, r.y}).x, rect->ToScreen().Apply({r.x, r.YMax()}).x);
            right = std::min(right, camera->ScreenToWorld({panelLeftPx, 0.0f}).x);
        }
    // Pulls both ends in by the radius so the whole burst fits, not just its centre. A view from 0
    // to 20 with the panel at 12 and a radius of 3 gives 3 to 9.
    left += burstRadius;
    right -= burstRadius;
    // Too narrow for a full burst: both ends collapse to the midpoint, so the range is never
    // reversed. Ends of 3 and 1 both become 2.
    if (right < left) return {0.5f * (left + right), 0.5f * (left + right)};
    return {left, right};
}

void FireworksShow::OnCreate() {
    m_Rockets.clear();
    // Steps through whole pairs, so an odd last child is ignored, as is a pair lacking either
    // particle system. An age of -1 means idle, and a rest of 0 makes the rocket ready at once.
    for (int i = 0; i + 1 < gameObject().ChildCount(); i += 2) {
        auto* trail = gameObject().GetChild(i)->GetComponent<eng::ParticleSystem>();
        auto* burst = gameObject().GetChild(i + 1)->GetComponent<eng::ParticleSystem>();
        if (trail && burst) m_Rockets.push_back({trail, burst, {}, {}, -1.0f, 0.0f});
    }
}

void FireworksShow::OnUpdate() {
    const float dt = eng::Time::DeltaTime();
    if (dt <= 0.0f) return;
    // The camera goes on with the finished car as it rolls out: the show keeps its place on
    // screen rather than in the world.
    if (const eng::Camera* camera = eng::Camera::Main()) {
        const Vec2 cameraAt = camera->gameObject().Position().XY();
        if (!m_Placed) {
            m_FromCamera = gameObject().Position().XY() - cameraAt;
            m_Placed = true;
        }
        const Vec2 at = cameraAt + m_FromCamera;
        gameObject().Position({at.x, at.y, gameObject().Position().z});
    }
    const Vec2 base = gameObject().Position().XY();
    m_UntilLaunch -= dt;
    if (m_UntilLaunch <= 0.0f) {
        m_UntilLaunch += launchEverySec;
        auto idle = std::find_if(m_Rockets.begin(), m_Rockets.end(), [](const Rocket& r) { return r.age < 0.0f && r.rest <= 0.0f; });
        if (idle != m_Rockets.end()) {
            const Vec2 span = ClearSpanX();
            const float x = eng::Lerp(span.x, span.y, Next01()) - base.x;
            idle->from = {x * 0.6f, 0.0f};
            idle->to = {x, eng::Lerp(burstHeight.x, burstHeight.y, Next01())};
            idle->age = 0.0f;
            idle->trail->Play();
            const Color c = kBurstColors[static_cast<std::size_t>(m_Launched++) % kBurstColors.size()];
            idle->burst->settings.startColor = c;
            idle->burst->settings.endColor = c.WithAlpha(0.0f);
        }
    }
    for (Rocket& r : m_Rockets) {
        r.rest -= dt;
        if (r.age < 0.0f) continue;
        r.age += dt;
        const float t = std::min(r.age / riseSec, 1.0f);
        // Fast off the pad, slowing towards the top like a real shell.
        const float ease = 1.0f - (1.0f - t) * (1.0f - t);
        const Vec2 at = base + r.from + (r.to - r.from) * ease;
        r.trail->gameObject().Position({at.x, at.y, 0.0f});
        if (t >= 1.0f) {
            r.trail->Stop();
            r.burst->gameObject().Position({at.x, at.y, 0.0f});
            r.burst->Burst(110);
            r.age = -1.0f;
            r.rest = r.burst->settings.lifetimeMaxSec;
        }
    }
}
