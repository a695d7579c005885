#pragma once
// RespawnOnCollision: puts its own object back at startPosition when it enters a trigger tagged
// "Respawn". Position only: rotation and velocity stay.

#include "engine/core/Component.h"
#include "engine/core/Math.h"

class RespawnOnCollision : public eng::Component {
public:
    eng::Vec3 startPosition{-4.0f, -1.0f, 0.0f};

protected:
    void OnTriggerEnter(eng::Collider& other) override;
};
