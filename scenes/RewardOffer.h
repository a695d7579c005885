#pragma once
// The rewarded-video offer of a panel: a watch button showing the bonus ("Free $4,000") with a
// round play button beside it, the "not available" note and the "rewarded" note with the coin
// balance, all run by a RewardedController on the offer's own element.

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/ui/Label.h"

class RewardedController;

struct RewardOffer {
    RewardedController* controller = nullptr;
    eng::Label* textBonus = nullptr;  // on the watch button: the bonus on offer
};

// A 310x130 element centred at position from anchor in parent.
RewardOffer BuildRewardOffer(eng::GameObject& parent, eng::Vec2 anchor, eng::Vec2 position);
