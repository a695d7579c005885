/*
 * Makes the local player's vehicle when the spawner starts, and writes names and ranks onto labels
 * below a player object. OnStart lets only the local player's spawner through to SpawnPlayer,
 * which picks the template by GameController's vehicle number. Both label setters escape their
 * text and pass it to SetLabel.
 */
#include "net/PlayerSpawner.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/network/NetworkIdentity.h"
#include "engine/network/NetworkSystem.h"
#include "engine/ui/Label.h"
#include "engine/ui/RichText.h"
#include "state/GameController.h"

namespace {

void SetLabel(eng::GameObject& oPlayer, std::string_view path, const std::string& text, eng::Color color) {
    eng::GameObject* object = oPlayer.Find(path);
    eng::Label* label = object ? object->GetComponent<eng::Label>() : nullptr;
    // A missing child, or one without a Label, is passed over silently.
    if (!label) return;
    label->text = text;
    label->color = color;
}

}  // namespace

void PlayerSpawner::OnCreate() {
    gameController = GameController::FindInScene();
}

void PlayerSpawner::OnStart() {
    if (IsLocalPlayer()) SpawnPlayer();
}

void PlayerSpawner::SpawnPlayer() {
    eng::Log::Info("PlayerSpawner: SpawnPlayer()");
    const int id = GameController::VehicleID();
    // A number outside the list, or an empty entry, makes no vehicle and leaves playerVehicle
    // unchanged.
    if (id < 0 || id >= static_cast<int>(vehiclePrefabs.size()) || !vehiclePrefabs[static_cast<std::size_t>(id)]) return;
    eng::GameObject& vehicle = eng::InstantiateNetworked(*vehiclePrefabs[static_cast<std::size_t>(id)], gameObject().Position());
    playerVehicle = &vehicle;
    vehicle.Tag("Player");
    SetPlayerName(vehicle, GameController::GetPlayerName(), eng::Color::White());
    // Spawn is called only where a server is active, after the tag and name are set.
    if (eng::NetworkSystem* system = eng::NetworkSystem::Current(); system && system->IsServerActive()) system->Spawn(vehicle);
}

void PlayerSpawner::SetPlayerName(eng::GameObject& oPlayer, const std::string& name, eng::Color color) {
    SetLabel(oPlayer, "Canvas/Text Name", eng::EscapeRichText(name), color);
}

void PlayerSpawner::SetPlayerRank(eng::GameObject& oPlayer, const std::string& rank, eng::Color color) {
    SetLabel(oPlayer, "Canvas/Text Rank", eng::EscapeRichText(rank), color);
}
