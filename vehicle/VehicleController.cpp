/*
 * Turns the player's pedal flags, or an opponent's drawn speed, into two stored commands each
 * frame, and turns those commands into wheel motor speed, body torque and drag in the fixed step.
 * OnCreate gathers the components, then OnStart settles the vehicle's role, and the later steps
 * branch on the role flags and the tag it leaves behind. OnUpdate handles the finish first, then
 * freeze and release requests, then the driving commands, with early returns between the stages,
 * so their order decides what still runs. Race-wide flags live in GameController and are cleared
 * by the vehicle that takes them, while the airborne flags are set from outside through the
 * setters.
 */
#include "vehicle/VehicleController.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/network/NetworkSystem.h"
#include "net/NetRecords.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Label.h"
#include "engine/ui/RichText.h"
#include "race/GameManagerOffline.h"
#include "net/GameManagerOnline.h"
#include "net/LobbyManager.h"
#include "race/PlayerInfo.h"
#include "state/GameController.h"

namespace {

// Child positions count from 0, so the driver is the tenth child; a root with nine or fewer
// children is treated as having no driver.
constexpr int kDriverChild = 9;
constexpr int kFirstPartChild = 1;
constexpr int kLastPartChild = 4;

// Opponent speed by level: speed x (base + r / 100) with r drawn from 1 to limit - 1.
struct EnemySpeedRow {
    float base;
    int limit;
};
// Levels 0 to 4 index this table. With speed 1400, level 0 gives 1400 x 0.71 to 1400 x 1.09, that
// is 994 to 1526, so the ranges of neighbouring levels overlap.
constexpr EnemySpeedRow kEnemySpeedRows[] = {{0.7f, 40}, {0.8f, 40}, {1.0f, 50}, {1.2f, 50}, {1.3f, 50}};
constexpr EnemySpeedRow kEnemySpeedTopRow{1.4f, 50};

// An airborne opponent lifts its nose (landing on the back wheels) but not past this angle; the
// faster it goes, the flatter it has to fly to land its longer jumps.
float EnemyTiltLimitDeg(float enemySpeed) {
    if (enemySpeed > 2200.0f) return 10.0f;
    if (enemySpeed > 1800.0f) return 20.0f;
    return 30.0f;
}

// Degrees into -180..180.
float WrapDeg(float degrees) {
    // fmod keeps the sign of its input, hence the correction on the next line: -190 becomes -10,
    // then 350, and returns 170. An input of 180 comes back as -180, so the upper end is never
    // returned.
    float d = std::fmod(degrees + 180.0f, 360.0f);
    if (d < 0.0f) d += 360.0f;
    return d - 180.0f;
}

// A null object or one without a sprite is skipped, so SetDrawLayers can pass children without
// checking them.
void SetLayer(eng::GameObject* object, const std::string& layer) {
    if (!object) return;
    if (auto* sprite = object->GetComponent<eng::SpriteRenderer>()) sprite->sortingLayer = layer;
}

void SetLabel(eng::GameObject& oPlayer, std::string_view path, const std::string& text, eng::Color color) {
    eng::GameObject* object = oPlayer.Find(path);
    if (!object) return;
    auto* label = object->GetComponent<eng::Label>();
    if (!label) return;
    label->text = text;
    label->color = color;
}

}  // namespace

// --- Creation and first frame -------------------------------------------------------------

void VehicleController::OnCreate() {
    if (eng::GameObject* controller = eng::FindWithTag("GameController"))
        gameController = controller->GetComponent<GameController>();
    playerInfo = gameObject().GetComponent<PlayerInfo>();
    playerAudioSource = gameObject().GetComponent<eng::AudioSource>();
    rb = gameObject().GetComponent<eng::Rigidbody2D>();
    assert(playerInfo && rb && "a vehicle template carries a PlayerInfo and a Rigidbody2D on its root");
    // Kept as a template: MoveVehicle changes just the speed in this copy and gives it to both
    // joints, so the front wheel runs with the back wheel's other motor settings.
    if (eng::WheelJoint2D* back = backWheel.Get()) motor = back->Motor();
}

