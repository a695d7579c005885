#pragma once
// VehicleSelection: the shop side of one vehicle card (see ShopItem). Choosing it stores its
// number and the name shown by textVehicleName ("Mini Car"), and raises the change flags the
// race setup screen and the lobby poll.

#include "engine/ui/Label.h"
#include "menus/ShopItem.h"

class VehicleSelection : public ShopItem {
public:
    int vehicleID = 0;
    eng::Ref<eng::Label> textVehicleName;

    void Button_Vehicle_Click();
    void UnlockVehicle() { Unlock(); }

    std::string DisplayName() const override;

protected:
    int ItemIndex() const override { return vehicleID; }
    bool IsItemLocked() const override;
    int ItemPrice() const override;
    void LoadLocks() const override;
    void UnlockItem() const override;
};
