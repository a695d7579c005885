#pragma once
// The generic lobby on top of NetworkSystem: slots, one lobby player per connection made from a
// template the game names, ready flags, a minimum and maximum of players, the server-ordered
// change to the play scene and the return to the lobby.
//
// The game derives its lobby manager from NetworkLobbyManager (a component on an object kept
// across scene loads; it becomes the system's NetworkCallbacks when created) and its lobby player
// from NetworkLobbyPlayer. Every NetworkCallbacks override should call the base first ("the
// layer's default handling"); the OnLobby... calls below are the game's to override.
//
// The flow:
//   client connects -> it asks for a lobby player (TryToAddPlayer) -> the server calls
//   OnLobbyServerCreateLobbyPlayer (or makes lobbyPlayerTemplate), gives it a free slot and
//   spawns it owned by that connection -> the player sends ready -> when every occupied slot is
//   ready and there are at least minPlayers, OnLobbyServerPlayersReady (default: change to
//   playScene) -> as each connection has loaded the play scene, one game player per lobby player
//   (OnLobbyServerCreateGamePlayer, or gamePlayerTemplate at the next NetworkStartPosition), then
//   OnLobbyServerSceneLoadedForPlayer(lobby, game); true spawns it owned by that connection ->
//   ServerReturnToLobby brings everyone back with every ready flag cleared.
// A connection held after a silence (NetworkSystem.h, Rejoin) keeps its slot, its lobby player
// and its game player; back again, it finds them as they were.
//
// Lobby messages (client -> server): LobbyAddPlayer [controller id], LobbyRemovePlayer [net id],
// LobbyReady [net id][bool]. Only the owner of a lobby player may remove it or change its flag.
//
// The lobby part of a lobby player's record, in both kinds of update: packed unsigned 1, the slot
// as one byte, the ready flag as a bool; a leading 0 on reading means both are absent.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/network/NetworkBehaviour.h"
#include "engine/network/NetworkSystem.h"

namespace eng {

class NetworkLobbyManager;

// Where game players are made, in scene order, round robin.
class NetworkStartPosition final : public Component {
public:
    NetworkStartPosition() { UsesFrameSteps(false); }
};

class NetworkLobbyPlayer : public NetworkBehaviour {
public:
    static constexpr std::uint8_t kNoSlot = 0xFF;

    std::uint8_t Slot() const { return m_Slot; }
    bool ReadyToBegin() const { return m_ReadyToBegin; }
    // Which of its connection's local players this is (0 for the first).
    int PlayerControllerId() const { return m_PlayerControllerId; }
    // Server side: the connection that owns it.
    ConnectionId Connection() const;

    // The owner's client asks the server to set its ready flag.
    void SendReadyToBeginMessage() { SendReady(true); }
    void SendNotReadyToBeginMessage() { SendReady(false); }
    // The owner's client asks the server to remove it.
    void RemovePlayer();

    // Called on every device: entering the lobby (made there, or back from a race), leaving it
    // for the play scene, and when the ready flag changed.
    virtual void OnClientEnterLobby() {}
    virtual void OnClientExitLobby() {}
    virtual void OnClientReady(bool /*readyState*/) {}

    // The lobby part; a subclass calls these first, then writes or reads its own variables.
    bool OnSerialize(NetWriter& writer, bool initial) override;
    [[nodiscard]] bool OnDeserialize(NetReader& reader, bool initial) override;

protected:
    // A subclass overriding these calls the base: lobby players live across scene loads, and
    // the first-frame step is its entry into the lobby.
    void OnCreate() override;
    void OnStart() override;

private:
    friend class NetworkLobbyManager;
    void SendReady(bool ready);
    // Server: sets the flag and marks it for the next delta.
    void ServerSetReady(bool ready);

    std::uint8_t m_Slot = kNoSlot;
    bool m_ReadyToBegin = false;
    int m_PlayerControllerId = 0;
};

class NetworkLobbyManager : public Component, public NetworkCallbacks {
public:
    // --- Settings (the scene sets them) ----------------------------------------------------
    std::string lobbyScene;
    std::string playScene;
    std::string lobbyPlayerTemplate;  // template path of the lobby player
    std::string gamePlayerTemplate;   // template path of the default game player; may be empty
    int minPlayers = 0;
    int maxPlayers = 4;
    int maxPlayersPerConnection = 1;
    std::string networkAddress = "localhost";
    std::uint16_t networkPort = 7777;

