#pragma once
// DestroyOnCollision: removes its own object when a collider tagged "Player" touches its trigger.

#include "engine/core/Component.h"

class DestroyOnCollision : public eng::Component {
protected:
    void OnTriggerEnter(eng::Collider& other) override;
};
