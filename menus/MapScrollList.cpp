/*
 * Creates one button per list entry under the content panel and copies the entry's values into
 * whichever controls the button template has.
 */
#include "menus/MapScrollList.h"

void MapScrollList::PopulateList() {
    eng::GameObject* parent = contentPanel.Get();
    for (const MapItem& item : itemList) {
        eng::GameObject& made = eng::Instantiate(objMapButton, {}, 0.0f, parent);
        auto* mapButton = made.GetComponent<MapButton>();
        // An instance without a MapButton stays in the panel, just unfilled.
        if (!mapButton) continue;
        if (eng::Label* name = mapButton->Name.Get()) name->text = item.Name;
        if (eng::Image* image = mapButton->ImageMap.Get()) image->sprite = item.SpriteMap;
        if (eng::Label* best = mapButton->BestTime.Get()) best->text = std::to_string(item.BestTime);
        // Calling an empty std::function throws, so an entry without an action gets no listener.
        if (eng::Button* button = mapButton->button.Get(); button && item.thingToDo) button->onClick.AddListener(item.thingToDo);
    }
}
