/*
 * Polls the ad manager's completion flag each frame and turns one finished video into one payment:
 * clear the flag, add the bonus to the stored coins, save, then refresh the labels. The sound and
 * the completion panel follow only when the save succeeded. Pressing a watch control goes through
 * OpenRewardedAds, which only starts the video; the payment comes back later through OnUpdate.
 */
#include "ads/RewardedController.h"

#include <climits>

#include "ads/AdsManagerScript.h"
#include "state/Formatting.h"
#include "engine/resources/PreferenceStore.h"
#include "state/GameController.h"
#include "state/SaveNotice.h"

// Zero leaves two spaces before the exclamation mark, since the number itself is empty.
std::string RewardedController::BonusText(int value) {
    // "#,###" shows nothing for zero.
    return "You have rewarded " + (value == 0 ? std::string() : FormatThousands(value)) + " !";
}

void RewardedController::OnCreate() {
    if (!isButtonWatchActive) ShowWatchControls(false);
}

void RewardedController::OnUpdate() {
    if (AdsManagerScript::IsRewardedAdsCompleted()) {
        // Cleared before paying, so neither the next frame nor another polling screen pays for the
        // same video.
        AdsManagerScript::IsRewardedAdsCompleted(false);
        const int bonus = fixedRewardValue != 0 ? fixedRewardValue : GameController::RewardedValue();
        if (eng::Label* label = textBonusRewarded.Get()) label->text = BonusText(bonus);
        // A balance near the top of the range stays there rather than wrapping negative.
        const long long coins = static_cast<long long>(GameController::GetPlayerCoin()) + bonus;
        // Opened before the balance is written; the result of Keep then chooses between the
        // success feedback and the notice.
        eng::PreferenceStore::Change reward(eng::PreferenceStore::Global());
        GameController::SetPlayerCoin(static_cast<int>(coins > INT_MAX ? INT_MAX : coins < INT_MIN ? INT_MIN : coins));
        const bool saved = reward.Keep();
        if (eng::Label* label = textCoin.Get()) label->text = GameController::PlayerCoinToString();
        if (!saved) {
            SaveNotice::SayUndone("The reward");
            return;
        }
        if (GameController* controller = GameController::Instance())
            controller->PlaySoundFile(GameController::SOUND_PICKUP);
        if (eng::GameObject* panel = panelRewardedComplete.Get()) panel->SetActive(true);
    }
    // isButtonWatchActive is never reset here, so controls hidden by OpenRewardedAds stay hidden
    // when another video loads.
    if (!isButtonWatchActive && AdsManagerScript::IsRewardedAdsLoaded()) {
        isButtonWatchActive = true;
        ShowWatchControls(true);
    }
}

void RewardedController::OpenRewardedAds() {
    AdsManagerScript* ads = AdsManagerScript::Instance();
    if (!ads || !AdsManagerScript::IsRewardedAdsLoaded()) {
        if (eng::GameObject* panel = panelRewardedNA.Get()) panel->SetActive(true);
        return;
    }
    ads->ShowRewardedAds();
    ShowWatchControls(false);
}

void RewardedController::ShowWatchControls(bool shown) {
    if (eng::Button* button = buttonWatch.Get()) button->gameObject().SetActive(shown);
    if (eng::Button* button = buttonGetBonus.Get()) button->gameObject().SetActive(shown);
}
