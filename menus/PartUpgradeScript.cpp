/*
 * Sells upgrades for four car parts: a click on a part fills and opens the upgrade panel, and a
 * click on upgrade buys one level of the part opened last. Part numbers pass through one mapping
 * that selects the texts, the stored level and the label alike. Levels and coins live in
 * GameController, while m_PartNo carries the choice between the two clicks, so ButtonPart_Click
 * has to come before ButtonUpgrade_Click.
 */
#include "menus/PartUpgradeScript.h"

#include "engine/resources/PreferenceStore.h"
#include "menus/MenuWidgets.h"
#include "state/Catalogue.h"
#include "state/Formatting.h"
#include "state/GameController.h"
#include "state/SaveNotice.h"

namespace {

// A title ends in an open bracket, which ButtonPart_Click closes after adding the level. The last
// string is a picture name under Sprites/Objects/, so part 3 loads Sprites/Objects/Fuel.
constexpr PartUpgradeScript::PartInfo kParts[4] = {
    {"Engine (", "Engine", "Enhance the car speed with the better engine.", "Engine"},
    {"Suspension (", "Suspension", "Improve the car stability and manuevering.", "Suspension"},
    {"Backup Fuel (", "Backup Fuel", "Equip more backup fuel for the racing.", "Fuel"},
    {"Power Turbo (", "Power Turbo", "Equip more power turbo to increase the speed.", "Turbo"},
};

// Numbers 1 to 3 become 0 to 2 and everything else, 0 and negatives included, becomes 3, so kParts
// is never indexed out of range.
int PartIndex(int p_PartNo) { return p_PartNo >= 1 && p_PartNo <= 3 ? p_PartNo - 1 : 3; }

void PlaySound(const std::string& path) {
    if (GameController* c = GameController::Instance()) c->PlaySoundFile(path);
}

}  // namespace

const PartUpgradeScript::PartInfo& PartUpgradeScript::Part(int p_PartNo) { return kParts[PartIndex(p_PartNo)]; }

int PartUpgradeScript::PartLevel(int p_PartNo) {
    switch (PartIndex(p_PartNo)) {
        case 0: return GameController::Part1Level();
        case 1: return GameController::Part2Level();
        case 2: return GameController::Part3Level();
        default: return GameController::Part4Level();
    }
}

// Stores the level without checking it against intMaxUpgrade; ButtonUpgrade_Click does that before
// calling.
void PartUpgradeScript::PartLevel(int p_PartNo, int level) {
    switch (PartIndex(p_PartNo)) {
        case 0: GameController::Part1Level(level); break;
        case 1: GameController::Part2Level(level); break;
        case 2: GameController::Part3Level(level); break;
        default: GameController::Part4Level(level); break;
    }
}

// Takes the level the part has now, not the one being bought. The price does not depend on which
// part it is.
int PartUpgradeScript::GetUpgradePrice(int p_PartLevel) { return Catalogue::PartPriceForLevel(p_PartLevel); }

std::string PartUpgradeScript::LevelText(int p_PartNo) const {
    return std::to_string(PartLevel(p_PartNo)) + "/" + std::to_string(intMaxUpgrade);
}

eng::Ref<eng::Label>& PartUpgradeScript::PartLabel(int p_PartNo) {
    switch (PartIndex(p_PartNo)) {
        case 0: return textPart1;
        case 1: return textPart2;
        case 2: return textPart3;
        default: return textPart4;
    }
}

void PartUpgradeScript::OnStart() { RefreshLevels(); }

void PartUpgradeScript::RefreshLevels() {
    for (int part = 1; part <= 4; ++part) menus::SetText(PartLabel(part), LevelText(part));
}

void PartUpgradeScript::ButtonPart_Click(int p_PartNo) {
    // Remembered for ButtonUpgrade_Click, which gets no part number of its own.
    m_PartNo = p_PartNo;
    const PartInfo& part = Part(p_PartNo);
    // The title shows the level the part's label shows; without a label, the stored one.
    const std::string level = PartLabel(p_PartNo) ? menus::TextOf(PartLabel(p_PartNo)) : LevelText(p_PartNo);
    menus::SetText(textTitle, part.title + level + ")");
    menus::SetText(textDescription, part.description);
    menus::SetText(textUpgradeCoin, FormatThousands(GetUpgradePrice(PartLevel(p_PartNo))));
    menus::SetSprite(imagePart, GameController::LoadSprite(std::string("Sprites/Objects/") + part.picture));
    PlaySound(GameController::SOUND_UI_OPEN);
    menus::Show(panelPartUpgrade, true);
}

bool PartUpgradeScript::ButtonUpgrade_Click() {
    const int level = PartLevel(m_PartNo);
    const int price = GetUpgradePrice(level);
    const int coins = GameController::GetPlayerCoin();
    // Coins equal to the price are enough and leave 0. A refusal keeps the panel open and changes
    // nothing.
    if (level >= intMaxUpgrade || coins < price) {
        PlaySound(GameController::SOUND_ERROR);
        return false;
    }
    // On the disk before the screen says it is done; a write that fails undoes it.
    eng::PreferenceStore::Change upgrade(eng::PreferenceStore::Global());
    // Level and coins change under the same Change, so they are kept or undone together. With
    // level 2, 900 coins and a price of 300, success leaves level 3 and 600 coins; a failed write
    // leaves 2 and 900.
    PartLevel(m_PartNo, level + 1);
    GameController::SetPlayerCoin(coins - price);
    if (!upgrade.Keep()) {
        // Both labels are filled from the store after the undo, so they show the old level and the
        // old coins.
        menus::SetText(PartLabel(m_PartNo), LevelText(m_PartNo));
        menus::SetText(textCoin, GameController::PlayerCoinToString());
        PlaySound(GameController::SOUND_ERROR);
        menus::Show(panelPartUpgrade, false);
        SaveNotice::SayUndone("The upgrade");
        return false;
    }
    menus::SetText(PartLabel(m_PartNo), LevelText(m_PartNo));
    menus::SetText(textCoin, GameController::PlayerCoinToString());
    PlaySound(GameController::SOUND_AUDIO_PURCHASE);
    menus::Show(panelPartUpgrade, false);
    return true;
}
