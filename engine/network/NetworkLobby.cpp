/*
 * Runs the lobby from the first connection to the match and back. Clients only send requests (add,
 * remove, ready); the server handlers check them, change the slot table or a player's flag, and
 * let spawns and replicated records carry the result to the devices. The slot table is filled on
 * the server alone, so code that also runs on clients finds lobby players by searching the
 * engine's objects. Scene names decide the phase: players join and matches start in the lobby
 * scene, and game players are made in the play scene. A handler returns false only for a message
 * that makes no sense; a refused request still returns true.
 */
#include "engine/network/NetworkLobby.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Prefab.h"

namespace eng {
namespace {

constexpr auto kAddPlayer = static_cast<std::uint16_t>(NetMsg::LobbyAddPlayer);
constexpr auto kRemovePlayer = static_cast<std::uint16_t>(NetMsg::LobbyRemovePlayer);
constexpr auto kReady = static_cast<std::uint16_t>(NetMsg::LobbyReady);

// Answers nullptr for an empty reference, an object already destroyed and one without the
// component. A slot whose player was destroyed therefore counts as free everywhere below.
NetworkLobbyPlayer* LobbyPlayerOf(GameObject* object) {
    return object && !object->IsDestroyed() ? object->GetComponent<NetworkLobbyPlayer>() : nullptr;
}

}  // namespace

// --- Lobby player ---------------------------------------------------------------------------

ConnectionId NetworkLobbyPlayer::Connection() const {
    // Without an identity the answer is kNoConnection, which matches no real connection in the
    // ownership tests.
    const NetworkIdentity* identity = Identity();
    return identity ? identity->Owner() : kNoConnection;
}

void NetworkLobbyPlayer::OnCreate() { DontDestroyOnLoad(&gameObject()); }

void NetworkLobbyPlayer::OnStart() {
    // Covers a player that first appears in the lobby; later returns are reported by
    // OnClientSceneChanged. With no manager, or no lobby scene named, the player counts as being
    // in the lobby.
    const NetworkLobbyManager* manager = NetworkLobbyManager::Current();
    if (!manager || manager->lobbyScene.empty() || Engine::Current().ActiveScene().Name() == manager->lobbyScene)
        OnClientEnterLobby();
}

bool NetworkLobbyPlayer::OnSerialize(NetWriter& writer, bool initial) {
    // The slot and flag are written in both kinds of record, even when unchanged, so a subclass's
    // own variables follow the same layout each time. The return value alone tells whether there
    // was something to send.
    writer.PackedUInt(1);
    writer.Byte(m_Slot);
    writer.Bool(m_ReadyToBegin);
    return initial || HasChanges();
}

bool NetworkLobbyPlayer::OnDeserialize(NetReader& reader, bool /*initial*/) {
    std::uint32_t present = 0;
    if (!reader.PackedUInt(present)) return false;
    if (present == 0) return true;
    // Both values are read into locals first, so a record that breaks off leaves the player as it
    // was. A marker other than 0 or 1 is rejected.
    std::uint8_t slot = 0;
    bool ready = false;
    if (present != 1 || !reader.Byte(slot) || !reader.Bool(ready)) return false;
    m_Slot = slot;
    // The hook runs only on a real change, and after the store, so ReadyToBegin() already gives
    // the new value inside it.
    if (ready != m_ReadyToBegin) {
        m_ReadyToBegin = ready;
        OnClientReady(ready);
    }
    return true;
}

void NetworkLobbyPlayer::SendReady(bool ready) {
    NetworkSystem* system = NetworkSystem::Current();
    // Only the owning device may ask. The local flag is not touched here; it changes when the
    // server's answer arrives in the player's record.
    if (!system || !IsLocalPlayer()) return;
    NetWriter body;
    body.PackedUInt(NetId());
    body.Bool(ready);
    system->SendToServer(kReady, body.Data());
}

void NetworkLobbyPlayer::ServerSetReady(bool ready) {
    // Repeating the current state neither calls the hook again nor causes another delta.
    if (m_ReadyToBegin == ready) return;
    m_ReadyToBegin = ready;
    MarkLayerDirty();
    OnClientReady(ready);  // the host's own client shares this object
}

void NetworkLobbyPlayer::RemovePlayer() {
    NetworkSystem* system = NetworkSystem::Current();
    if (!system || !IsLocalPlayer()) return;
    NetWriter body;
    body.PackedUInt(NetId());
    system->SendToServer(kRemovePlayer, body.Data());
}

// --- Lobby manager --------------------------------------------------------------------------

void NetworkLobbyManager::OnCreate() {
    s_Current = this;
    // One entry per possible player; a negative maxPlayers gives an empty table. StartHost sizes
    // it again from the value set by then.
    m_Slots.assign(static_cast<std::size_t>(std::max(maxPlayers, 0)), ObjectRef{});
    NetworkSystem* system = NetworkSystem::Current();
    if (!system) return;
    system->SetCallbacks(this);
    system->settings.port = networkPort;
    system->RegisterServerHandler(kAddPlayer, [this](ConnectionId c, NetReader& r) { return ServerAddPlayer(c, r); });
    system->RegisterServerHandler(kRemovePlayer, [this](ConnectionId c, NetReader& r) { return ServerRemovePlayer(c, r); });
    system->RegisterServerHandler(kReady, [this](ConnectionId c, NetReader& r) { return ServerReady(c, r); });
}

void NetworkLobbyManager::OnDestroy() {
    if (s_Current == this) s_Current = nullptr;
    if (NetworkSystem* system = NetworkSystem::Current()) {
        // Detached before Stop, so that stopping does not call back into a manager that is being
        // destroyed.
        system->SetCallbacks(nullptr);
        system->Stop();
    }
}

TransportResult NetworkLobbyManager::StartHost() {
    NetworkSystem* system = NetworkSystem::Current();
    if (!system) return {NetError::NoResources, "no network"};
    m_Slots.assign(static_cast<std::size_t>(std::max(maxPlayers, 0)), ObjectRef{});
    system->settings.port = networkPort;
    // At least one connection is allowed even when maxPlayers is 0, although the table then has no
    // slot to give.
    system->settings.maxConnections = std::max(maxPlayers, 1);
    return system->StartHost();
}

TransportResult NetworkLobbyManager::StartClient() {
    NetworkSystem* system = NetworkSystem::Current();
    if (!system) return {NetError::NoResources, "no network"};
    return system->StartClient(networkAddress, networkPort);
}

void NetworkLobbyManager::StopHost() {
    if (NetworkSystem* system = NetworkSystem::Current()) system->StopHost();
    std::fill(m_Slots.begin(), m_Slots.end(), ObjectRef{});
}

void NetworkLobbyManager::StopClient() {
    if (NetworkSystem* system = NetworkSystem::Current()) system->StopClient();
}

void NetworkLobbyManager::ServerChangeScene(const std::string& scene) {
    if (NetworkSystem* system = NetworkSystem::Current()) system->ServerChangeScene(scene);
}

void NetworkLobbyManager::ServerReturnToLobby() {
    NetworkSystem* system = NetworkSystem::Current();
    if (!system || !system->IsServerActive() || lobbyScene.empty()) return;
    // Cleared before the scene change, so the next match needs a fresh ready from each player.
    for (NetworkLobbyPlayer* player : LobbyPlayers()) player->ServerSetReady(false);
    system->ServerChangeScene(lobbyScene);
}

void NetworkLobbyManager::TryToAddPlayer() {
    NetworkSystem* system = NetworkSystem::Current();
    if (!system || !system->IsClientActive()) return;
    // The number of local players doubles as the new player's controller id: the first asks with
    // 0, the second with 1. With maxPlayersPerConnection at 1, a second request is never sent.
    const int local = static_cast<int>(LocalPlayers().size());
    if (local >= maxPlayersPerConnection) return;
    NetWriter body;
    body.PackedUInt(static_cast<std::uint32_t>(local));
    system->SendToServer(kAddPlayer, body.Data());
}

int NetworkLobbyManager::NumPlayers() const {
    const NetworkSystem* system = NetworkSystem::Current();
    if (system && system->IsServerActive()) {
        int n = 0;
        for (const ObjectRef& slot : m_Slots)
            if (LobbyPlayerOf(slot.Get())) ++n;
        return n;
    }
    return static_cast<int>(LobbyPlayers().size());
}

std::vector<NetworkLobbyPlayer*> NetworkLobbyManager::LobbySlots() const {
    std::vector<NetworkLobbyPlayer*> slots;
    // Free slots stay in the list as nullptr, so an index here is the slot number.
    for (const ObjectRef& slot : m_Slots) slots.push_back(LobbyPlayerOf(slot.Get()));
    return slots;
}

std::vector<NetworkLobbyPlayer*> NetworkLobbyManager::LobbyPlayers() const {
    std::vector<NetworkLobbyPlayer*> players;
    if (!Engine::Exists()) return players;
    Engine::Current().ForEachObject([&](GameObject& o) {
        // A net id of 0 means not spawned yet, so such a player is left out.
        if (NetworkLobbyPlayer* p = LobbyPlayerOf(&o); p && p->NetId() != 0) players.push_back(p);
    });
    // Players still at kNoSlot (255) sort last, and equal slots keep the order in which the
    // objects were visited.
    std::stable_sort(players.begin(), players.end(),
                     [](const NetworkLobbyPlayer* a, const NetworkLobbyPlayer* b) { return a->Slot() < b->Slot(); });
    return players;
}

std::vector<NetworkLobbyPlayer*> NetworkLobbyManager::LocalPlayers() const {
    std::vector<NetworkLobbyPlayer*> local = LobbyPlayers();
    std::erase_if(local, [](const NetworkLobbyPlayer* p) { return !p->IsLocalPlayer(); });
    return local;
}

bool NetworkLobbyManager::InLobbyScene() const {
    // An empty lobbyScene makes every scene count as the lobby.
    return lobbyScene.empty() || Engine::Current().ActiveScene().Name() == lobbyScene;
}

void NetworkLobbyManager::CheckReadyToBegin() {
    if (!InLobbyScene()) return;
    int ready = 0;
    // One occupied slot that is not ready ends the check; free slots are passed over. With
    // minPlayers 2, the slots ready, free, ready count 2 and start the match.
    for (NetworkLobbyPlayer* player : LobbySlots()) {
        if (!player) continue;
        if (!player->ReadyToBegin()) return;
        ++ready;
    }
    // The test for more than zero keeps an empty lobby from starting when minPlayers is 0.
    if (ready > 0 && ready >= minPlayers) OnLobbyServerPlayersReady();
}

void NetworkLobbyManager::OnLobbyServerPlayersReady() {
    if (!playScene.empty()) ServerChangeScene(playScene);
}

GameObject* NetworkLobbyManager::GetStartPosition() {
    std::vector<GameObject*> starts;
    Engine::Current().ForEachObject([&](GameObject& o) {
        if (o.ActiveInHierarchy() && o.GetComponent<NetworkStartPosition>()) starts.push_back(&o);
    });
    // Must come before the modulo below, which would otherwise divide by zero.
    if (starts.empty()) return nullptr;
    // The stored index may come from a scene with more start positions, so it is wrapped again
    // here. With three starts the calls give 0, 1, 2, then 0; an index of 2 carried into a scene
    // with two starts gives 0.
    GameObject* start = starts[static_cast<std::size_t>(m_NextStart) % starts.size()];
    m_NextStart = (m_NextStart + 1) % static_cast<int>(starts.size());
    return start;
}

// --- Server handlers ------------------------------------------------------------------------

bool NetworkLobbyManager::ServerAddPlayer(ConnectionId connection, NetReader& reader) {
    std::uint32_t controllerId = 0;
    // A controller id must fit in 0 to 255; a larger one marks the whole message as malformed.
    if (!reader.PackedUInt(controllerId) || controllerId > 255) return false;
    NetworkSystem& system = *NetworkSystem::Current();
    if (!InLobbyScene()) return true;  // too late: the match has begun
    int owned = 0;
    for (NetworkLobbyPlayer* player : LobbySlots())
        if (player && player->Connection() == connection) ++owned;
    // Takes the lowest free slot. It is only claimed further down, once the object has proved
    // usable, so each early return leaves it free.
    const auto freeSlot = std::find_if(m_Slots.begin(), m_Slots.end(), [](const ObjectRef& r) { return !LobbyPlayerOf(r.Get()); });
    if (owned >= maxPlayersPerConnection || freeSlot == m_Slots.end()) {
        Log::Info("lobby: no room for another player of connection " + std::to_string(connection));
        return true;
    }
    // The game gets the first chance to make the player; the template is used only when it returns
    // nullptr.
    GameObject* object = OnLobbyServerCreateLobbyPlayer(connection, static_cast<int>(controllerId));
    if (!object) {
        const Prefab* prefab = Prefabs::Find(lobbyPlayerTemplate);
        if (!prefab) {
            Log::Error("lobby: no lobby player template '" + lobbyPlayerTemplate + "'");
            return true;
        }
        object = &InstantiateNetworked(*prefab, {});
    }
    NetworkLobbyPlayer* player = object->GetComponent<NetworkLobbyPlayer>();
    if (!player || !object->GetComponent<NetworkIdentity>()) {
        Log::Error("lobby: the lobby player '" + object->Name() + "' has no NetworkLobbyPlayer and NetworkIdentity");
        Destroy(object);
        return true;
    }
    // Slot and references are set before Spawn, so the player's initial record can already carry
    // its slot. The controller id is not part of the lobby record and stays on the server.
    player->m_Slot = static_cast<std::uint8_t>(freeSlot - m_Slots.begin());
    player->m_PlayerControllerId = static_cast<int>(controllerId);
    *freeSlot = ObjectRef(object);
    DontDestroyOnLoad(object);
    system.Spawn(*object, connection);
    return true;
}

// Separates two kinds of failure for its callers. An id that names no lobby player fails the
// reader, so the handler returns false; a player owned by another connection gives nullptr with
// the reader still good, so the request is logged and ignored.
NetworkLobbyPlayer* NetworkLobbyManager::OwnedLobbyPlayer(ConnectionId connection, NetReader& reader, std::string_view what) {
    std::uint32_t netId = 0;
    if (!reader.PackedUInt(netId)) return nullptr;
    NetworkIdentity* identity = NetworkSystem::Current()->FindIdentity(netId);
    NetworkLobbyPlayer* player = identity ? identity->gameObject().GetComponent<NetworkLobbyPlayer>() : nullptr;
    if (!player) {
        reader.Fail();
        return nullptr;
    }
    if (identity->Owner() != connection) {
        Log::Error("lobby: " + std::string(what) + " from connection " + std::to_string(connection) +
                   " dropped: it does not own lobby player " + std::to_string(netId));
        return nullptr;
    }
    return player;
}

bool NetworkLobbyManager::ServerRemovePlayer(ConnectionId connection, NetReader& reader) {
    NetworkLobbyPlayer* player = OwnedLobbyPlayer(connection, reader, "remove");
    if (!reader.Ok()) return false;
    if (!player) return true;
    // Taken before Despawn, because the player must not be used after it. The slot is also freed
    // first, so the game's callback sees it empty.
    const int controllerId = player->PlayerControllerId();
    for (ObjectRef& slot : m_Slots)
        if (slot.Get() == &player->gameObject()) slot = ObjectRef{};
    NetworkSystem::Current()->Despawn(player->gameObject());
    OnLobbyServerPlayerRemoved(connection, controllerId);
    return true;
}

bool NetworkLobbyManager::ServerReady(ConnectionId connection, NetReader& reader) {
    NetworkLobbyPlayer* player = OwnedLobbyPlayer(connection, reader, "ready");
    bool ready = false;
    // Read before the player is tested, so a message without its flag is refused even when the
    // sender does not own the player.
    if (!reader.Bool(ready)) return false;
    if (!player) return true;
    player->ServerSetReady(ready);
    // Only a flag being set can complete the lobby, so clearing one needs no check.
    if (ready) CheckReadyToBegin();
    return true;
}

// --- Default handling of the layer's callbacks ----------------------------------------------

void NetworkLobbyManager::OnClientConnect(ConnectionId /*connection*/) {
    if (InLobbyScene()) TryToAddPlayer();
}

void NetworkLobbyManager::OnServerDisconnect(ConnectionId connection) {
    // Only the slot references are dropped here; the player objects themselves are not despawned
    // by this method.
    for (ObjectRef& slot : m_Slots)
        if (NetworkLobbyPlayer* player = LobbyPlayerOf(slot.Get()); player && player->Connection() == connection)
            slot = ObjectRef{};
    OnLobbyServerDisconnect(connection);
}

void NetworkLobbyManager::OnServerReady(ConnectionId connection) {
    if (!playScene.empty() && Engine::Current().ActiveScene().Name() == playScene) MakeGamePlayers(connection);
}

void NetworkLobbyManager::MakeGamePlayers(ConnectionId connection) {
    NetworkSystem& system = *NetworkSystem::Current();
    for (NetworkLobbyPlayer* lobbyPlayer : LobbySlots()) {
        if (!lobbyPlayer || lobbyPlayer->Connection() != connection) continue;
        // A game player that still exists is kept. An entry whose object is gone does not count,
        // so the next race makes a new one and overwrites the entry.
        if (const auto made = m_GamePlayers.find(lobbyPlayer->NetId()); made != m_GamePlayers.end() && made->second.Get())
            continue;
        GameObject* game = OnLobbyServerCreateGamePlayer(connection, lobbyPlayer->PlayerControllerId());
        if (!game) {
            const Prefab* prefab = Prefabs::Find(gamePlayerTemplate);
            if (!prefab) continue;
            // Asked for only after the template was found, so a missing template does not use up a
            // start position. Without any start the player is made at the default position,
            // unrotated.
            GameObject* start = GetStartPosition();
            game = &InstantiateNetworked(*prefab, start ? start->Position() : Vec3{}, start ? start->Rotation() : 0.0f);
        }
        if (!game->GetComponent<NetworkIdentity>()) {
            Log::Error("lobby: the game player '" + game->Name() + "' has no NetworkIdentity");
            Destroy(game);
            continue;
        }
        // Runs before Spawn, so the game can copy lobby choices into the game player first. A
        // refused object is not recorded, and a later call for this connection tries again.
        if (!OnLobbyServerSceneLoadedForPlayer(lobbyPlayer->gameObject(), *game)) {
            Destroy(game);
            continue;
        }
        system.Spawn(*game, connection);
        m_GamePlayers[lobbyPlayer->NetId()] = ObjectRef(game);
    }
}

void NetworkLobbyManager::OnClientSceneChanged(ConnectionId connection) {
    const bool inLobby = InLobbyScene();
    // Uses the engine-wide search rather than the slots, which are empty on a pure client. The
    // players hear of the change before the manager's own callback.
    for (NetworkLobbyPlayer* player : LobbyPlayers()) {
        if (inLobby) player->OnClientEnterLobby();
        else player->OnClientExitLobby();
    }
    OnLobbyClientSceneChanged(connection);
}

}  // namespace eng
