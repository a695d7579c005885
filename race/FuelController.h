#pragma once
// FuelController: a fuel can on the track. Taken (destroyed) when a collider tagged "Player"
// whose own object carries the racer's PlayerInfo enters it; the fill is capped at a full tank by
// the racer info, so a can taken with a nearly full tank is used up all the same.
//
// Scene content: the can needs a trigger collider and its sprite; fuelValue may be set.

#include "engine/core/Component.h"

class FuelController : public eng::Component {
public:
    int fuelValue = 150;

protected:
    void OnTriggerEnter(eng::Collider& other) override;
};
