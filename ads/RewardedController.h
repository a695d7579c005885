#pragma once
// RewardedController: a rewarded-video offer on a screen. The watch controls appear once a video
// has loaded; pressing one plays the video and hides them for as long as the screen lives, so the
// offer pays at most once per visit. When the ad SDK reports the video watched to its end, the
// bonus goes to the stored coins, the coin label and the bonus message are set, the pickup sound
// plays and panelRewardedComplete opens. A video closed early, or none available, pays nothing.
//
// The bonus is GameController::RewardedValue() (set by the result panel from the player's rank),
// or fixedRewardValue when that is set (the race setup menu's flat 1000).
//
// Scene content: put it on the offer's panel, inside a scene that has an AdsManagerScript; bind
// both watch controls' onClick to OpenRewardedAds. The watch controls are hidden when the
// component is created; panelRewardedNA and panelRewardedComplete should start hidden.

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"

class RewardedController : public eng::Component {
public:
    eng::ObjectRef panelRewardedNA;        // shown when no rewarded video is ready
    eng::ObjectRef panelRewardedComplete;  // shown after the bonus was granted
    eng::Ref<eng::Button> buttonWatch;
    eng::Ref<eng::Button> buttonGetBonus;  // shown and hidden with buttonWatch
    eng::Ref<eng::Label> textCoin;            // the player's coins
    eng::Ref<eng::Label> textBonusRewarded;   // "You have rewarded 4,000 !"
    bool isButtonWatchActive = false;         // the watch controls were shown once
    int fixedRewardValue = 0;                 // 0: GameController::RewardedValue()

    // Bound to the watch controls.
    void OpenRewardedAds();

    // "You have rewarded " + value as "#,###" + " !".
    static std::string BonusText(int value);

protected:
    void OnCreate() override;
    void OnUpdate() override;

private:
    void ShowWatchControls(bool shown);
};
