/*
 * Turns the shared layout file and one tuning file per vehicle into vehicle prefabs.
 * RegisterVehicleTemplates registers the smoke trail, then parses each vehicle's art and tuning,
 * checks where the wheels sit, stores the art for VehicleArtOf and registers a builder holding its
 * own copies. The builder calls BuildVehicle, which assembles hull, wheels, sensors, driver,
 * labels and joints under the given root. Bad input does not stop this: Reader leaves the default
 * in place and adds a message to a shared list, which is logged once at the end.
 */
#include "scenes/VehicleTemplates.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Prefab.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/physics/PolygonCollider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/network/NetworkIdentity.h"
#include "engine/network/NetworkPlacement.h"
#include "engine/physics/WheelJoint2D.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/resources/Resources.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiFactory.h"
#include "race/PlayerInfo.h"
#include "scenes/RacerLabels.h"
#include "state/Catalogue.h"
#include "state/GameController.h"
#include "vehicle/CarBrokenCheck.h"
#include "vehicle/CarGroundCheck.h"
#include "vehicle/SmokeController.h"
#include "vehicle/VehicleController.h"

namespace {

using nlohmann::json;

// Held without an extension, as LoadJson is given it; the messages add ".json" themselves.
const std::string kLayoutPath = "Sprites/Vehicles/layout";
const std::string kSmokeTrailPath = "Prefabs/Vehicles/SmokeTrail";

// The wheel art is a tyre of radius 58 + 3 (outline) in a 128 px square.
constexpr float kWheelSpriteScale = 64.0f / 61.0f;
// How far the sensors reach past the solid shapes: a wheel counts as on the ground while its
// tyre is within this of it, the roof while it lies on it.
constexpr float kWheelSensorMargin = 0.1f;
constexpr float kRoofSensorMargin = 0.08f;
// The world canvas with the racer's rank and name on one line, in canvas units, and where the
// line floats above the body.
constexpr eng::Vec2 kLabelCanvasSize{460.0f, 50.0f};
constexpr float kLabelCanvasScale = 0.01f;
constexpr float kLabelLift = 0.45f;

// No part of a model lies further than this from its body's centre; no size is larger.
constexpr float kMaxArtMetres = 10.0f;
constexpr long long kMaxDrawOrder = 1000;

// Reads optional fields of one JSON object, reporting what is wrong once per field.
class Reader {
public:
    // The JSON object and the error list are held by reference, so both must outlive the Reader.
    // `where` is put before each message as it stands and so has to end in its own separator, such
    // as "body: ".
    Reader(const json& object, std::string where, std::vector<std::string>& errors)
        : m_Object(object), m_Where(std::move(where)), m_Errors(errors) {
        // Reported once, here. Afterwards Find answers null for every key, so the reading methods
        // leave the caller's values alone and add no further messages.
        if (!m_Object.is_object()) Error("must be an object");
    }

    // Catches misspelt keys, which would otherwise leave a default in force without a word. An
    // unknown key is only reported; the known ones are still read.
    void Keys(std::initializer_list<std::string_view> known) {
        if (!m_Object.is_object()) return;
        for (const auto& [key, value] : m_Object.items())
            if (std::find(known.begin(), known.end(), key) == known.end()) Error("unknown key '" + key + "'");
    }

