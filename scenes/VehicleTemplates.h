#pragma once
// The 13 vehicle templates, "Prefabs/Vehicles/<Name>" (Name without spaces, as in the catalogue),
// built from two content files:
//   Resources/Sprites/Vehicles/layout.json   the art's geometry per model: body size, wheel
//                                            places and radii, the four parts, the driver's seat,
//                                            the roof box
//   Resources/Prefabs/Vehicles/<Name>.json   how the model drives: see VehicleTuning below
//
// The tuning file ({} is valid; every key is optional and has the default shown):
//   { "speed": 1400, "rotationSpeed": 500, "accelerationSpeed": 30, "accelerationBrake": 30,
//     "playerAudioPitch": 0.5, "engineClip": "Sounds/CarEngine",
//     "body":   { "mass": 4, "friction": 0.4, "angularDamping": 0.2, "ballast": 0.5 },
//     "wheels": { "mass": 0.6, "friction": 1.0, "motorTorque": 25,
//                 "radius": { "front": <layout>, "back": <layout> } },
//     "suspension": { "frequency": 4, "dampingRatio": 0.7, "angle": 90 } }
// "ballast" is the share of the body's mass carried low in its floor, which keeps the centre of
// mass near the axles. A bad value (unknown key, wrong type, out of range) is reported once and
// the default used, so a typo never leaves a vehicle undriveable.
//
// The layout each template gets (the vehicle controller and its sensors find parts by it):
//   root: VehicleController, PlayerInfo, Rigidbody2D (the body), PolygonCollider2D (the body's
//         outline plus ballast), AudioSource (engine loop), SpriteRenderer (body), WheelJoint2D x2
//   child 0 "Canvas" (world space): "Text Name", "Text Rank", kept upright above the body
//   children 1..4 "Part1".."Part4": sprites           child 5 "BackWheel", 6 "FrontWheel"
//   child 7 "BackWheelSensor", 8 "FrontWheelSensor": CarGroundCheck on a trigger circle
//   child 9 "Driver": 0 "Head", 1 "Body"               child 10 "RoofSensor": CarBrokenCheck
//   child 11 "Exhaust": SmokeController with its smoke trail
// Every collider of a vehicle is in the racers' group: vehicles never touch each other.

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"

struct VehicleTuning {
    float speed = 1400.0f;
    float rotationSpeed = 500.0f;
    float accelerationSpeed = 30.0f;
    float accelerationBrake = 30.0f;
    float playerAudioPitch = 0.5f;
    float fuelUse = 1.0f;
    float softGround = 1.0f;  // share of soft ground's extra drag the tyres feel
    std::string engineClip = "Sounds/CarEngine";
    float bodyMassKg = 4.0f;
    float bodyFriction = 0.4f;
    float bodyAngularDamping = 0.2f;
    float ballast = 0.5f;
    float wheelMassKg = 0.6f;
    float wheelFriction = 1.0f;
    float motorTorqueNm = 25.0f;
    std::optional<float> frontRadius;  // unset: the art's
    std::optional<float> backRadius;
    float suspensionFrequency = 4.0f;
    float suspensionDampingRatio = 0.7f;
    float suspensionAngleDeg = 90.0f;
};

// The art's geometry of one model, in metres relative to the body's centre.
struct VehicleArt {
    struct Part {
        std::string sprite;
        eng::Vec2 position;
        eng::Vec2 size;
        int order = 2;
    };
    eng::Vec2 bodySize{2.0f, 1.0f};
    float frontRadius = 0.35f;
    float backRadius = 0.35f;
    eng::Vec2 frontWheel{0.6f, -0.4f};
    eng::Vec2 backWheel{-0.6f, -0.4f};
    std::vector<Part> parts;
    eng::Vec2 roofCenter{0.0f, 0.25f};
    eng::Vec2 roofSize{1.6f, 0.5f};
    float driverSize = 0.44f;
    eng::Vec2 driverBody{0.0f, 0.0f};
    eng::Vec2 driverHead{0.0f, 0.28f};
    int bodyOrder = 0;
    int driverOrder = 1;
    int wheelOrder = 3;
};

// Reads a tuning document; problems go to errors ("Prefabs/Vehicles/MiniCar.json: wheels:
// motorTorque must be > 0") and leave that value at its default.
VehicleTuning ParseVehicleTuning(const nlohmann::json& doc, const std::string& source,
                                 std::vector<std::string>& errors);
// One model's entry of layout.json; problems go to errors and leave the defaults.
VehicleArt ParseVehicleArt(const nlohmann::json& entry, const std::string& source, std::vector<std::string>& errors);
// The wheels with the radii they will have (the tuning's, else the art's) are apart by at least
// their two radii and within the body's half diagonal of its centre; otherwise false, and why in
// errors (the model is then built from the default art).
bool WheelsArePlaced(const VehicleArt& art, const VehicleTuning& tuning, const std::string& source,
                     std::vector<std::string>& errors);

// Registers the 13 templates (reading the content files now; a missing or damaged file is
// logged and its defaults used). Call once the resource root is set, before a scene spawns
// vehicles; calling it again re-reads the files.
void RegisterVehicleTemplates();

// The art's geometry of vehicle vehicleId (0..12) as the templates were last registered with it.
const VehicleArt& VehicleArtOf(int vehicleId);

// "Prefabs/Vehicles/MiniCar" for vehicle 0.
std::string VehicleTemplatePath(int vehicleId);
// The vehicle number of an object made from one of the templates (its root is named after the
// template), or -1.
int VehicleIdOf(const eng::GameObject& vehicleRoot);
