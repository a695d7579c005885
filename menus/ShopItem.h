#pragma once
// The shop side of one track or vehicle card: choosing it for the next race, and unlocking a
// locked one for coins through a confirmation panel (or the refusal panel when the coins fall
// short). MapSelection and VehicleSelection differ only in the item they stand for.
//
// A purchase is one write to the store: the lower balance and the unlocked item reach the disk
// together, and are on it before the card hides its unlock control, so a process killed at any
// moment keeps both or neither.
//
// Scene content: buttonUnlock is the control shown over a locked card; its third child (index 2)
// holds the price label. panelUnlock and panelUnlockFailed are the confirmation and refusal
// panels. Bind the card to the choose operation, buttonUnlock to DisplayUnlockPanel and the
// confirmation's accept control to the unlock operation. The screen's coin label is found by the
// tag "TextCoin".

#include <functional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Label.h"

class GameController;

class ShopItem : public eng::Component {
public:
    eng::ObjectRef buttonUnlock;
    eng::ObjectRef panelUnlock;
    eng::ObjectRef panelUnlockFailed;
    // Runs when a confirmation or refusal panel is shown (the scene fills in its texts).
    std::function<void(ShopItem&, eng::GameObject& panel)> onPanelShown;

    int UnlockPrice() const { return iUnlockPrice; }
    // The item's name as the shop shows it ("City", "Mini Car").
    virtual std::string DisplayName() const = 0;
    bool IsLocked() const;

    // Shows the confirmation panel when the stored coins reach the price, else the refusal panel.
    void DisplayUnlockPanel();
    // The confirmation: pays the price and unlocks the item; false (nothing changed, the error
    // sound) when the coins fall short.
    bool Unlock();

protected:
    void OnCreate() override;
    void OnStart() override;

    void PlaySound(const std::string& path);

    virtual int ItemIndex() const = 0;
    virtual bool IsItemLocked() const = 0;
    virtual int ItemPrice() const = 0;
    virtual void LoadLocks() const = 0;
    virtual void UnlockItem() const = 0;

    eng::Ref<GameController> gameController;
    eng::Ref<eng::Label> textCoin;
    eng::Ref<eng::Label> textUnlockPrice;
    int iUnlockPrice = 0;
};