    static NetworkLobbyManager* Current() { return s_Current; }

    // --- Operations ------------------------------------------------------------------------
    [[nodiscard]] TransportResult StartHost();
    [[nodiscard]] TransportResult StartClient();  // joins networkAddress:networkPort
    void StopHost();
    void StopClient();
    void StopServer() { StopHost(); }
    // Server: every device loads scene.
    void ServerChangeScene(const std::string& scene);
    // Server: back to lobbyScene, every ready flag cleared.
    void ServerReturnToLobby();
    // Client: one more local player for this connection (up to maxPlayersPerConnection).
    void TryToAddPlayer();
    // The owner asks the server to remove this lobby player.
    void RemovePlayer(NetworkLobbyPlayer& player) { player.RemovePlayer(); }
    // Server: occupied slots; on a client: the lobby players it knows.
    int NumPlayers() const;
    // Server: the lobby players by slot (nullptr for a free slot), maxPlayers long.
    std::vector<NetworkLobbyPlayer*> LobbySlots() const;
    // Every lobby player this device knows, by slot.
    std::vector<NetworkLobbyPlayer*> LobbyPlayers() const;
    // This device's own lobby players.
    std::vector<NetworkLobbyPlayer*> LocalPlayers() const;
    // Server: starts the match when every occupied slot is ready (see the top of the file).
    void CheckReadyToBegin();
    // The next NetworkStartPosition in the active scene, round robin; nullptr when there is none.
    GameObject* GetStartPosition();

    // --- The game's calls (server side unless said) ----------------------------------------
    // A lobby player for the connection; nullptr: the layer makes lobbyPlayerTemplate.
    virtual GameObject* OnLobbyServerCreateLobbyPlayer(ConnectionId /*connection*/, int /*playerControllerId*/) {
        return nullptr;
    }
    virtual void OnLobbyServerPlayerRemoved(ConnectionId /*connection*/, int /*playerControllerId*/) {}
    // A lobby connection dropped (its lobby players are already out of their slots).
    virtual void OnLobbyServerDisconnect(ConnectionId /*connection*/) {}
    // Every lobby player is ready; default: ServerChangeScene(playScene).
    virtual void OnLobbyServerPlayersReady();
    // The game player for a lobby player once its connection loaded the play scene; nullptr:
    // the layer makes gamePlayerTemplate.
    virtual GameObject* OnLobbyServerCreateGamePlayer(ConnectionId /*connection*/, int /*playerControllerId*/) {
        return nullptr;
    }
    // Right after a game player was made; false destroys it instead of spawning it.
    virtual bool OnLobbyServerSceneLoadedForPlayer(GameObject& /*lobbyPlayer*/, GameObject& /*gamePlayer*/) {
        return true;
    }
    // Client (and the host's own client): a server-ordered scene change is done.
    virtual void OnLobbyClientSceneChanged(ConnectionId /*connection*/) {}

    // --- NetworkCallbacks: the layer's default handling -------------------------------------
    void OnClientConnect(ConnectionId connection) override;
    void OnServerDisconnect(ConnectionId connection) override;
    void OnServerReady(ConnectionId connection) override;
    void OnClientSceneChanged(ConnectionId connection) override;

protected:
    void OnCreate() override;
    void OnDestroy() override;

private:
    bool ServerAddPlayer(ConnectionId connection, NetReader& reader);
    bool ServerRemovePlayer(ConnectionId connection, NetReader& reader);
    bool ServerReady(ConnectionId connection, NetReader& reader);
    NetworkLobbyPlayer* OwnedLobbyPlayer(ConnectionId connection, NetReader& reader, std::string_view what);
    void MakeGamePlayers(ConnectionId connection);
    bool InLobbyScene() const;

    static inline NetworkLobbyManager* s_Current = nullptr;
    std::vector<ObjectRef> m_Slots;
    // Each lobby player's game player in the play scene (by the lobby player's net id), so that
    // a connection that comes back after a silence gets its own car back, not a second one.
    std::map<std::uint32_t, ObjectRef> m_GamePlayers;
    int m_NextStart = 0;
};

}  // namespace eng