void VehicleController::OnStart() {
    startPosition = gameObject().Position();
    SetPlayerName(gameObject(), playerInfo->PlayerName(), playerInfo->PlayerColor());
    SetPlayerRank(gameObject(), playerInfo->PlayerRank(), playerInfo->PlayerColor());

    const bool isMultiplayer = GameController::IsMultiplayer();
    // The role must be read from the tag here, before a remote racer is re-tagged further down;
    // from then on isRemoteRacer is what tells it from a computer opponent.
    if (gameObject().CompareTag("Player")) {
        isTrueLocalPlayer = !isMultiplayer || IsLocalPlayer();
        isRemoteRacer = !isTrueLocalPlayer;
    } else if (!isMultiplayer) {
        InitEnemySpeed();
    } else if (IsServer()) {
        // On a client neither branch runs for an opponent, so its enemySpeed is not drawn there;
        // OnUpdate does not drive it on a client either.
        CmdInitEnemySpeed();
    }

    if (isTrueLocalPlayer) {
        SetDrawLayers("Player");
        // The player's name and rank stay readable over an opponent's at the start grid.
        if (eng::GameObject* labels = gameObject().Find("Canvas"))
            if (auto* canvas = labels->GetComponent<eng::Canvas>()) canvas->sortingOrder = 1;
        SetDriverAvatar(playerInfo->PlayerAvatar());
        // This adds to the tuning value in place, so it must run once per vehicle: level 5 turns
        // 1400 into 1500. Opponents draw from the unraised speed.
        speed += 20.0f * static_cast<float>(GameController::Part1Level());
        // The suspension part stiffens and damps the model's own springs, so a truck stays a
        // truck: on the first car's springs (4.0 Hz, 0.7) this is 4.0 + 0.1 x level Hz and a
        // damping ratio of 0.7 + 0.1 x level.
        const float level = static_cast<float>(GameController::Part2Level());
        for (eng::WheelJoint2D* joint : {backWheel.Get(), frontWheel.Get()}) {
            if (!joint) continue;
            const eng::WheelSuspension own = joint->Suspension();
            joint->Suspension({own.dampingRatio + 0.1f * level, own.frequency + 0.1f * level, 90.0f});
        }
        if (gameController) gameController->PlayAudioSource("", playerAudioSource, 1.0f, 0.5f, true);
    } else if (isMultiplayer) {
        gameObject().Tag("Enemy");
        // Layers run from Enemy1 to Enemy10. The tenth vehicle still gets Enemy10 but resets the
        // stored counter to 0, so the next one starts again at Enemy1.
        int counter = GameController::OtherPlayerCounter() + 1;
        GameController::OtherPlayerCounter(counter);
        const std::string layer = "Enemy" + std::to_string(counter);
        if (counter > 9) GameController::OtherPlayerCounter(0);
        SetDrawLayers(layer);
        // Avatar 0 leaves the sprites of the template in place.
        if (playerInfo->PlayerAvatar() != 0) SetDriverAvatar(playerInfo->PlayerAvatar());
    }
    // The wheels are drawn over their own body's arches, so they follow the body's layer
    // whoever set it (this vehicle, or the race manager at spawn).
    if (auto* body = gameObject().GetComponent<eng::SpriteRenderer>()) {
        for (eng::WheelJoint2D* joint : {backWheel.Get(), frontWheel.Get()}) {
            if (!joint || !joint->ConnectedBody()) continue;
            std::vector<eng::SpriteRenderer*> sprites;
            joint->ConnectedBody()->gameObject().GetComponentsInChildren(sprites);
            for (eng::SpriteRenderer* sprite : sprites) sprite->sortingLayer = body->sortingLayer;
        }
    }

    // Remembered rather than asked again in OnDestroy, so the vehicle leaves the same list it
    // joined even if the multiplayer state has changed by then.
    isInOnlineList = isMultiplayer;
    (isInOnlineList ? GameManagerOnline::sVehicles : GameManagerOffline::sVehicles).push_back(this);
    isRegistered = true;
}

