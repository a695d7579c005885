#include "race/PlayerRank.h"

#include <climits>
#include <string>

#include "race/PlayerInfo.h"
#include "state/Formatting.h"
#include "state/GameController.h"

int PlayerRank::Rank() const {
    const PlayerInfo* info = playerInfo.Get();
    return info ? info->PlayerRank() : INT_MAX;
}

void PlayerRank::OnStart() {
    const PlayerInfo* info = playerInfo.Get();
    if (!info) return;
    const eng::Color color = info->PlayerColor();
    for (eng::Label* label : {textRank.Get(), textName.Get(), textTime.Get(), textDistance.Get()})
        if (label) label->color = color;
    Refresh();
}

void PlayerRank::OnFixedUpdate() { Refresh(); }

void PlayerRank::Refresh() {
    const PlayerInfo* info = playerInfo.Get();
    // A racer destroyed during the race leaves its row showing its last values.
    if (!info) return;
    if (eng::Label* label = textRank.Get()) label->text = std::to_string(info->PlayerRank());
    // Names are typed by players and must not be read as markup.
    if (eng::Label* label = textName.Get()) {
        label->richText = false;
        label->text = info->PlayerName();
    }
    if (info->IsPlayerFinish()) {
        if (eng::Label* label = textTime.Get()) label->text = FormatRaceTime(info->PlayerTime());
        if (eng::Label* label = textDistance.Get())
            label->text = std::to_string(GameController::MapDistance()).append(" m");
        if (eng::GameObject* mark = imageFinish.Get()) mark->SetActive(true);
    } else {
        // Assigning the literal trips a false -Wrestrict in GCC 12.
        if (eng::Label* label = textTime.Get()) label->text = isAway ? std::string("away") : std::string(1, '-');
        if (eng::Label* label = textDistance.Get())
            label->text = std::to_string(static_cast<int>(info->PlayerDistance())).append(" m");
        if (eng::GameObject* mark = imageFinish.Get()) mark->SetActive(false);
    }
}
