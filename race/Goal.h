#pragma once
// Goal: a trigger that opens panelFinish when a collider tagged "Player" enters it.
//
// Scene content: a trigger collider on the same object, and panelFinish (the result panel).

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

class Goal : public eng::Component {
public:
    eng::ObjectRef panelFinish;

protected:
    void OnTriggerEnter(eng::Collider& other) override;
};
