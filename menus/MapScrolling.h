#pragma once
// MapScrolling: the track carousel (see SnapCarousel). One item per playable track, each made from
// panPrefab and filled by SetMap: the item's first child is the card (a MapSelection, with the
// track picture as its first child and the name label as its second), its second child the unlock
// control (the price label is that control's third child). The current item is stored at once as
// the track index.

#include "engine/core/Prefab.h"
#include "menus/SnapCarousel.h"

class MapScrolling : public SnapCarousel {
public:
    MapScrolling() { panOffset = 10; }
    eng::Prefab panPrefab;

    void SetMap(eng::GameObject& p_objMap, int p_idx);

protected:
    int ItemCount() const override;
    eng::GameObject& CreateItem(eng::GameObject& parent, int i) override;
    int InitialItem() const override;
    void WriteSelection(int selected) override;
};
