#pragma once
// MapScrollList: a plain list of track buttons filled from items set in the scene, each with its
// name, picture, best time and click action.

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Prefab.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"

struct MapItem {
    std::string Name;
    eng::SpriteRef SpriteMap;
    int BestTime = 0;
    std::function<void()> thingToDo;
};

// The component on the button template.
class MapButton : public eng::Component {
public:
    eng::Ref<eng::Button> button;
    eng::Ref<eng::Label> Name;
    eng::Ref<eng::Image> ImageMap;
    eng::Ref<eng::Label> BestTime;
};

class MapScrollList : public eng::Component {
public:
    eng::Prefab objMapButton;
    std::vector<MapItem> itemList;
    eng::ObjectRef contentPanel;

    void PopulateList();

protected:
    void OnStart() override { PopulateList(); }
};