void VehicleController::OnDestroy() {
    // A vehicle destroyed before its first frame never joined a list, so there is nothing to take
    // back.
    if (!isRegistered) return;
    // The departure is reported while the vehicle is still in the list and its members are intact;
    // afterwards the raw pointer has to go, or the list would keep pointing at a destroyed object.
    if (isInOnlineList && GameManagerOnline::sInstance) GameManagerOnline::sInstance->NoteDeparture(*this);
    auto& list = isInOnlineList ? GameManagerOnline::sVehicles : GameManagerOffline::sVehicles;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void VehicleController::SetDrawLayers(const std::string& layer) {
    eng::GameObject& root = gameObject();
    SetLayer(&root, layer);
    for (int i = kFirstPartChild; i <= kLastPartChild && i < root.ChildCount(); ++i) SetLayer(root.GetChild(i), layer);
    if (root.ChildCount() <= kDriverChild) return;
    eng::GameObject* driver = root.GetChild(kDriverChild);
    // At most the first three children of the driver change layer; any further ones keep their
    // own.
    for (int i = 0; i < std::min(driver->ChildCount(), 3); ++i) SetLayer(driver->GetChild(i), layer);
}

void VehicleController::SetDriverAvatar(int avatar) {
    eng::GameObject& root = gameObject();
    if (root.ChildCount() <= kDriverChild) return;
    eng::GameObject* driver = root.GetChild(kDriverChild);
    if (driver->ChildCount() > 0)
        if (auto* head = driver->GetChild(0)->GetComponent<eng::SpriteRenderer>())
            head->sprite = GameController::LoadAvatarHead(avatar);
    if (driver->ChildCount() > 1)
        if (auto* body = driver->GetChild(1)->GetComponent<eng::SpriteRenderer>())
            body->sprite = GameController::LoadAvatarBody(avatar);
}

// --- Opponents ----------------------------------------------------------------------------

void VehicleController::InitEnemySpeed() {
    const int level = GameController::EnemyLevel();
    // A level below 0 or above 4 takes the top row, so the table is never read out of range.
    const EnemySpeedRow row = level >= 0 && level < static_cast<int>(std::size(kEnemySpeedRows))
                                  ? kEnemySpeedRows[level]
                                  : kEnemySpeedTopRow;
    const int r = eng::Random::Range(1, row.limit);
    enemySpeed = speed * (row.base + static_cast<float>(r) * 0.01f);
}

void VehicleController::CmdInitEnemySpeed() {
    Command(NetRecords::kCmdInitEnemySpeed, "CmdInitEnemySpeed", {}, [this] { InitEnemySpeed(); });
}

void VehicleController::RegisterNetworkCalls() {
    eng::NetworkCalls::RegisterCommand<VehicleController>(NetRecords::kCmdInitEnemySpeed, "CmdInitEnemySpeed",
                                                          [](VehicleController& v, eng::NetReader& args) {
                                                              // A call with arguments left over is refused before
                                                              // a speed is drawn.
                                                              if (!args.Done()) return false;
                                                              v.InitEnemySpeed();
                                                              return true;
                                                          });
}

bool VehicleController::OnSerialize(eng::NetWriter& writer, bool initial) {
    return NetRecords::Write(writer, NetRecords::VehicleControllerRecord{movement, rotation}, ChangeMask(), initial);
}

bool VehicleController::OnDeserialize(eng::NetReader& reader, bool initial) {
    // The record starts from the current values, so a field that the read does not touch is
    // written back unchanged; a failed read returns before either command is altered.
    NetRecords::VehicleControllerRecord record{movement, rotation};
    std::uint32_t mask = 0;
    if (!NetRecords::Read(reader, record, mask, initial)) return false;
    // Assigned directly instead of through Movement(), so a received value does not pass through
    // SetReplicated as if it were a local change.
    movement = record.movement;
    rotation = record.rotation;
    return true;
}

void VehicleController::SetEnemyMovement() {
    if (!isVehicleJump) {
        // Full motor on the back wheel alone stands a strong or light vehicle (low gravity, high
        // levels) on its tail, where it can go on rearing for the rest of the race. Holding the
        // wheels until the front one is down again tips the nose forward, as a player's brake
        // does; a motor merely switched off would let it roll on balanced on its tail.
        const bool rearing = isFrontWheelJump && !isBackWheelJump && WrapDeg(rb->Rotation()) > kEnemyRearUpDeg;
        // The hold command is small but not 0, because MoveVehicle switches the motors off at
        // exactly 0 and the wheels would then turn freely.
        Movement(rearing ? kEnemyHoldCommand : enemySpeed);
        Rotation(0.0f);
        return;
    }
    Movement(0.0f);
    const float noseUpDeg = WrapDeg(rb->Rotation());
    // There is no neutral zone in the air: the opponent is turned one way or the other on each
    // update. At enemySpeed 2000 the limit is 20 degrees, so a nose at 25 is pushed down and one
    // at 15 is lifted.
    Rotation(noseUpDeg > EnemyTiltLimitDeg(enemySpeed) ? rotationSpeed : -rotationSpeed);
}

// --- Frame update -------------------------------------------------------------------------

float VehicleController::X() const { return gameObject().Position().x; }

void VehicleController::PlayEngineLoop() {
    if (gameController) gameController->PlayAudioSource("", playerAudioSource, 1.0f, 0.5f, true);
}

void VehicleController::OnUpdate() {
    // Just the local player's vehicle may take this flag; another vehicle clearing it first would
    // swallow the change. It is handled before the returns below so the sound switch still works
    // after the finish.
    if (isTrueLocalPlayer && GameController::IsToggleSound()) {
        GameController::IsToggleSound(false);
        if (GameController::IsEnableSound()) PlayEngineLoop();
        else if (playerAudioSource) playerAudioSource->Stop();
    }
    if (isPlayerReachBoundary) return;

    const float mapDistance = static_cast<float>(GameController::MapDistance());
    // The player's own finish is the one this device sees: a finish flag from the host that came
    // first must not skip the time, rank and best time of the crossing.
    if (playerInfo->IsPlayerFinish() && (isFinishSeen || !isTrueLocalPlayer)) {
        // With both commands at 0 the motors are off and the vehicle rolls on by its own momentum.
        // On a map of 1000 it is frozen once x is above 1020. This branch returns before
        // StartOrStopVehicle, so freeze and release requests are no longer taken.
        Movement(0.0f);
        Rotation(0.0f);
        if (X() > mapDistance + kBoundaryPastFinish) {
            isPlayerReachBoundary = true;
            SetRigidBody(false);
        }
        return;
    }

    const bool isMultiplayer = GameController::IsMultiplayer();
    if (!isMultiplayer) playerInfo->PlayerDistance(X());

    // isFinishSeen lets the crossing be handled once per device, even where the finish flag itself
    // is left for the host to set.
    if (X() >= mapDistance && !isFinishSeen) {
        isFinishSeen = true;
        if (GameManagerOffline::sInstance) GameManagerOffline::sInstance->GameFinish(*this);
        // Online the host's clock times every racer; a client notes only its own player's
        // crossing, until the host's time for it arrives (GameManagerOnline).
        const bool isHostTimed = isMultiplayer && !IsServer();
        // The host asks the online manager for the time of another player's vehicle; its own
        // vehicle, the computer opponents and offline races use the local race time.
        const float raceTime = isMultiplayer && IsServer() && isRemoteRacer ? GameManagerOnline::HostFinishTime(*this)
                                                                            : GameController::RaceTime();
        if (isTrueLocalPlayer) {
            GameController::PlayerRank(playerInfo->PlayerRank());
            GameController::SpeedRPM(0);
            GameController::PlayerTime(raceTime);
            if (!isHostTimed) GameController::SetBestTime(raceTime);
        }
        // A client leaves the records of other racers alone here; for its own player it notes the
        // crossing at once.
        if (!isHostTimed || isTrueLocalPlayer) {
            playerInfo->PlayerTime(raceTime);
            // The distance is set to the line itself: a vehicle first seen at 1003.2 on a map of
            // 1000 is recorded at 1000.
            playerInfo->PlayerDistance(mapDistance);
            playerInfo->IsPlayerFinish(true);
        }
        if (playerAudioSource && playerAudioSource->IsPlaying()) playerAudioSource->Stop();
        return;
    }

    StartOrStopVehicle();

    if (!gameObject().CompareTag("Player")) {
        if (isMultiplayer && !IsServer()) return;
        // Another player's vehicle moves by its owner's placements; the host only measures it.
        if (isRemoteRacer) {
            playerInfo->PlayerDistance(X());
            return;
        }
        if (X() < kEnemyBackLimitX) {
            const eng::Vec3 p = gameObject().Position();
            gameObject().Position({startPosition.x, startPosition.y, p.z});
        }
        // Measured after the possible return to the start, so the recorded distance matches the
        // new place.
        playerInfo->PlayerDistance(X());
        SetEnemyMovement();
        return;
    }

    if (isMultiplayer) {
        if (IsServer()) playerInfo->PlayerDistance(X());
        if (!IsLocalPlayer()) return;
    }
    UpdatePlayerCommands();
}

void VehicleController::UpdatePlayerCommands() {
    // Behind x = 0 the brake flag is dropped and the motor command zeroed, which keeps the player
    // from reversing further under power. Gas still works, so the vehicle can drive out again.
    if (GameController::Distance() < 0.0f && GameController::IsBrakePressed()) {
        GameController::IsBrakePressed(false);
        Movement(0.0f);
    }
    // Clearing both flags before they are read below sends the vehicle into the coasting branch,
    // so it slows gradually instead of stopping dead.
    if (GameController::IsPlayerFinished() || GameController::IsFuelEmpty()) {
        GameController::IsGasPressed(false);
        GameController::IsBrakePressed(false);
    }

    if (GameController::IsGasPressed()) {
        // The limit is tested before the step, so the command can pass it by less than one step:
        // with speed 1400 and steps of 30 it goes from 1380 to 1410 on frame 47 and stays there.
        // Gas wins when both pedals are pressed. In the air gas lifts the nose and the brake
        // lowers it.
        if (movement < speed) Movement(movement + accelerationSpeed);
        Rotation(isVehicleJump ? -rotationSpeed : 0.0f);
        // The gauge counts frames under the pedal, not real speed, so from rest it needs 180
        // frames to reach its end, long after the motor command has levelled off.
        if (gaugeSpeed < kMaxGauge) ++gaugeSpeed;
    } else if (GameController::IsBrakePressed()) {
        if (movement > -speed) Movement(movement - accelerationBrake);
        Rotation(isVehicleJump ? rotationSpeed : 0.0f);
        if (gaugeSpeed > -kMaxGauge) --gaugeSpeed;
        // The sound needs forward movement still above 500 after this frame's braking. Its latch
        // is cleared in the coasting branch alone, so both pedals must be up before it can play
        // again.
        if (movement > 500.0f && !isBrakeSound && !isVehicleJump) {
            isBrakeSound = true;
            if (gameController) gameController->PlaySoundFile(GameController::SOUND_CAR_BRAKE);
        }
    } else {
        // Coasting takes 4 per frame, and anything within 4 of zero snaps to 0; without that the
        // command would swing back and forth around zero and the motors would never switch off.
        if (movement > 4.0f) Movement(movement - 4.0f);
        else if (movement < -4.0f) Movement(movement + 4.0f);
        else Movement(0.0f);
        Rotation(0.0f);
        if (gaugeSpeed > 0) --gaugeSpeed;
        else if (gaugeSpeed < 0) ++gaugeSpeed;
        isBrakeSound = false;
    }

    if (movement == 0.0f) {
        gaugeSpeed = 0;
        GameController::SpeedRPM(0);
    } else {
        GameController::SpeedRPM(std::abs(gaugeSpeed));
    }
    // The pitch follows the gauge: with a resting pitch of 0.5, a gauge of 72 gives 1.5 and a full
    // 180 gives 3.0.
    if (playerAudioSource) playerAudioSource->Pitch(playerAudioPitch + static_cast<float>(gaugeSpeed) / 72.0f);
    GameController::Distance(X());
}

void VehicleController::StartOrStopVehicle() {
    if (isStopVehicle || (isTrueLocalPlayer && GameController::IsStopVehicle())) {
        // Requests are cleared as they are taken, so each acts once. If both are pending, the
        // vehicle ends up released, because the release is applied last.
        isStopVehicle = false;
        if (isTrueLocalPlayer) GameController::IsStopVehicle(false);
        if (playerAudioSource) playerAudioSource->Pitch(playerAudioPitch);
        SetRigidBody(false);
    }
    if (isStartVehicle || (isTrueLocalPlayer && GameController::IsStartVehicle())) {
        isStartVehicle = false;
        if (isTrueLocalPlayer) GameController::IsStartVehicle(false);
        SetRigidBody(true);
    }
}

void VehicleController::SetRigidBody(bool isActive) {
    const eng::BodyType type = isActive ? eng::BodyType::Dynamic : eng::BodyType::Static;
    for (eng::WheelJoint2D* joint : {frontWheel.Get(), backWheel.Get()})
        if (joint && joint->ConnectedBody()) joint->ConnectedBody()->Type(type);
    rb->Type(type);
}

// --- Fixed step ---------------------------------------------------------------------------

void VehicleController::OnFixedUpdate() {
    if (GameController::IsRaceStarted()) {
        // The label is rewritten when the rank changes, not on every step. This comes before the
        // role checks so that remote racers and opponents on a client show their rank too.
        if (iRank != playerInfo->PlayerRank()) {
            iRank = playerInfo->PlayerRank();
            SetPlayerRank(gameObject(), iRank, playerInfo->PlayerColor());
        }
        bool applies = true;
        if (GameController::IsMultiplayer()) {
            if (isRemoteRacer) return;
            if (gameObject().CompareTag("Player")) {
                if (!IsLocalPlayer()) return;
                if (GameController::IsRespawnRequested()) {
                    // Cleared before acting, so one request gives one respawn.
                    GameController::IsRespawnRequested(false);
                    Respawn();
                }
            } else if (!IsServer()) {
                applies = false;
            }
        }
        if (!applies) return;
        MoveVehicle();
    }
    if (!isTrueLocalPlayer) return;
    // Once the finish is recorded, OnUpdate stops writing the rolling x, so the shown distance can
    // rest at the line while the camera follows the real position.
    GameController::Distance(playerInfo->PlayerDistance());
    // The camera goes on with the car while it rolls out past the line: held at the line, it let
    // the car roll on behind the rank panel.
    if (eng::Camera* camera = eng::Camera::Main()) {
        const eng::Vec3 p = gameObject().Position();
        camera->gameObject().Position({p.x + 5.0f, p.y + 1.0f, -10.0f});
    }
}

void VehicleController::MoveVehicle() {
    eng::WheelJoint2D* joints[] = {backWheel.Get(), frontWheel.Get()};
    const float noseUp = WrapDeg(rb->Rotation());
    // Where the nose is heading: in low gravity it swings up past the limit within a few steps.
    const float noseSoon = noseUp + rb->AngularVelocityDegPerSec() * kStandUpLookSec;
    if (isTrueLocalPlayer && isFrontWheelJump && !isBackWheelJump && std::max(noseUp, noseSoon) > kStandUpDeg &&
        noseUp < 180.0f - kStandUpDeg)
        isStandingCut = true;
    // Cut until the nose is well down again, or it would only rear once more.
    if (!isFrontWheelJump || noseUp < kStandUpDeg * 0.5f || isBackWheelJump) isStandingCut = false;
    // A cut blocks forward drive but not reverse, so braking still works on the back wheel. The
    // movement command itself is kept and takes effect again when the cut ends.
    if (movement != 0.0f && !(isStandingCut && movement > 0.0f)) {
        const bool turbo = isTrueLocalPlayer && GameController::IsTurboActivated();
        // With movement 1400 and a turbo of 500 both motors are set to -1900. The turbo has no
        // effect while movement is 0, as the motors are then off.
        motor.motorSpeedDegPerSec = turbo ? -(movement + GameController::TurboSpeed()) : -movement;
        for (eng::WheelJoint2D* joint : joints) {
            if (!joint) continue;
            joint->UseMotor(true);
            joint->Motor(motor);
        }
    } else {
        for (eng::WheelJoint2D* joint : joints)
            if (joint) joint->UseMotor(false);
    }
    rb->AddTorque(-(rotation * eng::Time::FixedDeltaTime()));
    ApplyDrag();
}

float VehicleController::DragAt(float x) const {
    for (const SoftStretch& s : sSoftGround)
        if (x >= s.minX && x < s.maxX) return sTrackDrag + (s.drag - sTrackDrag) * softGround;
    return sTrackDrag;
}

void VehicleController::ApplyDrag() {
    // Rolling, not air: nothing slows a vehicle in flight.
    const float drag = isVehicleJump ? 0.0f : DragAt(X());
    // The body's damping stands for the wheels as well, since this method sets them together;
    // changing a wheel's damping elsewhere would go unnoticed here.
    if (rb->LinearDamping() == drag) return;
    rb->LinearDamping(drag);
    for (eng::WheelJoint2D* joint : {frontWheel.Get(), backWheel.Get()})
        if (joint && joint->ConnectedBody()) joint->ConnectedBody()->LinearDamping(drag);
}

void VehicleController::Respawn() {
    if (!GameController::IsPlayerFinished()) {
        gameObject().Position(startPosition);
        gameObject().Rotation(0.0f);
        // Releases the bodies in case the vehicle was frozen when the restart was asked for.
        SetRigidBody(true);
        return;
    }
    LobbyManager::LeaveRace();
}

// --- Labels -------------------------------------------------------------------------------

VehicleController* VehicleController::FindLocalPlayer() {
    // The tag alone is not enough: online, another player's vehicle also carries "Player" until
    // its OnStart re-tags it, so the role flag decides.
    for (eng::GameObject* object : eng::FindObjectsWithTag("Player"))
        if (auto* vehicle = object->GetComponent<VehicleController>(); vehicle && vehicle->IsTrueLocalPlayer())
            return vehicle;
    return nullptr;
}

void VehicleController::SetPlayerName(eng::GameObject& oPlayer, const std::string& name, eng::Color color) {
    // The name is escaped so that markup characters in it show as typed instead of being read as
    // label formatting.
    SetLabel(oPlayer, "Canvas/Text Name", eng::EscapeRichText(name), color);
}

void VehicleController::SetPlayerRank(eng::GameObject& oPlayer, int rank, eng::Color color) {
    SetLabel(oPlayer, "Canvas/Text Rank", std::to_string(rank), color);
}