    // A number above min (or at least min when inclusive), at most max.
    void Number(const char* key, float& out, float min, float max, bool minInclusive = false) {
        const json* v = Find(key);
        if (!v) return;
        if (!v->is_number()) return Error(std::string(key) + " must be a number");
        // Checked as read, before it narrows to a float: 1e300 would not fit one.
        const double x = v->get<double>();
        // With min 0, a mass of 0 is refused because the bound is exclusive, while a friction of 0
        // passes because its caller asks for an inclusive one. The upper bound is inclusive in
        // both cases.
        const bool aboveMin = minInclusive ? x >= min : x > min;
        if (!aboveMin || x > max)
            return Error(std::string(key) + " must be " + (minInclusive ? "at least " : "> ") + Text(min) +
                         " and at most " + Text(max));
        // The only place that writes `out`: a missing, mistyped or out-of-range field keeps the
        // value the caller put there, which is how defaults survive.
        out = static_cast<float>(x);
    }
    // Number does not tell whether it stored anything, so success is read from the error list: the
    // key was there and the list did not grow. Otherwise `out` stays as it was, and an empty one
    // still means "not given" to value_or later.
    void Optional(const char* key, std::optional<float>& out, float min, float max) {
        float value = out.value_or(0.0f);
        const bool had = Find(key) != nullptr;
        const std::size_t before = m_Errors.size();
        Number(key, value, min, max);
        if (had && m_Errors.size() == before) out = value;
    }
    void Text(const char* key, std::string& out) {
        const json* v = Find(key);
        if (!v) return;
        if (!v->is_string()) return Error(std::string(key) + " must be a text");
        out = v->get<std::string>();
    }
    // [x, y] with both inside [min, max]: places and sizes of a model a few metres long.
    void Vec(const char* key, eng::Vec2& out, float min = -kMaxArtMetres, float max = kMaxArtMetres) {
        const json* v = Find(key);
        if (!v) return;
        if (!v->is_array() || v->size() != 2 || !(*v)[0].is_number() || !(*v)[1].is_number())
            return Error(std::string(key) + " must be [x, y]");
        // Both numbers are checked before `out` is touched, so a bad pair never leaves one new and
        // one old coordinate. The bounds are inclusive, unlike Number's default.
        const double x = (*v)[0].get<double>(), y = (*v)[1].get<double>();
        if (x < min || x > max || y < min || y > max)
            return Error(std::string(key) + " must lie within " + Text(min) + " and " + Text(max));
        out = {static_cast<float>(x), static_cast<float>(y)};
    }
    void Int(const char* key, int& out) {
        const json* v = Find(key);
        if (!v) return;
        // An unsigned 2^64-1 read as a long long is -1: unsigned values are checked as such.
        const bool inRange = v->is_number_unsigned() ? v->get<unsigned long long>() <= kMaxDrawOrder
                             : v->is_number_integer() && v->get<long long>() >= -kMaxDrawOrder &&
                                   v->get<long long>() <= kMaxDrawOrder;
        // Only JSON integers pass: 2.0 is stored as a floating-point number and is refused. The
        // range check runs on 64-bit values, so the narrowing to int below cannot overflow.
        if (!inRange)
            return Error(std::string(key) + " must be a whole number from " + std::to_string(-kMaxDrawOrder) + " to " +
                         std::to_string(kMaxDrawOrder));
        out = v->get<int>();
    }
    // Answers a pointer into the document, valid while the document lives unchanged. An explicit
    // null in the file counts as present, so it is reported as a wrong type rather than treated as
    // left out.
    const json* Find(const char* key) const {
        if (!m_Object.is_object()) return nullptr;
        const auto it = m_Object.find(key);
        return it == m_Object.end() ? nullptr : &*it;
    }
    const std::string& Where() const { return m_Where; }
    void Error(const std::string& what) { m_Errors.push_back(m_Where + what); }

private:
    // Trims to_string's six decimals for messages: 0.5 goes from "0.500000" to "0.5", and 20000
    // from "20000.000000" through "20000." to "20000". The zeros before the point are kept because
    // the trimming stops at the point.
    static std::string Text(float v) {
        std::string s = std::to_string(v);
        s.erase(s.find_last_not_of('0') + 1);
        if (!s.empty() && s.back() == '.') s.pop_back();
        return s;
    }
    const json& m_Object;
    std::string m_Where;
    std::vector<std::string>& m_Errors;
};

eng::SpriteRenderer& AddSprite(eng::GameObject& object, const std::string& path, eng::Vec2 size, int order) {
    auto& sprite = object.AddComponent<eng::SpriteRenderer>(eng::Sprites::Load(path));
    sprite.size = size;
    sprite.orderInLayer = order;
    return sprite;
}

// `at` is relative to the root, so the positions in the layout file are metres from the body's
// centre. Children are appended in call order, which matters in BuildVehicle.
eng::GameObject& Child(eng::GameObject& root, const char* name, eng::Vec2 at) {
    eng::GameObject& child = eng::CreateObject(name, &root);
    child.LocalPosition({at.x, at.y, 0.0f});
    return child;
}

// The body's outline for the physics: the lower body across the full width up to the belt line,
// then the roof box; plus a flat ballast plate in the floor that carries `ballast` of the mass.
void AddBodyShape(eng::GameObject& root, const VehicleArt& art, const VehicleTuning& tuning) {
    // Example: a 2.0 x 1.0 body with a 1.0 x 0.4 roof centred at (0, 0.3) gives halfW 1, bottom
    // -0.45, belt 0.1, top 0.5, roof edges at -0.5 and 0.5, and an inset of 0.1.
    const float halfW = art.bodySize.x * 0.5f;
    const float bottom = -art.bodySize.y * 0.5f + 0.05f;
    // The two max calls keep bottom, belt and top in rising order even when the roof is placed
    // low, so neither section of the outline loses its height or turns over.
    const float belt = std::max(bottom + 0.1f, art.roofCenter.y - art.roofSize.y * 0.5f);
    const float top = std::max(belt + 0.05f, art.roofCenter.y + art.roofSize.y * 0.5f);
    const float roofL = std::max(-halfW, art.roofCenter.x - art.roofSize.x * 0.5f);
    const float roofR = std::min(halfW, art.roofCenter.x + art.roofSize.x * 0.5f);
    const float inset = std::min(0.12f, halfW * 0.1f);
    // The corners run counter-clockwise from the lower left. The floor corners are drawn in by the
    // inset, so the ends slope outwards up to the belt line.
    auto& hull = root.AddComponent<eng::PolygonCollider2D>(std::vector<eng::Vec2>{
        {-halfW + inset, bottom}, {halfW - inset, bottom}, {halfW, belt}, {roofR, top}, {roofL, top}, {-halfW, belt}});
    hull.Group(eng::CollisionGroup::Racer);
    hull.Friction(tuning.bodyFriction);

    // Densities by area so that the plate holds the given share of the mass.
    const float hullArea = 2.0f * halfW * (belt - bottom) + 0.5f * ((roofR - roofL) + 2.0f * halfW) * (top - belt);
    const eng::Vec2 plate{2.0f * halfW * 0.8f, 0.12f};
    const float plateArea = plate.x * plate.y;
    // Staying below 1 keeps the division by (1 - share) finite. A share of 0 returns before a
    // plate is made, leaving the hull to carry everything.
    const float share = std::clamp(tuning.ballast, 0.0f, 0.95f);
    hull.Density(1.0f);
    if (share <= 0.0f) return;
    // Mass only: in no category it touches nothing (the outline does that), so it is no Box2D
    // fixture and costs no contact work.
    auto& ballast = root.AddComponent<eng::BoxCollider2D>(plate, eng::Vec2{0.0f, bottom + plate.y * 0.5f});
    ballast.Filter({0, 0, 0});
    // Solves plate / (plate + hull) = share with the hull at density 1. For a hull area of 1.7, a
    // plate area of 0.192 and a share of 0.6 the density is about 13.3, so the plate weighs 2.55
    // against 1.7, which is 0.6 of 4.25. Only the ratio counts here; the kilograms are set on the
    // Rigidbody2D.
    ballast.Density(hullArea / plateArea * share / (1.0f - share));
}

// The wheel is a body of its own and nothing here ties it to the vehicle. The returned body is
// what BuildVehicle connects with a joint and lists for the network placement.
eng::Rigidbody2D& AddWheel(eng::GameObject& root, const char* name, const std::string& sprite, eng::Vec2 at,
                           float radius, int order, const VehicleTuning& tuning) {
    eng::GameObject& wheel = Child(root, name, at);
    auto& body = wheel.AddComponent<eng::Rigidbody2D>();
    body.Mass(tuning.wheelMassKg);
    auto& tyre = wheel.AddComponent<eng::CircleCollider2D>(radius);
    tyre.Group(eng::CollisionGroup::Racer);
    tyre.Friction(tuning.wheelFriction);
    // The picture is drawn slightly larger than the collider so that the tyre's painted edge, not
    // the edge of the square, falls on the physical radius: a radius of 0.3 gives a sprite about
    // 0.63 across.
    AddSprite(wheel, sprite, {2.0f * radius * kWheelSpriteScale, 2.0f * radius * kWheelSpriteScale}, order);
    return body;
}

// The sensor hangs on the root, not on the wheel, so it keeps the wheel's rest place on the body
// and neither spins nor follows the suspension. A 0.3 wheel gets a 0.4 circle.
void AddWheelSensor(eng::GameObject& root, const char* name, eng::Vec2 at, float radius, bool isFront) {
    eng::GameObject& sensor = Child(root, name, at);
    auto& shape = sensor.AddComponent<eng::CircleCollider2D>(radius + kWheelSensorMargin);
    shape.IsTrigger(true);
    // Probes: the wheel and roof sensors only look for the ground.
    shape.IsProbe(true);
    shape.Group(eng::CollisionGroup::Racer);
    sensor.AddComponent<CarGroundCheck>().isFrontWheel = isFront;
}

void AddLabels(eng::GameObject& root, float bodyTop) {
    // At a scale of 0.01 the canvas covers 4.6 by 0.5 metres. The 90-unit rank box and the
    // 360-unit name box fit side by side with 10 units to spare, so widening either one means
    // widening the canvas too.
    eng::GameObject& canvas = eng::CreateWorldCanvas("Canvas", root, kLabelCanvasSize, kLabelCanvasScale);
    canvas.AddComponent<RacerLabels>().lift = bodyTop + kLabelLift;
    // RacerLabels sets both across each frame: the rank, then the name, the pair centred.
    eng::Label& name = eng::CreateLabel(canvas, "Text Name", "Player", 36.0f);
    eng::RectTransform::Of(name.gameObject()).Place({0.5f, 0.5f}, {0.0f, 0.0f}, {360.0f, 50.0f}, {0.5f, 0.5f});
    name.bold = true;
    // Racer colours are pure primaries; a light rim reads on dark tracks and light ones alike.
    name.outlineWidth = 3.0f;
    name.outlineColor = eng::Color::Hex(0xffffff, 0.9f);
    eng::Label& rank = eng::CreateLabel(canvas, "Text Rank", "1", 40.0f);
    eng::RectTransform::Of(rank.gameObject()).Place({0.5f, 0.5f}, {0.0f, 0.0f}, {90.0f, 50.0f}, {0.5f, 0.5f});
    rank.bold = true;
    rank.outlineWidth = 3.0f;
    rank.outlineColor = name.outlineColor;
}

void RegisterSmokeTrail() {
    eng::Prefabs::Register({kSmokeTrailPath, [](eng::GameObject& root) {
                                auto& smoke = root.AddComponent<eng::ParticleSystem>();
                                eng::ParticleSettings& s = smoke.settings;
                                // At 40 a second and at most 0.7 s of life about 28 puffs exist at
                                // once, so the cap of 120 does not cut the trail short. Raise the
                                // cap along with the rate or the lifetime if the product comes
                                // near it.
                                s.emissionRatePerSec = 40.0f;
                                s.maxParticles = 120;
                                s.lifetimeMinSec = 0.4f;
                                s.lifetimeMaxSec = 0.7f;
                                s.speedMin = 0.6f;
                                s.speedMax = 1.4f;
                                s.directionDeg = 170.0f;
                                s.spreadDeg = 40.0f;
                                s.gravity = {0.0f, 0.8f};
                                s.drag = 1.5f;
                                s.startSize = 0.25f;
                                s.endSize = 0.7f;
                                s.startColor = eng::Color::Hex(0xe8e4f0, 0.85f);
                                // The alpha runs to 0 while the puff grows, so it fades out
                                // instead of vanishing at the end of its life.
                                s.endColor = eng::Color::Hex(0x9a94a8, 0.0f);
                                s.shape = eng::ParticleSettings::Shape::Sprite;
                                s.sprite = eng::Sprites::Load("Sprites/Objects/Smoke");
                                s.startRotationMaxDeg = 360.0f;
                                smoke.sortingLayer = "Player";
                                smoke.orderInLayer = -1;
                            }});
}

// Assembles one vehicle under an empty root. The order of the network components on the root and
// the order of its children are both relied on elsewhere, so new parts belong after the existing
// ones. References to components are kept across later AddComponent calls, which requires that
// adding a component does not move the earlier ones.
void BuildVehicle(eng::GameObject& root, int vehicleId, const std::string& name, const VehicleArt& art,
                  const VehicleTuning& tuning) {
    const std::string folder = GameController::FOLDER_VEHICLES_BODY + name;
    // A radius in the tuning file wins over the one in the art. Tyre, wheel sprite and ground
    // sensor are all built from this one value, so they stay in step.
    const float frontRadius = tuning.frontRadius.value_or(art.frontRadius);
    const float backRadius = tuning.backRadius.value_or(art.backRadius);

    // Networked: the controller's and the racer info's records, in this order, and the
    // placements of the body and both wheels. The lobby makes players' vehicles from these
    // templates and tags nothing on them, so the template carries "Player" itself (race managers
    // retag what they spawn).
    root.Tag("Player");
    root.AddComponent<eng::NetworkIdentity>();
    auto& controller = root.AddComponent<VehicleController>();
    root.AddComponent<PlayerInfo>();
    auto& body = root.AddComponent<eng::Rigidbody2D>();
    body.Mass(tuning.bodyMassKg);
    body.AngularDamping(tuning.bodyAngularDamping);
    AddBodyShape(root, art, tuning);
    auto& engine = root.AddComponent<eng::AudioSource>();
    engine.Clip(eng::AudioClips::Load(tuning.engineClip));
    engine.Loop(true);
    engine.Group(eng::AudioSystem::Group::Engines);
    AddSprite(root, folder + "_Body", art.bodySize, art.bodyOrder);

    // The labels clear the highest of body, roof and driver's head. With tops at 0.5, 0.6 and 0.9
    // the line floats at 0.9 + 0.45 = 1.35 above the centre.
    AddLabels(root, std::max({art.bodySize.y * 0.5f, art.roofCenter.y + art.roofSize.y * 0.5f,
                              art.driverHead.y + art.driverSize * 0.5f}));
    // Always makes four part children, whatever the art lists: with two parts, Part3 and Part4 are
    // bare objects. The wheels and everything after them therefore have the same child index in
    // every vehicle.
    for (int i = 0; i < 4; ++i) {
        const std::string partName = "Part" + std::to_string(i + 1);
        if (i < static_cast<int>(art.parts.size())) {
            const VehicleArt::Part& part = art.parts[i];
            AddSprite(Child(root, partName.c_str(), part.position),
                      GameController::FOLDER_VEHICLES_BODY + part.sprite, part.size, part.order);
        } else {
            Child(root, partName.c_str(), {});  // keeps the child indices the controller relies on
        }
    }
    eng::Rigidbody2D& back = AddWheel(root, "BackWheel", folder + "_Wheel", art.backWheel, backRadius, art.wheelOrder, tuning);
    eng::Rigidbody2D& front =
        AddWheel(root, "FrontWheel", folder + "_Wheel", art.frontWheel, frontRadius, art.wheelOrder, tuning);
    AddWheelSensor(root, "BackWheelSensor", art.backWheel, backRadius, false);
    AddWheelSensor(root, "FrontWheelSensor", art.frontWheel, frontRadius, true);

    eng::GameObject& driver = Child(root, "Driver", {});
    // Avatar pictures are numbered from 1, hence the + 1 after the remainder. Ids beyond the
    // number of avatars start again from the first picture.
    const int avatar = vehicleId % Catalogue::kTotalAvatar + 1;
    const eng::Vec2 driverSize{art.driverSize, art.driverSize};
    AddSprite(Child(driver, "Head", art.driverHead), "Sprites/Avatar/" + std::to_string(avatar) + "_Head", driverSize,
              art.driverOrder);
    AddSprite(Child(driver, "Body", art.driverBody), "Sprites/Avatar/" + std::to_string(avatar) + "_Body", driverSize,
              art.driverOrder);

    // The box is raised by half the margin and made one margin taller, so its lower edge stays on
    // the roof's lower edge and only the top and sides reach out. A 1.0 x 0.4 roof at y 0.3 gives
    // a 1.16 x 0.48 box at y 0.34, spanning 0.10 to 0.58.
    eng::GameObject& roof = Child(root, "RoofSensor", art.roofCenter + eng::Vec2{0.0f, kRoofSensorMargin * 0.5f});
    auto& roofShape = roof.AddComponent<eng::BoxCollider2D>(
        eng::Vec2{art.roofSize.x + 2.0f * kRoofSensorMargin, art.roofSize.y + kRoofSensorMargin});
    roofShape.IsTrigger(true);
    roofShape.IsProbe(true);
    roofShape.Group(eng::CollisionGroup::Racer);
    // And the ends: a vehicle stood on its tail (or its nose) rests on them, not on the roof.
    const float halfW = art.bodySize.x * 0.5f;
    // The end strips begin 0.25 above the bottom of the body, so ground that meets only the lowest
    // part of nose or tail does not touch them. The check on endTop below skips the strips when a
    // low roof would leave them without height.
    const float endBottom = -art.bodySize.y * 0.5f + 0.25f;
    const float endTop = art.roofCenter.y + art.roofSize.y * 0.5f;
    if (endTop > endBottom)
        for (float side : {-1.0f, 1.0f}) {
            // Centred on the body's edge, each strip reaches 0.08 outwards and 0.08 inwards. The
            // centre is worked out from the body's origin, while a collider's offset counts from
            // its own object, so the roof object's position is subtracted.
            const eng::Vec2 centre{side * halfW, 0.5f * (endBottom + endTop)};
            auto& end = roof.AddComponent<eng::BoxCollider2D>(eng::Vec2{2.0f * kRoofSensorMargin, endTop - endBottom},
                                                              centre - roof.LocalPosition().XY());
            end.IsTrigger(true);
            end.IsProbe(true);
            end.Group(eng::CollisionGroup::Racer);
        }
    // One check serves the roof box and both end strips, since all three shapes sit on this
    // object.
    roof.AddComponent<CarBrokenCheck>();

    eng::GameObject& exhaust = Child(root, "Exhaust", {-art.bodySize.x * 0.5f, -art.bodySize.y * 0.25f});
    exhaust.AddComponent<SmokeController>().smokeTrailPrefab = eng::Prefabs::Find(kSmokeTrailPath);

    const eng::WheelSuspension suspension{tuning.suspensionDampingRatio, tuning.suspensionFrequency,
                                          tuning.suspensionAngleDeg};
    const eng::WheelMotor motor{0.0f, tuning.motorTorqueNm};
    // The joints are components of the root, and each names its wheel as the other body. Both
    // wheels get the same suspension and the same motor torque, so the vehicle is driven on both.
    auto joint = [&](eng::Rigidbody2D& wheel) -> eng::WheelJoint2D& {
        auto& j = root.AddComponent<eng::WheelJoint2D>();
        j.ConnectedBody(&wheel);
        j.Suspension(suspension);
        j.Motor(motor);
        return j;
    };
    controller.backWheel = &joint(back);
    controller.frontWheel = &joint(front);
    root.AddComponent<eng::NetworkPlacement>().bodies = {&back, &front};
    controller.speed = tuning.speed;
    controller.rotationSpeed = tuning.rotationSpeed;
    controller.accelerationSpeed = tuning.accelerationSpeed;
    controller.accelerationBrake = tuning.accelerationBrake;
    controller.playerAudioPitch = tuning.playerAudioPitch;
    controller.fuelUse = tuning.fuelUse;
    controller.softGround = tuning.softGround;
}

}  // namespace

