#pragma once
// MapSelection: the shop side of one track card (see ShopItem). Choosing it stores it as the
// track at once and raises the change flags the race setup screen and the online setup poll.

#include "menus/ShopItem.h"

class MapSelection : public ShopItem {
public:
    int mapIdx = 0;

    void Button_Map_Click();
    void UnlockMap() { Unlock(); }

    std::string DisplayName() const override;

protected:
    int ItemIndex() const override { return mapIdx; }
    bool IsItemLocked() const override;
    int ItemPrice() const override;
    void LoadLocks() const override;
    void UnlockItem() const override;
};
