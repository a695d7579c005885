#include "scenes/TrackScene.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ads/AdsManagerScript.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/network/NetworkIdentity.h"
#include "engine/network/NetworkLobby.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Camera.h"
#include "engine/render/DrawLayers.h"
#include "engine/render/Painter.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/resources/Resources.h"
#include "race/CarServiceController.h"
#include "race/FinishFlags.h"
#include "net/GameManagerOnline.h"
#include "race/GameManagerOffline.h"
#include "race/RaceReplays.h"
#include "race/Goal.h"
#include "scenes/RaceHud.h"
#include "scenes/RacePrefabs.h"
#include "scenes/RaceSession.h"
#include "scenes/LobbyScreens.h"
#include "scenes/SceneCommon.h"
#include "scenes/TrackBackdrop.h"
#include "scenes/TrackGround.h"
#include "scenes/TrackLayout.h"
#include "state/Catalogue.h"
#include "state/GameController.h"
#include "race/CoinController.h"
#include "race/FuelController.h"
#include "vehicle/DestroyOthers.h"
#include "vehicle/VehicleController.h"
#include "vehicle/SnowRain.h"

namespace scenes {
namespace {

using eng::Color;
using eng::GameObject;
using eng::Vec2;

// Behind the track: sky, far strip, near strip, then props standing behind the ground line.
constexpr int kOrderSky = -30;
constexpr int kOrderFar = -20;
constexpr int kOrderNear = -10;
// The player's vehicle draws in front of every opponent; otherwise the engine's default order.
class TrackDrawOrder : public eng::Component {
protected:
    void OnCreate() override {
        std::vector<std::string> order{"Background", "Default", "Track"};
        for (int i = 10; i >= 1; --i) order.push_back("Enemy" + std::to_string(i));
        order.push_back("Player");
        order.push_back("Foreground");
        eng::DrawLayers::SetOrder(std::move(order));
    }
    void OnDestroy() override { eng::DrawLayers::ResetOrder(); }
};

// The coins and fuel cans of the track. Only those within a stretch around the camera exist as
// objects (a trigger, the pickup's component, its sprite); the rest wait as plain entries and
// are made when the camera comes near, and put away again once it is far past. A pickup taken
// by the player is gone for the race. Keeping a few dozen objects instead of hundreds keeps every
// frame's walk over the scene short. The live ones turn (coins) or bob (cans).
class PickupField : public eng::Component {
public:
    struct Entry {
        Vec2 at;
        bool isFuel = false;
        bool isTaken = false;
        eng::ObjectRef object;
        eng::Ref<eng::SpriteRenderer> sprite;
    };
    std::vector<Entry> entries;  // sorted by x
    int coinValue = 5;
    int fuelValue = 150;
    float behindUnits = 40.0f;   // kept this far behind the camera's centre
    float aheadUnits = 45.0f;    // made this far ahead of it

    void SortEntries() {
        std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.at.x < b.at.x; });
    }

protected:
    void OnUpdate() override {
        const eng::Camera* camera = eng::Camera::Main();
        if (!camera) return;
        const float cx = camera->gameObject().Position().x;
        const float t = static_cast<float>(eng::Time::TimeSinceSceneLoad());
        // Put away what is far behind or far ahead (the camera can jump back on a restart).
        for (std::size_t i = m_LiveFrom; i < m_LiveTo && i < entries.size(); ++i) {
            Entry& e = entries[i];
            if (e.isTaken || (e.at.x >= cx - behindUnits - 10.0f && e.at.x <= cx + aheadUnits + 10.0f)) continue;
            if (eng::GameObject* o = e.object.Get()) eng::Destroy(o);
            e.object = {};
            e.sprite = {};
        }
        const auto lo = std::lower_bound(entries.begin(), entries.end(), cx - behindUnits,
                                         [](const Entry& e, float x) { return e.at.x < x; });
        m_LiveFrom = static_cast<std::size_t>(lo - entries.begin());
        m_LiveTo = m_LiveFrom;
        for (auto it = lo; it != entries.end() && it->at.x <= cx + aheadUnits; ++it, ++m_LiveTo) {
            Entry& e = *it;
            if (e.isTaken) continue;
            if (e.object.Id() != 0 && !e.object) {
                e.isTaken = true;  // destroyed by its pickup component: the player took it
                continue;
            }
            if (!e.object) Make(e);
            Animate(e, t);
        }
    }

private:
    void Make(Entry& e) {
        const eng::Prefab* prefab = eng::Prefabs::Find(e.isFuel ? kFuelCanPrefab : kCoinPrefab);
        if (!prefab) return;
        GameObject& o = eng::Instantiate(*prefab, {e.at.x, e.at.y, 0.0f});
        if (auto* coin = o.GetComponent<CoinController>()) coin->coinValue = coinValue;
        if (auto* can = o.GetComponent<FuelController>()) can->fuelValue = fuelValue;
        e.object = &o;
        e.sprite = o.GetComponent<eng::SpriteRenderer>();
    }

