#pragma once
// GameManagerOffline: the single-player race manager of a track scene. It spawns the player's
// vehicle and the opponents at the start, ranks every racer by x each frame (finished racers keep
// the rank they crossed with), keeps the rank panel, counts finishers, marks the race completed,
// and celebrates the player's finish before the result panel opens.
//
// Every track scene carries one, also in a multiplayer race, because vehicles always report their
// finish to sInstance; there it hands the calls on to the online manager.

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Prefab.h"

class VehicleController;
class PlayerRank;
class GameController;

class GameManagerOffline : public eng::Component {
public:
    // The manager of the current scene, set in its creation step; nullptr when none.
    static GameManagerOffline* sInstance;
    // Every vehicle of a single-player race; each vehicle adds itself in its first-frame step and
    // removes itself when destroyed. Sorted by the ranking every frame.
    static std::vector<VehicleController*> sVehicles;

    // Called by a vehicle in the frame in which it crosses the line.
    void GameFinish(VehicleController& vehicle);
    void DisplayRankPanel(bool isDisplay);
    void OnClickRankPanel();
    int TotalFinish() const { return iTotalFinish; }
    bool IsRankPanelActive() const { return isRankPanelActive; }
    // The rank panel rows, in the order they are shown once sorted.
    const std::vector<PlayerRank*>& RankRows() const;

    // Scene content, set by the scene builder: rankPanel (inactive at start) with the container
    // rankContentPanel the rows go into (top to bottom by place); finishPanel, the result panel
    // (inactive); rowPrefab, a row carrying PlayerRank; fireworksPrefab; the 13 vehicle templates.
    // Bind the rank panel control's onClick to OnClickRankPanel. An AudioSource on the manager's
    // object plays at the player's finish instead of the finish sound.
    // Rows are stacked from the top of rankContentPanel one row height (sizeDelta.y) apart; the
    // fireworks are created 12 units below and 3 ahead of the camera's centre, so their bursts
    // must rise into view.
    eng::ObjectRef rankPanel;
    eng::ObjectRef rankContentPanel;
    eng::ObjectRef finishPanel;
    const eng::Prefab* rowPrefab = nullptr;
    const eng::Prefab* fireworksPrefab = nullptr;
    std::vector<const eng::Prefab*> vehiclePrefabs;  // by vehicle number

    eng::ObjectRef playerVehicle;
    std::vector<eng::ObjectRef> enemyVehicles;

protected:
    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    const eng::Prefab* VehiclePrefab(int vehicleId) const;
    eng::Vec3 StartPoint() const;
    void SpawnPlayer();
    void SpawnEnemies();
    void RankCalculation();
    void SortRankPanel();
    void CreateRankPanel();
    eng::Routine DisplayFireworks();

    std::vector<PlayerRank*> sPlayerRank;
    GameController* gameController = nullptr;
    eng::ObjectRef startPosition;
    bool isFirstPanelDisplayed = false;
    int iTotalFinish = 0;
    bool isRankPanelCreated = false;
    bool isRankPanelActive = false;
};
