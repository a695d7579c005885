#pragma once
// FinishController: fills the result panel once, the first time it is shown: medal, rank title,
// track and level, coins collected, breakdown and refuel counts, race time, best time and the coin
// reward a rewarded video would grant (also stored in RewardedValue), and plays the win or fail
// sound. Its restart and menu handlers serve single-player and multiplayer races.
//
// Scene content: put it on the result panel (inactive until the race manager shows it) and set
// the labels and the medal image; bind the restart button's onClick to OnClickRestart and the
// menu button's to OnClickMenu. An AudioSource on the panel's own object plays the result sound
// even with sound effects switched off; without one it goes through the controller.

#include <string>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"

class GameController;

class FinishController : public eng::Component {
public:
    eng::Ref<eng::Image> imageChampion;
    eng::Ref<eng::Label> textTitle;
    eng::Ref<eng::Label> textMap;
    eng::Ref<eng::Label> textCoin;
    eng::Ref<eng::Label> textBroken;
    eng::Ref<eng::Label> textRefuel;
    eng::Ref<eng::Label> textTime;
    eng::Ref<eng::Label> textBestTime;
    eng::Ref<eng::Label> textFreeBonus;

    void OnClickRestart();
    void OnClickMenu();

    // The rank table: "1st".."3rd", else "<n>th"; the medal picture and the reward by rank.
    static std::string RankText(int rank);
    static std::string MedalPath(int rank);
    static int RewardFor(int rank);

protected:
    void OnCreate() override;
    void OnStart() override;

private:
    std::string GetPlayerRankToString(int rank);
    void SetRewardedText(int rank);

    eng::Ref<GameController> gameController;
};
