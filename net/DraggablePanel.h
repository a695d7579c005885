#pragma once
// DraggablePanel: a panel the player can move by dragging it.

#include "engine/core/GameObject.h"
#include "engine/ui/UiBehaviour.h"

class DraggablePanel : public eng::UiBehaviour {
public:
    bool TakesDrag() const override { return true; }
    void OnDrag(const eng::PointerEventData& e) override;
};
