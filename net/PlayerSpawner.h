#pragma once
// PlayerSpawner: a networked spawn point that makes its owner's vehicle (the chosen template, at
// the spawner's position, tagged "Player", with the profile name) and spawns it on every peer.
// The lobby makes the players' vehicles itself; a scene may carry spawners as well.

#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Prefab.h"
#include "engine/network/NetworkBehaviour.h"

class GameController;

class PlayerSpawner : public eng::NetworkBehaviour {
public:
    std::vector<const eng::Prefab*> vehiclePrefabs;  // by vehicle number
    eng::ObjectRef playerVehicle;

    void SpawnPlayer();
    static void SetPlayerName(eng::GameObject& oPlayer, const std::string& name, eng::Color color);
    static void SetPlayerRank(eng::GameObject& oPlayer, const std::string& rank, eng::Color color);
    std::string_view NetworkClassName() const override { return "PlayerSpawner"; }

protected:
    void OnCreate() override;
    void OnStart() override;

private:
    GameController* gameController = nullptr;
};
