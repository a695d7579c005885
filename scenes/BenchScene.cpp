/*
 * Builds a driving strip in code, with a climb, a plateau, a descent, a kicker and a row of bumps
 * between two walls, and puts the player's vehicle, two opponents and a small HUD on it.
 * BenchGroundPoints is the one source of the ground's shape: collider, mesh, posts and spawn
 * heights all come from it, so a change to the grade or the bumps reaches them all.
 * BuildBenchScene sets the race state first and builds the HUD last, because the HUD attaches
 * itself to components already on the drivers object. From then on BenchHud advances the race
 * clock and reports on the local player.
 */
#include "scenes/BenchScene.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Prefab.h"
#include "engine/core/Time.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/ChainCollider2D.h"
#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiFactory.h"
#include "race/CarServiceController.h"
#include "race/PlayerInfo.h"
#include "scenes/LaunchOptions.h"
#include "scenes/SceneCommon.h"
#include "scenes/VehicleTemplates.h"
#include "state/Catalogue.h"
#include "state/GameController.h"
#include "vehicle/AutoDrive.h"
#include "vehicle/CarBrokenCheck.h"
#include "vehicle/PedalInput.h"
#include "vehicle/VehicleController.h"

namespace {

constexpr float kStartX = 0.0f;
// The ground runs 40 units beyond both the start and the finish. These two values are the ends of
// the ground line as well as the places of the walls.
constexpr float kWallX = -40.0f;
constexpr float kGroundEndX = kBenchLength + 40.0f;
constexpr float kBottomY = -30.0f;
constexpr float kSpawnHeight = 1.2f;
// Counted from -40 in steps of 0.5, a sample falls exactly on the kicker's lip at 156, which keeps
// the edge sharp. A step that misses 156 would move or blunt it.
constexpr float kStep = 0.5f;
constexpr int kOpponents = 2;

// The grade of the strip at x, degrees (positive uphill); the ground is its integral. Eases keep
// the line smooth except at the kicker's lip, which is meant to throw vehicles.
float GradeDegAt(float x) {
    // Half a cosine wave leads from one grade to the next and is level at both ends. Halfway up
    // the first ease, at x 35, t is 0.5, the cosine is 0 and the grade is 12.5 degrees.
    const auto ease = [](float x0, float x1, float from, float to, float at) {
        const float t = (at - x0) / (x1 - x0);
        return from + (to - from) * (0.5f - 0.5f * std::cos(t * 3.14159265f));
    };
    // Each test relies on the ones before it having returned, so the bounds must stay in ascending
    // order. Neighbouring bands must also agree on the grade where they meet; the one jump is at
    // 156, from 24 to -30 degrees.
    if (x < 30.0f) return 0.0f;
    if (x < 40.0f) return ease(30.0f, 40.0f, 0.0f, 25.0f, x);   // the climb
    if (x < 60.0f) return 25.0f;
    if (x < 70.0f) return ease(60.0f, 70.0f, 25.0f, 0.0f, x);
    if (x < 90.0f) return 0.0f;                                  // plateau
    if (x < 100.0f) return ease(90.0f, 100.0f, 0.0f, -15.0f, x); // the way down
    if (x < 125.0f) return -15.0f;
    if (x < 135.0f) return ease(125.0f, 135.0f, -15.0f, 0.0f, x);
    if (x < 145.0f) return 0.0f;
    if (x < 156.0f) return ease(145.0f, 156.0f, 0.0f, 24.0f, x); // the kicker; its lip at 156
    if (x < 162.0f) return -30.0f;                                // over the lip: a drop
    if (x < 166.0f) return ease(162.0f, 166.0f, -30.0f, -20.0f, x);  // the landing
    if (x < 172.0f) return -20.0f;
    if (x < 182.0f) return ease(172.0f, 182.0f, -20.0f, 0.0f, x);
    return 0.0f;
}

// Bumps on top of the grade: ten humps of 0.45 m, 5 m apart, from x 200 to 250.
float BumpAt(float x) {
    if (x < 200.0f || x > 250.0f) return 0.0f;
    // The cosine makes one full turn every 5 m: the height is 0 at x 200, 0.225 * 2 = 0.45 at
    // 202.5 and 0 again at 205. Ten whole turns fit, so the bumps begin and end level with the
    // ground.
    return 0.225f * (1.0f - std::cos((x - 200.0f) / 5.0f * 2.0f * 3.14159265f));
}

// Shows what the bench measures and keeps the race clock.
class BenchHud : public eng::Component {
public:
    eng::Ref<eng::Label> label;

protected:
    void OnUpdate() override {
        // The clock adds up frame times and stops when the player finishes. It comes before the
        // label and vehicle checks, so it runs even when there is nothing to show.
        if (GameController::IsRaceStarted() && !GameController::IsPlayerFinished())
            GameController::RaceTime(GameController::RaceTime() + eng::Time::DeltaTime());
        eng::Label* text = label.Get();
        if (!text) return;
        VehicleController* vehicle = VehicleController::FindLocalPlayer();
        if (!vehicle) return;
        eng::GameObject& object = vehicle->gameObject();
        // The furthest point is kept apart from the current x, so rolling back does not lower it.
        m_MaxX = std::max(m_MaxX, object.Position().x);
        // The number shown is the sum of the service calls counted by the CarBrokenCheck
        // components in the vehicle's hierarchy; turns in the air do not count.
        int flips = 0;
        std::vector<CarBrokenCheck*> roofs;
        object.GetComponentsInChildren(roofs);
        for (const CarBrokenCheck* roof : roofs) flips += roof->ServiceCalls();
        char line[160];
        // The size limit cuts a long line short instead of writing past the buffer.
        std::snprintf(line, sizeof line, "<b>%s</b>   x %.1f m   max %.1f m   flips %d   %.1f s",
                      GameController::VehicleNameOf(VehicleIdOf(object)).c_str(), object.Position().x, m_MaxX, flips,
                      GameController::RaceTime());
        text->text = line;
    }

private:
    float m_MaxX = 0.0f;
};

void BuildGround() {
    const std::vector<eng::Vec2> points = BenchGroundPoints();
    eng::GameObject& ground = eng::CreateObject("Ground");
    ground.Tag("Collidable");
    auto& chain = ground.AddComponent<eng::ChainCollider2D>(points);
    chain.Group(eng::CollisionGroup::Ground);
    chain.Friction(0.9f);

    auto& mesh = ground.AddComponent<eng::MeshRenderer>();
    mesh.sortingLayer = "Track";
    const eng::Color grass = eng::Color::Hex(0x6abf4b);
    const eng::Color soil = eng::Color::Hex(0x8b6a4b);
    const eng::Color deep = eng::Color::Hex(0x4d3a2c);
    constexpr float kBand = 0.35f;
    // Each segment joins a point to the one before it, hence the start at 1. It gets a grass band
    // 0.35 deep and below that soil darkening to a flat bottom. kBottomY has to stay below the
    // lowest ground point, or the soil quads would turn over.
    for (std::size_t i = 1; i < points.size(); ++i) {
        const eng::Vec2 a = points[i - 1], b = points[i];
        mesh.AddQuad({a, grass}, {b, grass}, {{b.x, b.y - kBand}, grass}, {{a.x, a.y - kBand}, grass});
        mesh.AddQuad({{a.x, a.y - kBand}, soil}, {{b.x, b.y - kBand}, soil}, {{b.x, kBottomY}, deep},
                     {{a.x, kBottomY}, deep});
    }

    // Walls at both ends keep everything on the strip.
    for (const float x : {kWallX, kGroundEndX}) {
        eng::GameObject& wall = eng::CreateObject("Wall");
        wall.Tag("Collidable");
        wall.Position({x, 10.0f, 0.0f});
        wall.AddComponent<eng::BoxCollider2D>(eng::Vec2{1.0f, 40.0f}).Group(eng::CollisionGroup::Ground);
        auto& paint = wall.AddComponent<eng::MeshRenderer>();
        paint.sortingLayer = "Track";
        // The painted quad has the collider's size, 1 by 40. Around the wall's y of 10 it reaches
        // from -10 to 30.
        paint.AddQuad({{-0.5f, -20.0f}, deep}, {{0.5f, -20.0f}, deep}, {{0.5f, 20.0f}, soil}, {{-0.5f, 20.0f}, soil});
    }

    // Posts every 25 m so a run can be judged by eye.
    const auto heightAt = [&](float x) {
        for (std::size_t i = 1; i < points.size(); ++i)
            if (points[i].x >= x) return points[i].y;
        return points.back().y;
    };
    // The strict bound leaves the spot at kBenchLength to the finish flag.
    for (float x = 25.0f; x < kBenchLength; x += 25.0f) {
        eng::GameObject& post = eng::CreateObject("Post");
        post.Position({x, heightAt(x), 0.0f});
        auto& line = post.AddComponent<eng::LineRenderer>();
        line.points = {{0.0f, 0.0f}, {0.0f, 1.6f}};
        line.width = 0.08f;
        line.color = eng::Color::Hex(0xffffff, 0.7f);
        line.sortingLayer = "Background";
    }
    eng::GameObject& flag = eng::CreateObject("FinishFlag");
    flag.Position({kBenchLength, heightAt(kBenchLength), 0.0f});
    auto& sprite = flag.AddComponent<eng::SpriteRenderer>(eng::Sprites::Load("Sprites/Objects/FinishFlag"));
    sprite.size = {1.5f, 3.0f};
    sprite.pivot = {0.15f, 0.0f};
    sprite.sortingLayer = "Background";
}

// Returns null when the vehicle has no template, and both callers then go on without it.
eng::GameObject* SpawnVehicle(int vehicleId, float x, const std::vector<eng::Vec2>& ground) {
    const eng::Prefab* prefab = eng::Prefabs::Find(VehicleTemplatePath(vehicleId));
    if (!prefab) return nullptr;
    float y = 0.0f;
    // The points ascend in x, so the last match is the nearest sample at or to the left of x. The
    // vehicle starts kSpawnHeight above it and drops onto its wheels instead of starting inside
    // the ground.
    for (const eng::Vec2& p : ground)
        if (p.x <= x) y = p.y;
    return &eng::Instantiate(*prefab, {x, y + kSpawnHeight, 0.0f});
}

void SetLayer(eng::GameObject* object, const std::string& layer) {
    if (!object) return;
    if (auto* sprite = object->GetComponent<eng::SpriteRenderer>()) sprite->sortingLayer = layer;
}

// hudObject must already carry BenchHud and PedalInput, because both are looked up here and used
// straight away.
void BuildHud(eng::GameObject& hudObject) {
    eng::GameObject& canvas = eng::CreateCanvas("Canvas");
    eng::Image& bar = eng::CreatePanel(canvas, "Bar", eng::Color::Hex(0x1a1420, 0.55f), 18.0f);
    eng::RectTransform::Of(bar.gameObject()).Place({0.5f, 1.0f}, {0.0f, -40.0f}, {1100.0f, 64.0f}, {0.5f, 1.0f});
    eng::Label& label = eng::CreateLabel(bar.gameObject(), "Text", "", 30.0f);
    eng::RectTransform::Of(label.gameObject()).Stretch(16.0f, 0.0f, 16.0f, 0.0f);
    hudObject.GetComponent<BenchHud>()->label = &label;

    const auto pedal = [&](const char* name, const char* sprite, eng::Vec2 anchor, eng::Vec2 at,
                           void (*write)(bool)) -> eng::Button& {
        eng::Button& button = eng::CreateButton(canvas, name, eng::Sprites::Load(std::string("Sprites/HUD/") + sprite));
        // The anchor also serves as the pivot, so the offset is measured from the pedal's own
        // corner to the same corner of the screen: (40, 40) at the left, (-40, 40) at the right.
        eng::RectTransform::Of(button.gameObject()).Place(anchor, at, {176.0f, 208.0f}, anchor);
        // The listeners outlive this function, so they hold the function pointer by value.
        button.onPress.AddListener([write] { write(true); });
        button.onRelease.AddListener([write] { write(false); });
        return button;
    };
    auto* keys = hudObject.GetComponent<PedalInput>();
    // IsBrakePressed and IsGasPressed are used elsewhere as getters too; the parameter type void
    // (*)(bool) selects the overload that writes the flag.
    keys->brakeButton = &pedal("ButtonBrake", "PedalBrake", {0.0f, 0.0f}, {40.0f, 40.0f}, &GameController::IsBrakePressed);
    keys->gasButton = &pedal("ButtonGas", "PedalGas", {1.0f, 0.0f}, {-40.0f, 40.0f}, &GameController::IsGasPressed);
}

}  // namespace

