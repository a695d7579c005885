#pragma once
// SmokeController: a smoke trail behind the local player's vehicle while the turbo runs. It sits
// on a child of the vehicle (the exhaust); the trail is created from smokeTrailPrefab as a child
// of that object when the turbo starts and destroyed 0.2 s after it stops. Vehicles that are not
// the local player's never show it.
//
// Content: the vehicle template sets smokeTrailPrefab (e.g. a ParticleSystem in world space).

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Prefab.h"

class SmokeController : public eng::Component {
public:
    static constexpr float kTrailLingerSec = 0.2f;

    const eng::Prefab* smokeTrailPrefab = nullptr;

    // The parent vehicle is tagged "Player" and, in a multiplayer race, its racer info is this
    // device's player.
    bool CheckLocalPlayer() const;
    bool IsLocalPlayer() const { return isLocalPlayer; }
    eng::GameObject* SmokeTrail() const { return smokeTrail.Get(); }

protected:
    void OnStart() override;
    void OnUpdate() override;

private:
    bool isLocalPlayer = false;
    eng::ObjectRef smokeTrail;
    bool isTrailEnding = false;  // the trail's delayed destroy is pending
};