// Starts from VehicleTuning's own defaults and replaces them field by field, so a file may give
// just a few values, and one bad value costs only itself. "name" and "note" are accepted as keys
// but not read here.
VehicleTuning ParseVehicleTuning(const json& doc, const std::string& source, std::vector<std::string>& errors) {
    VehicleTuning t;
    Reader top(doc, source + ": ", errors);
    top.Keys({"name", "note", "speed", "rotationSpeed", "accelerationSpeed", "accelerationBrake", "playerAudioPitch",
              "fuelUse", "softGround", "engineClip", "body", "wheels", "suspension"});
    top.Number("speed", t.speed, 0.0f, 20000.0f);
    top.Number("rotationSpeed", t.rotationSpeed, 0.0f, 20000.0f, true);
    top.Number("accelerationSpeed", t.accelerationSpeed, 0.0f, 2000.0f);
    top.Number("accelerationBrake", t.accelerationBrake, 0.0f, 2000.0f);
    top.Number("playerAudioPitch", t.playerAudioPitch, 0.0f, 4.0f);
    // A tank lasts from a fifth to five times as long as the throttle alone would let it.
    top.Number("fuelUse", t.fuelUse, 0.2f, 5.0f, true);
    top.Number("softGround", t.softGround, 0.0f, 2.0f, true);
    top.Text("engineClip", t.engineClip);
    if (const json* b = top.Find("body")) {
        Reader body(*b, source + ": body: ", errors);
        body.Keys({"mass", "friction", "angularDamping", "ballast"});
        // The nested Reader extends the prefix, so a mass of 0 is reported as "<source>: body:
        // mass must be > 0 and at most 1000".
        body.Number("mass", t.bodyMassKg, 0.0f, 1000.0f);
        body.Number("friction", t.bodyFriction, 0.0f, 10.0f, true);
        body.Number("angularDamping", t.bodyAngularDamping, 0.0f, 100.0f, true);
        body.Number("ballast", t.ballast, 0.0f, 0.9f, true);
    }
    if (const json* w = top.Find("wheels")) {
        Reader wheels(*w, source + ": wheels: ", errors);
        wheels.Keys({"mass", "friction", "motorTorque", "radius"});
        wheels.Number("mass", t.wheelMassKg, 0.0f, 1000.0f);
        wheels.Number("friction", t.wheelFriction, 0.0f, 10.0f, true);
        wheels.Number("motorTorque", t.motorTorqueNm, 0.0f, 100000.0f);
        if (const json* r = wheels.Find("radius")) {
            Reader radius(*r, source + ": wheels: radius: ", errors);
            radius.Keys({"front", "back"});
            // Left out, a radius stays empty and the art's radius applies, separately for front
            // and back.
            radius.Optional("front", t.frontRadius, 0.0f, 5.0f);
            radius.Optional("back", t.backRadius, 0.0f, 5.0f);
        }
    }
    if (const json* s = top.Find("suspension")) {
        Reader suspension(*s, source + ": suspension: ", errors);
        suspension.Keys({"frequency", "dampingRatio", "angle"});
        suspension.Number("frequency", t.suspensionFrequency, 0.0f, 100.0f);
        suspension.Number("dampingRatio", t.suspensionDampingRatio, 0.0f, 10.0f, true);
        suspension.Number("angle", t.suspensionAngleDeg, -360.0f, 360.0f, true);
    }
    return t;
}