    static void Animate(Entry& e, float t) {
        eng::SpriteRenderer* sprite = e.sprite.Get();
        if (!sprite) return;
        const float phase = t + e.at.x * 0.11f;
        if (e.isFuel) {
            sprite->pivot = {0.5f, 0.5f - std::sin(phase * 2.4f) * 0.11f};
        } else {
            // Never quite edge-on, so a coin never vanishes.
            const float s = std::cos(phase * 3.2f);
            sprite->size.x = kCoinSize * std::max(std::abs(s), 0.12f);
            sprite->flipX = s < 0.0f;
        }
    }

    std::size_t m_LiveFrom = 0;
    std::size_t m_LiveTo = 0;
};

// Every prop of one draw layer, drawn by one component: only those in view cost anything.
class PropField : public eng::Renderable {
public:
    struct Prop {
        eng::SpriteRef sprite;
        eng::Rect rect;  // world units
    };
    std::vector<Prop> props;  // sorted by rect.x

    void Draw(eng::Painter& painter) override {
        const eng::Camera* camera = eng::Camera::Main();
        if (!camera) return;
        const eng::Rect view = camera->VisibleWorldRect();
        for (const Prop& p : props) {
            if (p.rect.x > view.XMax()) break;
            if (p.rect.XMax() < view.x || !p.sprite) continue;
            painter.DrawSprite(*p.sprite, painter.WorldToScreen(), p.rect, eng::Color::White());
        }
    }
};

// A snow particle system that starts already full of falling flakes.
class PrewarmParticles : public eng::Component {
public:
    float seconds = 6.0f;

protected:
    void OnStart() override {
        if (auto* particles = gameObject().GetComponent<eng::ParticleSystem>())
            for (float t = 0.0f; t < seconds; t += 0.1f) particles->Simulate(0.1f);
    }
};

TrackLayout FlatFallback(int mapIdx) {
    const nlohmann::json doc = {
        {"name", std::string(Catalogue::MapName(mapIdx))},
        {"theme", std::string(Catalogue::MapName(mapIdx))},
        {"ground", {{"fromX", -40}, {"startY", 0}, {"segments", {{{"type", "flat"}, {"length", 1110}}}}}}};
    std::string error;
    std::optional<TrackLayout> layout = LoadTrackLayout(doc, "flat fallback", &error);
    if (!layout) eng::Log::Error(error);
    return layout ? *layout : TrackLayout{};
}

TrackLayout LoadLayout(int mapIdx) {
    const std::string source = TrackResourcePath(mapIdx) + ".json";
    std::string error;
    std::optional<TrackLayout> layout =
        LoadTrackLayoutFile((eng::Resources::Root() / source).string(), source, &error);
    if (layout) {
        for (const std::string& sprite : MissingDecorSprites(*layout))
            eng::Log::Error(source + ": decor sprite '" + sprite + "' not found (" + TrackSpritePath(*layout, sprite) + ")");
        return *layout;
    }
    eng::Log::Error(error + " (a flat track stands in)");
    return FlatFallback(mapIdx);
}

eng::SpriteRenderer& AddSprite(GameObject& o, const std::string& path, Vec2 size, Vec2 pivot, const char* layer,
                               int order) {
    auto& sprite = o.AddComponent<eng::SpriteRenderer>(eng::Sprites::Load(path));
    sprite.size = size;
    sprite.pivot = pivot;
    sprite.sortingLayer = layer;
    sprite.orderInLayer = order;
    return sprite;
}

