#pragma once
// CoinController: a coin on the track. Taken (destroyed) when a collider tagged "Player" whose own
// object carries the racer's PlayerInfo enters it and the racer info accepts the coins.
//
// Scene content: the coin object needs a trigger collider and its sprite; coinValue may be set.

#include "engine/core/Component.h"

class CoinController : public eng::Component {
public:
    int coinValue = 5;

protected:
    void OnTriggerEnter(eng::Collider& other) override;
};
