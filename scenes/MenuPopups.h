#pragma once
// The menu scene's popups and the pieces of its panels that open them: the shop's confirmation
// and refusal, the part upgrades, the profile, the settings with the links, the multiplayer help
// and the rewarded-video notices; and the main panel with the race card.

#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "menus/ShopItem.h"

class MenuUIOffline;
class PartUpgradeScript;
class ProfileScript;
class SettingScript;

namespace scenes {

// The one confirmation and refusal panel of a carousel's cards, filled for the card that asked.
class UnlockPopups : public eng::Component {
public:
    eng::ObjectRef panelUnlock;
    eng::ObjectRef panelUnlockFailed;
    eng::Ref<eng::Label> textQuestion;
    eng::Ref<eng::Label> textRefusal;
    eng::Ref<eng::Button> buttonBuy;
    eng::Ref<eng::Button> buttonOk;

    // Gives the card these panels.
    void Attach(ShopItem& item);
    // The confirmation's buy control: the purchase for the card that asked.
    void Buy();
    void Cancel();

private:
    void Shown(ShopItem& item, eng::GameObject& panel);
    eng::Ref<ShopItem> m_Pending;
};

struct MenuPopups {
    UnlockPopups* mapShop = nullptr;
    UnlockPopups* vehicleShop = nullptr;
    PartUpgradeScript* upgrade = nullptr;
    ProfileScript* profile = nullptr;
    SettingScript* settings = nullptr;
    eng::ObjectRef help;
    eng::ObjectRef rewardedNA;
    eng::ObjectRef rewardedComplete;

    void OpenSettings() const;
};

MenuPopups BuildMenuPopups(eng::GameObject& layer, eng::Ref<MenuUIOffline> menu);
// The avatar and name in the top bar; a click opens the profile.
void BuildProfileChip(eng::GameObject& bar, const MenuPopups& popups, eng::Vec2 position);
// The garage's four part tiles along the bottom of the vehicle panel.
void BuildPartRow(eng::GameObject& panel, const MenuPopups& popups);
// The race card: track, vehicle, the three cyclers, the rewarded offer and the start control.
// Returns the start control; *lobbyRoot gets the multiplayer area.
eng::Button& BuildMainPanel(eng::GameObject& panel, MenuUIOffline& menu, const MenuPopups& popups,
                            eng::GameObject** lobbyRoot);

}  // namespace scenes
