#pragma once
// VehicleController: the drive model of every racing vehicle.
//
// One component serves three roles, fixed in the first-frame step:
//   - the local player's vehicle (tagged "Player"; online also owned by this device): reads the
//     gas and brake flags of the race state, uses the engine and suspension part levels, plays the
//     engine loop and moves the main camera;
//   - a computer opponent (tagged "Enemy" at spawn): drives at a constant speed drawn from its
//     level;
//   - a remote racer (another player's vehicle online): re-tagged "Enemy", driven by its owner.
//
// The frame update decides the two commands, `movement` (motor speed) and `rotation` (air
// torque), per rendered frame and not scaled by frame time; the fixed step applies them, but only
// once the race has started: both wheel motors get the speed -movement (plus the turbo for the
// local player) and the body the torque -rotation x fixed step. Positive movement drives forward
// (+x); positive rotation turns the nose down. Both commands are replicated (change bits 1 and 2).
//
// The template it expects (built from Resources/Prefabs/Vehicles/<Name>.json): on the root this
// component, a PlayerInfo, the body's Rigidbody2D, an AudioSource with the engine loop and a
// SpriteRenderer; the two WheelJoint2Ds on the root, each connected to a wheel body; children 1 to
// 4 with sprites; child 9 (when there are more than 9 children) the driver with head and body
// sprites (and an optional third); "Canvas/Text Name" and "Canvas/Text Rank" labels; the wheel
// sensors and the roof sensor as direct children.
//
// The race distance is x itself: the finish line is at x = GameController::MapDistance(); a
// finished vehicle is frozen for good once it runs 20 units past it.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/network/NetworkBehaviour.h"
#include "engine/physics/WheelJoint2D.h"

namespace eng {
class AudioSource;
class Rigidbody2D;
}  // namespace eng
class GameController;
class PlayerInfo;

class VehicleController : public eng::NetworkBehaviour {
public:
    static constexpr std::uint32_t kMovementBit = 1;
    static constexpr std::uint32_t kRotationBit = 2;
    // Past the line a finished vehicle rolls this far before it is frozen.
    static constexpr float kBoundaryPastFinish = 20.0f;
    // An opponent pushed behind this x is put back at its start.
    static constexpr float kEnemyBackLimitX = -10.0f;
    static constexpr int kMaxGauge = 180;
    // An opponent on its back wheel alone with the nose up past this holds its wheels (a motor
    // command of kEnemyHoldCommand: the motor on, all but still) until the front wheel is down.
    static constexpr float kEnemyRearUpDeg = 35.0f;
    static constexpr float kEnemyHoldCommand = 1.0f;
    // The player's vehicle standing on its back wheel with the nose up past this has its motors cut
    // until the nose drops: full gas must not hold it balanced on its tail, or drive it over
    // backwards, for the rest of the race.
    static constexpr float kStandUpDeg = 35.0f;
    static constexpr float kStandUpLookSec = 0.25f;

    // --- Per-model tuning, set by the template --------------------------------------------
    float speed = 1400.0f;            // top motor command (deg/s); raised by the engine part
    float rotationSpeed = 500.0f;     // magnitude of the air-steering command
    float accelerationSpeed = 30.0f;  // added to movement per frame under gas
    float accelerationBrake = 30.0f;  // taken from movement per frame under brake
    float playerAudioPitch = 0.5f;    // engine loop pitch at rest
    // Thirst: the local player's tank drains this many times as fast as the throttle alone sets.
    float fuelUse = 1.0f;
    // The share of soft ground's extra drag the tyres feel (paddle tyres float on sand).
    float softGround = 1.0f;
    eng::Ref<eng::WheelJoint2D> frontWheel;
    eng::Ref<eng::WheelJoint2D> backWheel;

    // The rolling drag of the track being raced (1/s), set by the track scene: while a wheel is
    // down every vehicle loses this share of its speed per second, so pulling power shows.
    static float TrackDrag() { return sTrackDrag; }
    static void TrackDrag(float drag) { sTrackDrag = drag; }
    // Stretches of soft ground (sand, mud) with their own rolling drag: from x, to x, drag.
    struct SoftStretch {
        float minX = 0.0f;
        float maxX = 0.0f;
        float drag = 0.0f;
    };
    static void TrackSoftGround(std::vector<SoftStretch> stretches) { sSoftGround = std::move(stretches); }
    // The rolling drag this vehicle feels at x.
    float DragAt(float x) const;

    // --- Commands (replicated) ------------------------------------------------------------
    float Movement() const { return movement; }
    void Movement(float value) { SetReplicated(movement, value, kMovementBit); }
    float Rotation() const { return rotation; }
    void Rotation(float value) { SetReplicated(rotation, value, kRotationBit); }

