#pragma once
// What the single-player and the online race manager share: ranking the vehicle list, the rank
// panel's rows, the opponents from the roster and the fireworks before the result panel.

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Prefab.h"
#include "engine/core/Routine.h"

class GameController;
class PlayerRank;
class VehicleController;

namespace RaceStandings {

// Sorts by x, largest first, and ranks the unfinished racers after the totalFinished ones that
// are through (a finished racer keeps the rank it crossed with).
void RankByDistance(std::vector<VehicleController*>& vehicles, int totalFinished);

// One row per vehicle under content, appended to rows; then placed by rank.
void CreateRows(const eng::Prefab* rowPrefab, eng::GameObject* content, const std::vector<VehicleController*>& vehicles,
                std::vector<PlayerRank*>& rows);
// Orders the rows by rank and stacks them from the top of their container, one row height apart.
void SortRows(std::vector<PlayerRank*>& rows);
// Fits the rank panel and its row container to the rows: the panel is laid out for a full field,
// and with fewer racers it shrinks rather than show empty rows, keeping its header and margins.
void FitPanel(eng::GameObject* panel, eng::GameObject* content, const std::vector<PlayerRank*>& rows);

// The same pieces the vehicle puts on "Player" for the local player: root, children 1..4 and,
// with more than 9 children, the driver's (child 9) head, body and optional third piece.
void SetVehicleLayer(eng::GameObject& vehicle, const std::string& layer);

// Creates totalEnemies opponents from the roster, starting at a random entry, one unit apart
// behind start: tagged "Enemy", on layers Enemy1.., red, ranked 2.., id "Enemy" + roster number.
// made(vehicle) runs for each right after it is filled; when given, the opponents are made as
// networked objects, ready for it to spawn them. A missing template leaves an empty ref.
std::vector<eng::ObjectRef> SpawnOpponents(const GameController& controller,
                                           const std::vector<const eng::Prefab*>& vehiclePrefabs, eng::Vec3 start,
                                           int totalEnemies,
                                           const std::function<void(eng::GameObject&)>& made = {});

// Fireworks above the camera, the owner's AudioSource or the finish sound, then six seconds
// later the result panel. Start it on the manager that owns it.
eng::Routine DisplayFireworks(eng::Component& owner, const eng::Prefab* fireworksPrefab, eng::ObjectRef finishPanel,
                              GameController* gameController);

}  // namespace RaceStandings