std::string ThemeSprite(const TrackLayout& layout, const char* name) {
    return "Sprites/Tracks/" + layout.theme + "/" + name;
}

void BuildBackdrop(const TrackLayout& layout) {
    GameObject& backdrop = eng::CreateObject("Backdrop");
    auto& sky = backdrop.AddComponent<BackdropSky>();
    sky.sprite = eng::Sprites::Load(ThemeSprite(layout, "Sky"));
    sky.sortingLayer = "Background";
    sky.orderInLayer = kOrderSky;

    const float startY = layout.respawn.y;
    auto& far = backdrop.AddComponent<ParallaxStrip>();
    far.sprite = eng::Sprites::Load(ThemeSprite(layout, "Far"));
    far.sortingLayer = "Background";
    far.orderInLayer = kOrderFar;
    far.heightUnits = 9.0f;
    far.scrollFactor = 0.2f;
    far.bottomOffset = -0.4f;
    far.referenceY = startY;
    far.sinkPerUnit = 0.05f;
    far.maxSink = 0.8f;

    auto& near = backdrop.AddComponent<ParallaxStrip>();
    near.sprite = eng::Sprites::Load(ThemeSprite(layout, "Near"));
    near.sortingLayer = "Background";
    near.orderInLayer = kOrderNear;
    near.heightUnits = 7.6f;
    near.scrollFactor = 0.5f;
    near.phaseUnits = 7.0f;
    near.bottomOffset = -0.4f;
    near.referenceY = startY;
    near.sinkPerUnit = 0.08f;
    near.maxSink = 1.2f;

    sky.occluders = {&far, &near};
    far.occluders = {&near};
    auto line = std::make_shared<const TrackLayout>(layout);
    const auto heightAt = [line](float x) { return line->GroundHeightAt(x); };
    sky.groundHeightAt = heightAt;
    far.groundHeightAt = heightAt;
    near.groundHeightAt = heightAt;
}

void BuildZones(const TrackLayout& layout) {
    int index = 0;
    for (const TrackRect& zone : layout.respawnZones) {
        GameObject& o = eng::CreateObject("Respawn Zone " + std::to_string(index++));
        o.Tag("Respawn");
        const Vec2 c = zone.Center();
        o.Position({c.x, c.y, 0.0f});
        auto& box = o.AddComponent<eng::BoxCollider2D>(zone.Size());
        box.IsTrigger(true);
        box.Group(eng::CollisionGroup::Trigger);
    }
    index = 0;
    for (const TrackRect& zone : layout.destroyZones) {
        GameObject& o = eng::CreateObject("Destroy Zone " + std::to_string(index++));
        const Vec2 c = zone.Center();
        o.Position({c.x, c.y, 0.0f});
        auto& box = o.AddComponent<eng::BoxCollider2D>(zone.Size());
        box.IsTrigger(true);
        box.Group(eng::CollisionGroup::Trigger);
        o.AddComponent<DestroyOthers>();
    }
}

// A gate over the start grid and the chequered post the grid lines up on.
void BuildStart(const TrackLayout& layout) {
    const float x = layout.startX + 2.2f;
    GameObject& gate = eng::CreateObject("Start Gate");
    gate.Position({x, layout.GroundHeightAt(x) - 0.15f, 0.0f});
    AddSprite(gate, "Sprites/Objects/FinishBanner", {7.0f, 7.0f}, {0.5f, 0.04f}, "Default", 0);
    GameObject& post = eng::CreateObject("Start Line", &gate);
    post.LocalPosition({0.0f, 0.0f, 0.0f});
    AddSprite(post, "Sprites/Objects/StartLine", {0.42f, 1.7f}, {0.5f, 0.0f}, "Default", 1);
}

