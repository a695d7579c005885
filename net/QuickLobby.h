#pragma once
// The command-line lobby: `--host` or `--join ADDRESS` starts a multiplayer session at once,
// with one lobby player per device that carries the profile name (or --name). Each device logs
// one line naming every other player as it arrives ("lobby: Bo joined"). With --ready a device's
// player is ready at once; when at least two are and all of them are, the host sends the client
// call RpcUpdateCountdown(0) to every lobby player ("lobby: match starting") and moves everyone
// to the play scene ("network: now in MainScene"). Headless, a client whose host has gone, and a
// host whose last client has gone, end the run (exit 0) unless --quit-after sets the end.
//
// It stands in for the game's lobby manager and lobby player until those exist: the lobby
// player speaks the LobbyPlayer record and CmdNameChanged, so a device running the full lobby
// understands it.

#include <string>

#include "engine/network/NetworkLobby.h"
#include "net/NetRecords.h"

class QuickLobbyPlayer : public eng::NetworkLobbyPlayer {
public:
    static constexpr const char* kTemplate = "Prefabs/Lobby/QuickLobbyPlayer";

    const std::string& PlayerName() const { return m_Record.playerName; }
    void PlayerName(const std::string& value) {
        SetReplicated(m_Record.playerName, value, NetRecords::LobbyPlayerRecord::kNameBit);
        NoteArrival();
    }
    void CmdNameChanged(const std::string& name);
    void RpcUpdateCountdown(int seconds);

    bool OnSerialize(eng::NetWriter& writer, bool initial) override;
    [[nodiscard]] bool OnDeserialize(eng::NetReader& reader, bool initial) override;

    static void Register();

protected:
    void OnStart() override;

private:
    // One log line per other player, once its name is known.
    void NoteArrival();

    NetRecords::LobbyPlayerRecord m_Record;
    bool m_Announced = false;
};

class QuickLobbyManager : public eng::NetworkLobbyManager {
public:
    // The name this device's lobby player takes.
    std::string localName = "Player";
    // Headless runs end when the other side has gone.
    bool endWhenAlone = false;
    // This device's lobby player is ready as soon as it has its name.
    bool readyAtOnce = false;

    void OnLobbyServerPlayersReady() override;
    void OnLobbyClientSceneChanged(eng::ConnectionId connection) override;

    void OnClientConnect(eng::ConnectionId connection) override;
    void OnClientDisconnect(eng::ConnectionId connection) override;
    void OnClientError(eng::ConnectionId connection, int errorCode) override;
    void OnServerConnect(eng::ConnectionId connection) override;
    void OnServerDisconnect(eng::ConnectionId connection) override;

private:
    int m_RemoteClients = 0;
};
