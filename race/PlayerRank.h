#pragma once
// PlayerRank: one row of the rank panel, showing one racer's rank, name, finish time (or "-")
// and distance, in the racer's colour, with the finish mark once it is through.
//
// The row template (GameManagerOffline::rowPrefab) builds a RectTransform root carrying this
// component and sets the four labels and the finish mark; the manager sets playerInfo when it
// creates the row.

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"

class PlayerInfo;

class PlayerRank : public eng::Component {
public:
    eng::Ref<PlayerInfo> playerInfo;
    eng::Ref<eng::Label> textRank;
    eng::Ref<eng::Label> textName;
    eng::Ref<eng::Label> textTime;
    eng::Ref<eng::Label> textDistance;
    // The racer's player is away (a dropped connection being held): "away" stands for the time.
    bool isAway = false;
    eng::ObjectRef imageFinish;  // hidden until the racer has finished

    // The racer's rank for sorting; racers whose info is gone sort last.
    int Rank() const;
    // Writes the labels from the racer info (also done every fixed step).
    void Refresh();

protected:
    void OnStart() override;
    void OnFixedUpdate() override;
};