    // --- Requests and flags ---------------------------------------------------------------
    // Freeze and release requests for this vehicle, taken by its next frame update.
    bool IsStopVehicle() const { return isStopVehicle; }
    void IsStopVehicle(bool value) { isStopVehicle = value; }
    bool IsStartVehicle() const { return isStartVehicle; }
    void IsStartVehicle(bool value) { isStartVehicle = value; }
    // Airborne flags, kept by the wheel sensors.
    bool IsVehicleJump() const { return isVehicleJump; }
    void IsVehicleJump(bool value) { isVehicleJump = value; }
    bool IsFrontWheelJump() const { return isFrontWheelJump; }
    void IsFrontWheelJump(bool value) { isFrontWheelJump = value; }
    bool IsBackWheelJump() const { return isBackWheelJump; }
    void IsBackWheelJump(bool value) { isBackWheelJump = value; }

    // --- State, for the race, the HUD and tests -------------------------------------------
    bool IsTrueLocalPlayer() const { return isTrueLocalPlayer; }
    // Another player's vehicle in a multiplayer race (it arrived tagged "Player", owned elsewhere).
    bool IsRemoteRacer() const { return isRemoteRacer; }
    // The local player's vehicle, once its first-frame step has fixed its role; nullptr while
    // there is none (or it is untagged under service).
    static VehicleController* FindLocalPlayer();
    bool IsPlayerReachBoundary() const { return isPlayerReachBoundary; }
    float EnemySpeed() const { return enemySpeed; }
    int GaugeSpeed() const { return gaugeSpeed; }
    bool IsBrakeSound() const { return isBrakeSound; }
    eng::Vec3 StartPosition() const { return startPosition; }
    // The wheel motor as the template gave it (its torque is the model's maximum).
    eng::WheelMotor Motor() const { return motor; }
    PlayerInfo* GetPlayerInfo() const { return playerInfo; }
    eng::Rigidbody2D* Body() const { return rb; }
    eng::AudioSource* EngineAudio() const { return playerAudioSource; }

    // --- Operations -----------------------------------------------------------------------
    // Draws this opponent's constant speed from the opponent level (once per race).
    void InitEnemySpeed();
    // Server command: runs InitEnemySpeed on the host.
    void CmdInitEnemySpeed();
    // Takes the freeze and release requests (this vehicle's, and the race state's for the local
    // player's vehicle): freeze first, then release.
    void StartOrStopVehicle();
    // Release (true: all three bodies dynamic) or freeze (false: all static).
    void SetRigidBody(bool isActive);
    void SetEnemyMovement();
    // Applies the commands to the wheel motors and the body (fixed step).
    void MoveVehicle();
    // A multiplayer restart: back to the start upright, or back to the lobby after the finish.
    void Respawn();
    // Write the "Canvas/Text Name" / "Canvas/Text Rank" label under oPlayer; skipped when absent.
    static void SetPlayerName(eng::GameObject& oPlayer, const std::string& name, eng::Color color);
    static void SetPlayerRank(eng::GameObject& oPlayer, int rank, eng::Color color);

    // The record is NetRecords::VehicleControllerRecord (net/NetRecords.h).
    bool OnSerialize(eng::NetWriter& writer, bool initial) override;
    [[nodiscard]] bool OnDeserialize(eng::NetReader& reader, bool initial) override;
    // Registers the server command CmdInitEnemySpeed (once at start, every device).
    static void RegisterNetworkCalls();

protected:
    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;
    void OnFixedUpdate() override;
    void OnDestroy() override;

private:
    static inline float sTrackDrag = 0.0f;
    static inline std::vector<SoftStretch> sSoftGround;
    bool isStandingCut = false;

    void SetDrawLayers(const std::string& layer);
    void ApplyDrag();
    void SetDriverAvatar(int avatar);
    void UpdatePlayerCommands();
    void PlayEngineLoop();
    float X() const;

    eng::WheelMotor motor;
    float movement = 0.0f;
    float rotation = 0.0f;
    eng::Vec3 startPosition;
    PlayerInfo* playerInfo = nullptr;
    eng::Rigidbody2D* rb = nullptr;
    eng::AudioSource* playerAudioSource = nullptr;
    GameController* gameController = nullptr;
    bool isStopVehicle = false;
    bool isStartVehicle = false;
    bool isVehicleJump = false;
    bool isFrontWheelJump = false;
    bool isBackWheelJump = false;
    bool isTrueLocalPlayer = false;
    bool isRemoteRacer = false;
    bool isFinishSeen = false;  // this device saw the vehicle cross the line
    float enemySpeed = 0.0f;
    bool isPlayerReachBoundary = false;
    int gaugeSpeed = 0;
    bool isBrakeSound = false;
    int iRank = 0;
    bool isInOnlineList = false;  // which race manager's list it joined
    bool isRegistered = false;
};