std::vector<eng::Vec2> BenchGroundPoints() {
    std::vector<eng::Vec2> points;
    float y = 0.0f;
    // The small tolerance keeps the last point at kGroundEndX in the list if the sum comes out
    // slightly above it.
    for (float x = kWallX; x <= kGroundEndX + 1e-3f; x += kStep) {
        // The bump goes into the stored point but not into y, so it does not add to the height of
        // the ground after it.
        points.push_back({x, y + BumpAt(x)});
        // The midpoint grade integrates the line without drifting at the eases.
        y += kStep * std::tan(GradeDegAt(x + kStep * 0.5f) * 3.14159265f / 180.0f);
    }
    return points;
}

void BuildBenchScene(eng::Scene& scene) {
    // A vehicle given at launch replaces the stored choice. This must come before VehicleID is
    // read for spawning below.
    if (const auto vehicle = LaunchOptions::Vehicle()) GameController::VehicleID(*vehicle);
    GameController::MapDistance(static_cast<int>(kBenchLength));
    // There is no countdown in this scene, so the flag is set directly and the clock runs from the
    // first frame.
    GameController::IsRaceStarted(true);
    GameController::RaceTime(0.0f);
    GameController::PlayerRank(0);
    GameController::Distance(0.0f);

    eng::GameObject& camera = scenes::CreateMainCamera(scene, eng::Color::Hex(0x8fd3f4));
    camera.GetComponent<eng::Camera>()->orthographicSize = 4.5f;
    camera.LocalPosition({kStartX + 5.0f, kSpawnHeight + 1.0f, -10.0f});
    GameController& controller = scenes::CreateGameControllerObject(scene);
    // The breakdown service, so a vehicle on its roof is put back on its wheels.
    controller.gameObject().AddComponent<CarServiceController>();

    BuildGround();
    const std::vector<eng::Vec2> ground = BenchGroundPoints();

    // The pedal writers run before the vehicles in each frame, so a press counts in its own frame.
    eng::GameObject& drivers = scene.CreateObject("Drivers");
    drivers.AddComponent<PedalInput>();
    if (LaunchOptions::IsAutodrive()) drivers.AddComponent<AutoDrive>();
    drivers.AddComponent<BenchHud>();

    const int playerId = GameController::VehicleID();
    if (eng::GameObject* player = SpawnVehicle(playerId, kStartX, ground)) {
        player->Tag("Player");
        if (auto* info = player->GetComponent<PlayerInfo>()) {
            info->PlayerName(GameController::GetPlayerName());
            info->PlayerColor(GameController::PlayerColor());
            info->PlayerAvatar(0);
            info->PlayerRank(1);
        }
    }
    for (int i = 0; i < kOpponents; ++i) {
        const int roster = i + 1;
        // The opponents take the next two vehicles after the player's, wrapping at the end of the
        // catalogue: a player with the last one meets vehicles 0 and 1.
        const int vehicleId = (playerId + i + 1) % Catalogue::kVehicles;
        eng::GameObject* enemy = SpawnVehicle(vehicleId, kStartX - 1.0f - static_cast<float>(i), ground);
        if (!enemy) continue;
        enemy->Tag("Enemy");
        const std::string layer = "Enemy" + std::to_string(i + 1);
        SetLayer(enemy, layer);
        // Moves the same pieces as RaceStandings::SetVehicleLayer: the root above, children 1 to 4
        // and up to three parts of child 9.
        for (int c = 1; c <= 4 && c < enemy->ChildCount(); ++c) SetLayer(enemy->GetChild(c), layer);
        if (enemy->ChildCount() > 9)
            for (int c = 0; c < 3 && c < enemy->GetChild(9)->ChildCount(); ++c)
                SetLayer(enemy->GetChild(9)->GetChild(c), layer);
        if (auto* info = enemy->GetComponent<PlayerInfo>()) {
            // Roster entry 0 is passed over: the first opponent uses entry 1 and gets id Enemy2,
            // layer Enemy1 and rank 2, one unit behind the player.
            info->PlayerId("Enemy" + std::to_string(roster + 1));
            info->PlayerName(std::string(Catalogue::kEnemyNames[roster]));
            info->PlayerColor(Catalogue::kRed);
            info->PlayerRank(i + 2);
        }
    }

    BuildHud(drivers);
}
