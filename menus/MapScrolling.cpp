/*
 * Supplies the track side of the carousel: how many items there are, how one is built, which comes
 * first and where the selection is stored. CreateItem instantiates the template and lets SetMap
 * fill it by child position, so reordering the template's children breaks the filling.
 */
#include "menus/MapScrolling.h"

#include "engine/ui/Image.h"
#include "menus/MapSelection.h"
#include "menus/MenuWidgets.h"
#include "state/Catalogue.h"
#include "state/Formatting.h"
#include "state/GameController.h"

int MapScrolling::ItemCount() const { return Catalogue::kPlayableMaps; }

eng::GameObject& MapScrolling::CreateItem(eng::GameObject& parent, int i) {
    eng::GameObject& item = eng::Instantiate(panPrefab, {}, 0.0f, &parent);
    SetMap(item, i);
    return item;
}

int MapScrolling::InitialItem() const { return GameController::GetMapIdx(); }

void MapScrolling::WriteSelection(int selected) { GameController::SetMapIdx(selected); }

void MapScrolling::SetMap(eng::GameObject& p_objMap, int p_idx) {
    // Each child and component is tested on its own, so a template lacking one piece still gets
    // the others.
    if (eng::GameObject* card = p_objMap.GetChild(0)) {
        if (auto* selection = card->GetComponent<MapSelection>()) selection->mapIdx = p_idx;
        if (eng::GameObject* picture = card->GetChild(0))
            if (auto* image = picture->GetComponent<eng::Image>())
                image->sprite = GameController::LoadSprite(GameController::FOLDER_MAPS + std::string(Catalogue::MapId(p_idx)));
        if (eng::GameObject* name = card->GetChild(1))
            if (auto* label = name->GetComponent<eng::Label>()) label->text = std::string(Catalogue::MapName(p_idx));
    }
    if (eng::GameObject* unlock = p_objMap.GetChild(1)) {
        if (eng::GameObject* price = unlock->GetChild(2))
            if (auto* label = price->GetComponent<eng::Label>())
                label->text = FormatThousands(GameController::MapsPrice()[Catalogue::IndexOr0(p_idx, Catalogue::kMapRows)]);
        // Load the lock table before reading it, or the unlock control could show an outdated
        // state. An entry of 0 means locked and makes the control visible.
        GameController::LoadLockedMaps();
        unlock->SetActive(GameController::LockedMaps()[Catalogue::IndexOr0(p_idx, Catalogue::kMapRows)] == 0);
    }
}
