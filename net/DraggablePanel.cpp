#include "net/DraggablePanel.h"

#include "engine/render/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

void DraggablePanel::OnDrag(const eng::PointerEventData& e) {
    // Pointer movement is in screen pixels; the panel moves in the canvas's reference units.
    const float scale = eng::Canvas::ScaleFactor(eng::Screen::Width(), eng::Screen::Height());
    auto& rect = eng::RectTransform::Of(gameObject());
    rect.anchoredPosition = rect.anchoredPosition + e.delta * (scale > 0.0f ? 1.0f / scale : 1.0f);
}
