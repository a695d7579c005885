#pragma once
// SnapScrolling: the vehicle carousel (see SnapCarousel). One item per template of panPrefabs, in
// vehicle order; the templates are complete. The current item becomes the vehicle number in memory
// only: the stored vehicle changes when the player chooses a card.

#include <vector>

#include "engine/core/Prefab.h"
#include "menus/SnapCarousel.h"

class SnapScrolling : public SnapCarousel {
public:
    SnapScrolling() { panOffset = 50; }
    std::vector<eng::Prefab> panPrefabs;

protected:
    int ItemCount() const override { return static_cast<int>(panPrefabs.size()); }
    eng::GameObject& CreateItem(eng::GameObject& parent, int i) override;
    int InitialItem() const override;
    void WriteSelection(int selected) override;
};