// Checks the radii that will really be used, tuning override included, and therefore needs both
// files parsed. It reports each failed condition rather than stopping at the first, and changes
// nothing itself; the caller swaps the art.
bool WheelsArePlaced(const VehicleArt& art, const VehicleTuning& tuning, const std::string& source,
                     std::vector<std::string>& errors) {
    const float front = tuning.frontRadius.value_or(art.frontRadius);
    const float back = tuning.backRadius.value_or(art.backRadius);
    // Two tyres in one place make a vehicle that cannot roll (a race that never ends); a wheel
    // beyond the body's corners pulls it apart.
    const float apart = std::hypot(art.frontWheel.x - art.backWheel.x, art.frontWheel.y - art.backWheel.y);
    // Half the diagonal of the body box, the distance from centre to corner. A 2.0 x 1.0 body
    // reaches about 1.118, so a wheel at (0.9, -0.5), 1.03 away, passes and one at (1.2, 0) fails.
    const float reach = 0.5f * std::hypot(art.bodySize.x, art.bodySize.y);
    bool good = true;
    // Two wheels of radius 0.35 at x -0.3 and 0.3 are 0.6 apart, less than 0.7, and are refused;
    // tyres that just touch pass. The negated comparison also fails for a NaN, which a plain "<"
    // would let through.
    if (!(apart >= front + back)) {
        errors.push_back(source + ": frontWheel and backWheel must be at least their two radii apart (" +
                         std::to_string(front + back) + " m, not " + std::to_string(apart) + "); using a plain shape");
        good = false;
    }
    for (const auto& [what, at] : {std::pair{"frontWheel", art.frontWheel}, std::pair{"backWheel", art.backWheel}})
        if (!(std::hypot(at.x, at.y) <= reach)) {
            errors.push_back(source + ": " + what + " must lie within the body's reach (" + std::to_string(reach) +
                             " m from its centre); using a plain shape");
            good = false;
        }
    return good;
}