void BuildDecor(const TrackLayout& layout) {
    GameObject& o = eng::CreateObject("Decor");
    auto& behind = o.AddComponent<PropField>();
    behind.sortingLayer = "Default";
    auto& front = o.AddComponent<PropField>();
    front.sortingLayer = "Foreground";
    for (const TrackDecor& prop : layout.decor) {
        const float size = 2.56f * prop.scale;
        // Sunk a little, so a prop on a slope is planted rather than floating at one corner.
        const eng::Rect rect{prop.position.x - size * 0.5f, prop.position.y - 0.35f, size, size};
        (prop.isBehind ? behind : front).props.push_back({eng::Sprites::Load(ThemeSprite(layout, prop.sprite.c_str())), rect});
    }
    for (PropField* field : {&behind, &front})
        std::stable_sort(field->props.begin(), field->props.end(),
                         [](const PropField::Prop& a, const PropField::Prop& b) { return a.rect.x < b.rect.x; });
}

void BuildPickups(const TrackLayout& layout) {
    auto& field = eng::CreateObject("Pickups").AddComponent<PickupField>();
    field.coinValue = layout.coinValue;
    field.fuelValue = layout.fuelValue;
    for (const Vec2 at : layout.coins) field.entries.push_back({at, false});
    for (const Vec2 at : layout.fuelCans) field.entries.push_back({at, true});
    field.SortEntries();
}

// The finish: FinishFlags puts the whole line at x = the race distance in its first frame, so
// it is built at the ground height there.
void BuildFinish(const TrackLayout& layout, eng::GameObject* goalPanel) {
    const float x = static_cast<float>(GameController::MapDistance());
    GameObject& line = eng::CreateObject("Finish Line");
    line.Position({x, layout.GroundHeightAt(x) - 0.15f, 0.0f});
    line.AddComponent<FinishFlags>();
    AddSprite(line, "Sprites/Objects/FinishBanner", {7.5f, 7.5f}, {0.5f, 0.04f}, "Default", 0);
    GameObject& flag = eng::CreateObject("Finish Flag", &line);
    flag.LocalPosition({4.6f, 0.0f, 0.0f});
    AddSprite(flag, "Sprites/Objects/FinishFlag", {1.6f, 3.2f}, {0.3f, 0.02f}, "Default", 1);

    GameObject& goal = eng::CreateObject("Goal", &line);
    goal.LocalPosition({0.0f, 8.0f, 0.0f});
    auto& trigger = goal.AddComponent<eng::BoxCollider2D>(Vec2{0.6f, 30.0f});
    trigger.IsTrigger(true);
    trigger.Group(eng::CollisionGroup::Trigger);
    goal.AddComponent<Goal>().panelFinish = goalPanel;
}

void BuildWeather(const TrackLayout& layout) {
    if (layout.weather == TrackWeather::Snow) {
        GameObject& snow = eng::CreateObject("Snow");
        snow.AddComponent<SnowRain>();
        auto& particles = snow.AddComponent<eng::ParticleSystem>();
        eng::ParticleSettings& s = particles.settings;
        s.worldSpace = false;
        s.emissionRatePerSec = 45.0f;
        s.maxParticles = 400;
        s.emitBoxSize = {40.0f, 1.0f};
        s.directionDeg = -100.0f;
        s.spreadDeg = 30.0f;
        s.speedMin = 1.6f;
        s.speedMax = 3.2f;
        s.lifetimeMinSec = 6.5f;
        s.lifetimeMaxSec = 8.0f;
        s.startSize = s.endSize = 0.26f;
        s.startColor = Color::White().WithAlpha(0.95f);
        s.endColor = Color::White().WithAlpha(0.6f);
        s.shape = eng::ParticleSettings::Shape::Sprite;
        s.sprite = eng::Sprites::Load("Sprites/Objects/Snowflake");
        s.startRotationMaxDeg = 90.0f;
        particles.sortingLayer = "Foreground";
        snow.AddComponent<PrewarmParticles>();
    } else if (layout.weather == TrackWeather::Rain) {
        GameObject& rain = eng::CreateObject("Rain");
        rain.AddComponent<SnowRain>();
        auto& streaks = rain.AddComponent<RainStreaks>();
        streaks.sortingLayer = "Foreground";
    }
}

void BuildDarkness(const TrackLayout& layout) {
    if (!layout.isDark) return;
    GameObject& dark = eng::CreateObject("Darkness");
    auto& overlay = dark.AddComponent<DarknessOverlay>();
    overlay.sortingLayer = "Foreground";
    overlay.orderInLayer = 100;
}

