#pragma once
// MenuUIOffline: the race setup screen of the menu scene.
//
// Single player walks three panels once per visit: track choice (1), vehicle choice (2), then the
// main panel (0) with the chosen track, its best time at the chosen distance, the distance,
// opponent and level cyclers and the start control. Once the main panel was reached, a panel
// reopened from it leads straight back to it. In multiplayer the screen opens on the main panel
// under its own title, the cyclers do nothing and the race choices belong to the lobby.
//
// The shop items announce a choice through the store's isMapChanged / isVehicleChanged flags,
// polled here in the fixed step (each moves the screen one panel on). The rewarded-video offer
// pays a flat 1000 coins once the ads manager reports a completed video.
//
// Scene content: every control below may be left empty and is then skipped. Bind the back
// control to OnClickButtonBack, next to OnClickButtonNext, the cyclers to OnChange..., the watch
// control to OpenRewardedAds and the start control to OnClickStart.

#include <functional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"

class GameController;

class MenuUIOffline : public eng::Component {
public:
    static constexpr int kRewardCoins = 1000;

    eng::Ref<eng::Label> textTitle;
    eng::Ref<eng::Label> textCoin;
    eng::Ref<eng::Button> buttonStart;
    eng::Ref<eng::Button> buttonHelp;
    eng::Ref<eng::Label> textMapDistance;
    eng::Ref<eng::Label> textTotalEnemies;
    eng::Ref<eng::Label> textEnemyLevel;
    eng::ObjectRef PanelMaps;
    eng::Ref<eng::Image> imageMap;
    eng::Ref<eng::Label> textMap;
    eng::Ref<eng::Button> panelMap;
    eng::ObjectRef PanelGarage;
    eng::Ref<eng::Image> imageVehicle;
    eng::Ref<eng::Label> textVehicle;
    eng::ObjectRef panelRewardedOpen;
    eng::ObjectRef panelRewardedNA;
    eng::ObjectRef panelRewardedComplete;
    eng::Ref<eng::Button> buttonWatch;
    eng::ObjectRef panelContent;
    eng::Ref<eng::Label> textContent1;
    eng::Ref<eng::Label> textContent2;
    eng::Ref<eng::Label> textContent3;
    eng::Ref<eng::Label> textContent4;

    // The rewarded-video side of the ads manager. Left empty, no video is ever ready.
    struct RewardedAds {
        std::function<bool()> isLoaded;
        std::function<void()> show;
        // Reads and clears the manager's "video completed" flag.
        std::function<bool()> takeCompleted;
    };
    RewardedAds rewardedAds;

    // Runs after every panel change with the new panel (the scene's focus follows it).
    std::function<void(int panel)> onPanelChanged;

    int ActivePanel() const { return intActivePanel; }
    bool IsMainPanel() const { return isMainPanel; }

    void DisplayPlayerCoin();
    void SetActivePanel(int p_panel);
    void OnClickButtonBack();
    void OnClickButtonNext();
    void OnClickStart();
    void SetAutoEnemyLevel();
    void OpenRewardedAds();

    void OnHookMapDistance(int num);
    void OnHookTotalEnemies(int num);
    void OnHookEnemyLevel(int num);
    void OnHookMapIdx(int idx);
    void RefreshBestTime();
    void OnHookVehicleID(int num);
    void OnHookVehicleName(const std::string& str);

    void OnChangeTotalEnemies();
    void OnChangeEnemyLevel();
    void OnChangeMapDistance();

    // The opponent level the engine part's level calls for (0 "Easy" .. 5 "Legend").
    static int AutoEnemyLevel(int engineLevel);
    // "Best Time (500m):  83:30s", or "... N/A" for 0 (no time yet).
    static std::string BestTimeLine(int distance, float bestTime);
    // The cyclers' next values from the label texts they read back.
    static int NextDistance(const std::string& label);
    static int NextTotalEnemies(const std::string& label);
    static int NextEnemyLevel(const std::string& label);

protected:
    void OnCreate() override;
    void OnStart() override;
    void OnFixedUpdate() override;
    void OnUpdate() override;

private:
    void PlaySound(const std::string& path);

    eng::Ref<GameController> gameController;
    int intActivePanel = 0;
    bool isMainPanel = false;
};