namespace {
// Built on first use, so it does not depend on the order in which globals are set up. Until
// RegisterVehicleTemplates fills an entry, it holds the default shape.
std::array<VehicleArt, Catalogue::kVehicles>& Arts() {
    static std::array<VehicleArt, Catalogue::kVehicles> arts;
    return arts;
}
}  // namespace

const VehicleArt& VehicleArtOf(int vehicleId) { return Arts()[static_cast<std::size_t>(Catalogue::IndexOr0(vehicleId, Catalogue::kVehicles))]; }

// Works like ParseVehicleTuning, default first and then field by field, but does not report
// unknown keys. The wheel positions are only range-checked here; whether they suit the body is
// settled in WheelsArePlaced.
VehicleArt ParseVehicleArt(const json& entry, const std::string& source, std::vector<std::string>& errors) {
    VehicleArt art;
    Reader r(entry, source + ": ", errors);
    r.Vec("bodySize", art.bodySize, 0.0f, kMaxArtMetres);
    // Vec's lower bound is inclusive, so [2, 0] gets past it and is caught here. The whole default
    // size is put back rather than one side of it, which keeps the proportions sensible.
    if (art.bodySize.x <= 0.0f || art.bodySize.y <= 0.0f) {
        r.Error("bodySize must be > 0");
        art.bodySize = VehicleArt{}.bodySize;
    }
    r.Vec("frontWheel", art.frontWheel);
    r.Vec("backWheel", art.backWheel);
    if (const json* w = r.Find("wheelRadius")) {
        Reader radius(*w, source + ": wheelRadius: ", errors);
        radius.Number("front", art.frontRadius, 0.0f, 5.0f);
        radius.Number("back", art.backRadius, 0.0f, 5.0f);
    }
    if (const json* roof = r.Find("roof")) {
        const auto within = [](const json& v) {
            return v.is_number() && std::abs(v.get<double>()) <= kMaxArtMetres;
        };
        // The order of the tests matters: the array and length checks must come before [2] and [3]
        // are read. Centre and size are taken together or not at all, so a bad entry keeps the
        // default roof.
        if (roof->is_array() && roof->size() == 4 && std::all_of(roof->begin(), roof->end(), within) &&
            (*roof)[2].get<double>() > 0.0 && (*roof)[3].get<double>() > 0.0) {
            art.roofCenter = {(*roof)[0].get<float>(), (*roof)[1].get<float>()};
            art.roofSize = {(*roof)[2].get<float>(), (*roof)[3].get<float>()};
        } else {
            r.Error("roof must be [x, y, width, height] within " + std::to_string(int(kMaxArtMetres)) +
                    " m, with a size > 0");
        }
    }
    if (const json* parts = r.Find("parts")) {
        // The template has four part children; more would be drawn nowhere.
        if (!parts->is_array() || parts->size() > 4) r.Error("parts must be a list of at most 4");
        else
            for (std::size_t i = 0; i < parts->size(); ++i) {
                Reader p((*parts)[i], source + ": part " + std::to_string(i + 1) + ": ", errors);
                VehicleArt::Part part;
                p.Text("sprite", part.sprite);
                p.Vec("pos", part.position);
                p.Vec("size", part.size, 0.0f, kMaxArtMetres);
                p.Int("order", part.order);
                // A part with bad fields is still added, with defaults in their place, so entry i
                // of the list stays child Part i+1 and the numbers in the messages match.
                art.parts.push_back(part);
            }
    }
    if (const json* d = r.Find("driver")) {
        Reader driver(*d, source + ": driver: ", errors);
        driver.Number("size", art.driverSize, 0.0f, 5.0f);
        driver.Vec("body", art.driverBody);
        driver.Vec("head", art.driverHead);
        driver.Int("order", art.driverOrder);
    }
    if (const json* o = r.Find("order")) {
        Reader order(*o, source + ": order: ", errors);
        order.Int("body", art.bodyOrder);
        order.Int("wheels", art.wheelOrder);
    }
    return art;
}