GameManagerOffline& BuildRaceManager() {
    GameObject& o = eng::CreateObject("GameManager");
    auto& manager = o.AddComponent<GameManagerOffline>();
    for (int i = 0; i < Catalogue::kVehicles; ++i) manager.vehiclePrefabs.push_back(
            eng::Prefabs::Find(GameController::FOLDER_VEHICLES_PREFAB() + Catalogue::VehicleTemplateName(i)));
    manager.rowPrefab = eng::Prefabs::Find(kRankRowPrefab);
    manager.fireworksPrefab = eng::Prefabs::Find(kFireworksPrefab);
    return manager;
}

// The online race manager shares the offline one's panels and templates; it stays idle in a
// single-player race.
void BuildOnlineRaceManager(const GameManagerOffline& offline) {
    GameObject& o = eng::CreateObject("GameManagerOnline");
    o.AddComponent<eng::NetworkIdentity>();
    auto& online = o.AddComponent<GameManagerOnline>();
    online.rankPanel = offline.rankPanel;
    online.rankContentPanel = offline.rankContentPanel;
    online.finishPanel = offline.finishPanel;
    online.rowPrefab = offline.rowPrefab;
    online.fireworksPrefab = offline.fireworksPrefab;
    online.vehiclePrefabs = offline.vehiclePrefabs;
}

}  // namespace

void BuildTrackScene(eng::Scene& scene, int mapIdx) {
    RegisterRacePrefabs();
    const TrackLayout layout = LoadLayout(mapIdx);
    const GroundStyle style = LoadGroundStyle(layout.theme, layout.palette);

    scene.CreateObject("Draw Order").AddComponent<TrackDrawOrder>();
    if (eng::PhysicsWorld* world = eng::PhysicsWorld::Current()) world->SetGravity({0.0f, layout.gravity});
    VehicleController::TrackDrag(layout.drag);
    std::vector<VehicleController::SoftStretch> soft;
    for (const TrackSoftGround& s : layout.soft) soft.push_back({s.minX, s.maxX, s.drag});
    VehicleController::TrackSoftGround(std::move(soft));

    GameObject& camera = CreateMainCamera(scene, layout.palette.skyBottom);
    camera.GetComponent<eng::Camera>()->orthographicSize = kTrackViewHalfHeight;
    camera.Position({layout.respawn.x + 5.0f, layout.respawn.y + 1.0f, -10.0f});

    GameController& controller = CreateGameControllerObject(scene);
    auto& services = controller.gameObject().AddComponent<CarServiceController>();
    services.cranePrefab = eng::Prefabs::Find(kCranePrefab);
    services.fuelTankPrefab = eng::Prefabs::Find(kFuelTankPrefab);
    services.groundLine = layout.ground;
    CreateMusicPlayer(scene, SceneMusic::Race);
    // Before the HUD, so a due full-screen advert is up before the countdown begins. The HUD owns
    // the top of the screen: no banner in a race. A LAN race starts on the host's clock, so an
    // advert there would hold one player at the line while the others drive off.
    auto& ads = scene.CreateObject("AdsManager").AddComponent<AdsManagerScript>();
    ads.isBanner = false;
    // A replay is no race start: no advert holds it, and it counts for none.
    ads.isInterstitial = !GameController::IsMultiplayer() && !RaceReplays::HasQueued();

    BuildBackdrop(layout);
    CreateTrackGround(layout, style);
    // The start object must come before the respawn zones: both carry "Respawn", and the race
    // manager takes the first.
    GameObject& start = scene.CreateObject("Start");
    start.Tag("Respawn");
    start.Position({layout.respawn.x, layout.respawn.y, 0.0f});
    // Where the lobby makes the players' vehicles in a multiplayer race.
    start.AddComponent<eng::NetworkStartPosition>();
    BuildZones(layout);
    BuildStart(layout);
    BuildDecor(layout);
    BuildPickups(layout);
    BuildWeather(layout);
    BuildDarkness(layout);

    GameManagerOffline& manager = BuildRaceManager();
    const RaceHud hud = BuildRaceHud(&manager);
    BuildOnlineRaceManager(manager);
    BuildLobbyController(scene, false);
    BuildFinish(layout, hud.finishBanner.Get());
    AttachRaceSession(hud, layout);
}

}  // namespace scenes
