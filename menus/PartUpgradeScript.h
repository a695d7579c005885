#pragma once
// PartUpgradeScript: the part upgrades of the garage. Four parts (1 engine, 2 suspension, 3 backup
// fuel, 4 power turbo; any other number is the turbo) each go from level 1 to intMaxUpgrade. The
// upgrade panel shows the chosen part's name and level, description, picture and the price of
// its next level; a refused upgrade (at the cap, or coins short) only plays the error sound and
// leaves the panel open. A paid upgrade stores the new level and the lower balance in one write.
//
// Scene content: bind each part's control to ButtonPart_Click(n) and the panel's upgrade control
// to ButtonUpgrade_Click. Every label and the panel may be left empty.

#include <string>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"

class PartUpgradeScript : public eng::Component {
public:
    eng::Ref<eng::Label> textCoin;
    eng::Ref<eng::Label> textPart1;
    eng::Ref<eng::Label> textPart2;
    eng::Ref<eng::Label> textPart3;
    eng::Ref<eng::Label> textPart4;
    eng::ObjectRef panelPartUpgrade;
    eng::Ref<eng::Label> textTitle;
    eng::Ref<eng::Label> textDescription;
    eng::Ref<eng::Label> textUpgradeCoin;
    eng::Ref<eng::Image> imagePart;
    int intMaxUpgrade = 20;

    struct PartInfo {
        const char* title;        // "Engine ("
        const char* name;         // "Engine"
        const char* description;
        const char* picture;      // under "Sprites/Objects/"
    };
    // Engine, suspension and backup fuel are parts 1 to 3; any other number is the power turbo.
    static const PartInfo& Part(int p_PartNo);
    static int PartLevel(int p_PartNo);
    static void PartLevel(int p_PartNo, int level);

    static int GetUpgradePrice(int p_PartLevel);
    int PartNo() const { return m_PartNo; }
    // "3/20".
    std::string LevelText(int p_PartNo) const;

    void ButtonPart_Click(int p_PartNo);
    // true when the part was raised.
    bool ButtonUpgrade_Click();
    // Refreshes the four level labels from the store.
    void RefreshLevels();

protected:
    void OnStart() override;

private:
    eng::Ref<eng::Label>& PartLabel(int p_PartNo);
    int m_PartNo = 1;
};