// The same path is both the prefab's key and the resource name of the tuning file, so renaming a
// template means moving its JSON as well.
std::string VehicleTemplatePath(int vehicleId) {
    return GameController::FOLDER_VEHICLES_PREFAB() + Catalogue::VehicleTemplateName(vehicleId);
}

// Recognises a vehicle by its object's name alone, so a renamed root is no longer found. -1 stands
// for "not a known vehicle", and callers must test for it before using it as an index.
int VehicleIdOf(const eng::GameObject& vehicleRoot) {
    for (int id = 0; id < Catalogue::kVehicles; ++id)
        if (vehicleRoot.Name() == Catalogue::VehicleTemplateName(id)) return id;
    return -1;
}

void RegisterVehicleTemplates() {
    RegisterSmokeTrail();
    std::vector<std::string> errors;
    const std::optional<json> layout = eng::Resources::LoadJson(kLayoutPath);
    for (int id = 0; id < Catalogue::kVehicles; ++id) {
        const std::string name = Catalogue::VehicleTemplateName(id);
        VehicleArt art;
        // The contains test is required, not just polite: on a const json, operator[] with a
        // missing key is undefined behaviour. If the layout file did not load, every vehicle takes
        // the other branch and gets the default art.
        if (layout && layout->is_object() && layout->contains(name))
            art = ParseVehicleArt((*layout)[name], kLayoutPath + ".json: " + name, errors);
        else
            errors.push_back(kLayoutPath + ".json: no entry for " + name + "; using a plain shape");
        const std::string path = VehicleTemplatePath(id);
        VehicleTuning tuning;
        if (const std::optional<json> doc = eng::Resources::LoadJson(path))
            tuning = ParseVehicleTuning(*doc, path + ".json", errors);
        // Has to come before the art is stored and captured, so that VehicleArtOf and the built
        // vehicle agree on the shape. Only the art is replaced; the tuning is kept.
        if (!WheelsArePlaced(art, tuning, kLayoutPath + ".json: " + name, errors)) art = VehicleArt{};
        Arts()[static_cast<std::size_t>(id)] = art;
        // Everything is captured by value because the builder outlives this loop and its locals. A
        // later change to the array behind VehicleArtOf does not reach a registered builder.
        eng::Prefabs::Register({path, [id, name, art, tuning](eng::GameObject& root) {
                                    BuildVehicle(root, id, name, art, tuning);
                                }});
    }
    for (const std::string& e : errors) eng::Log::Error(e);
}
