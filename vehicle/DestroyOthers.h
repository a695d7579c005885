#pragma once
// DestroyOthers: a trigger that removes any vehicle tagged "Player" or "Enemy" touching it (the
// object carrying the touching collider). A vehicle so removed leaves its race for good.

#include "engine/core/Component.h"

class DestroyOthers : public eng::Component {
protected:
    void OnTriggerEnter(eng::Collider& other) override;
};
