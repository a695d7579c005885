/*
 * Carries one shop card from its price label to a paid unlock. OnStart sets iUnlockPrice for a
 * locked card, and DisplayUnlockPanel and Unlock later compare that value with the stored coins,
 * so it has to run before them. Subclasses supply the price, the lock test and the unlocking
 * itself, while the code here handles coins, panels, labels and sounds.
 */
#include "menus/ShopItem.h"

#include "engine/core/Engine.h"
#include "engine/resources/PreferenceStore.h"
#include "menus/MenuWidgets.h"
#include "state/Formatting.h"
#include "state/GameController.h"
#include "state/SaveNotice.h"

void ShopItem::OnCreate() {
    if (eng::GameObject* o = eng::FindWithTag("GameController")) {
        gameController = o->GetComponent<GameController>();
        if (gameController) LoadLocks();
    }
    if (eng::GameObject* o = eng::FindWithTag("TextCoin")) textCoin = o->GetComponent<eng::Label>();
}

// The price is looked up only for a locked card that has buttonUnlock; otherwise iUnlockPrice
// keeps its initial 0.
void ShopItem::OnStart() {
    eng::GameObject* unlock = buttonUnlock.Get();
    if (!unlock) return;
    if (IsItemLocked()) {
        iUnlockPrice = ItemPrice();
        if (eng::GameObject* price = unlock->GetChild(2)) textUnlockPrice = price->GetComponent<eng::Label>();
        menus::SetText(textUnlockPrice, FormatThousands(iUnlockPrice));
        unlock->SetActive(true);
    } else {
        unlock->SetActive(false);
    }
}

bool ShopItem::IsLocked() const { return IsItemLocked(); }

void ShopItem::DisplayUnlockPanel() {
    // Equal is enough: at a price of 500, 500 coins open the confirmation and 499 the refusal.
    eng::GameObject* panel = GameController::GetPlayerCoin() < iUnlockPrice ? panelUnlockFailed.Get() : panelUnlock.Get();
    if (!panel) return;
    panel->SetActive(true);
    if (onPanelShown) onPanelShown(*this, *panel);
}

bool ShopItem::Unlock() {
    // The confirmation panel was opened with enough coins, but the balance may have changed since
    // (a damaged store, a second panel); a purchase never takes it below zero.
    const int coins = GameController::GetPlayerCoin();
    // A negative price is refused too, since subtracting it would add coins. Returning before the
    // store change is opened leaves nothing to undo.
    if (coins < iUnlockPrice || iUnlockPrice < 0) {
        PlaySound(GameController::SOUND_ERROR);
        menus::Show(panelUnlock, false);
        return false;
    }
    // On the disk before the screen says it is done; a write that fails undoes it.
    eng::PreferenceStore::Change purchase(eng::PreferenceStore::Global());
    GameController::SetPlayerCoin(coins - iUnlockPrice);
    UnlockItem();
    if (!purchase.Keep()) {
        GameController::ReloadLocks();
        menus::SetText(textCoin, GameController::PlayerCoinToString());
        PlaySound(GameController::SOUND_ERROR);
        menus::Show(panelUnlock, false);
        SaveNotice::SayUndone("The purchase");
        return false;
    }
    menus::SetText(textCoin, GameController::PlayerCoinToString());
    PlaySound(GameController::SOUND_AUDIO_PURCHASE);
    menus::Show(buttonUnlock, false);
    menus::Show(panelUnlock, false);
    return true;
}

void ShopItem::PlaySound(const std::string& path) {
    if (GameController* c = gameController.Get()) c->PlaySoundFile(path);
}
