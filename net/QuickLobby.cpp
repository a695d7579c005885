/*
 * Runs a minimal lobby in which players pass on their names, log arrivals and move to the play
 * scene together. Register sets up the player template and the handlers of the two calls. A local
 * player's OnStart sends its name, which enters the record through PlayerName and reaches other
 * peers through OnSerialize and OnDeserialize. QuickLobbyManager counts remote clients and can end
 * the run when the other side goes.
 */
#include "net/QuickLobby.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Prefab.h"

void QuickLobbyPlayer::Register() {
    eng::Prefabs::Register({kTemplate, [](eng::GameObject& root) {
                                root.AddComponent<eng::NetworkIdentity>();
                                root.AddComponent<QuickLobbyPlayer>();
                            }});
    eng::NetworkCalls::RegisterCommand<QuickLobbyPlayer>(
        NetRecords::kCmdNameChanged, "CmdNameChanged", [](QuickLobbyPlayer& player, eng::NetReader& args) {
            std::string name;
            // Done() makes leftover bytes a failure as well. An empty name is ignored below, but
            // its call still counts as well formed.
            if (!NetRecords::ReadTextArgs(args, name) || !args.Done()) return false;
            if (!name.empty()) player.PlayerName(name);
            return true;
        });
    eng::NetworkCalls::RegisterClientCall<QuickLobbyPlayer>(
        NetRecords::kRpcUpdateCountdown, "RpcUpdateCountdown", [](QuickLobbyPlayer& player, eng::NetReader& args) {
            int seconds = 0;
            if (!NetRecords::ReadCountdownArgs(args, seconds) || !args.Done()) return false;
            // Sent to every lobby player; one line per device is enough.
            if (seconds == 0 && player.IsLocalPlayer()) eng::Log::Info("lobby: match starting");
            return true;
        });
}

void QuickLobbyPlayer::RpcUpdateCountdown(int seconds) {
    ClientCall(NetRecords::kRpcUpdateCountdown, "RpcUpdateCountdown",
               [seconds](eng::NetWriter& w) { NetRecords::WriteCountdownArgs(w, seconds); });
}

void QuickLobbyPlayer::CmdNameChanged(const std::string& name) {
    Command(NetRecords::kCmdNameChanged, "CmdNameChanged", [&](eng::NetWriter& w) { NetRecords::WriteTextArgs(w, name); },
            [&] {
                if (!name.empty()) PlayerName(name);
            });
}

void QuickLobbyPlayer::OnStart() {
    NetworkLobbyPlayer::OnStart();
    if (IsLocalPlayer())
        if (auto* manager = dynamic_cast<QuickLobbyManager*>(eng::NetworkLobbyManager::Current())) {
            // The name is sent before the ready message, because readiness can lead on to the
            // scene change.
            CmdNameChanged(manager->localName);
            if (manager->readyAtOnce) SendReadyToBeginMessage();
        }
    NoteArrival();
}

void QuickLobbyPlayer::NoteArrival() {
    // Name and net id can become known at different moments, so OnStart, PlayerName and
    // OnDeserialize all try this; the first try that passes every test logs, and m_Announced stops
    // later ones.
    if (m_Announced || IsLocalPlayer() || m_Record.playerName.empty() || NetId() == 0) return;
    m_Announced = true;
    eng::Log::Info("lobby: " + m_Record.playerName + " joined");
}

bool QuickLobbyPlayer::OnSerialize(eng::NetWriter& writer, bool initial) {
    // The base class part goes first, as OnDeserialize expects. Its result is kept in a variable
    // and Write stands left of the ||, so neither part is skipped when the other has something to
    // send.
    const bool lobbyPart = NetworkLobbyPlayer::OnSerialize(writer, initial);
    return NetRecords::Write(writer, m_Record, ChangeMask(), initial) || lobbyPart;
}

bool QuickLobbyPlayer::OnDeserialize(eng::NetReader& reader, bool initial) {
    if (!NetworkLobbyPlayer::OnDeserialize(reader, initial)) return false;
    std::uint32_t mask = 0;
    if (!NetRecords::Read(reader, m_Record, mask, initial)) return false;
    // Read stores the name without going through PlayerName, so the arrival check is made here; an
    // initial record has every bit set and passes too.
    if (mask & NetRecords::LobbyPlayerRecord::kNameBit) NoteArrival();
    return true;
}

void QuickLobbyManager::OnClientConnect(eng::ConnectionId connection) {
    NetworkLobbyManager::OnClientConnect(connection);
    eng::Log::Info("network: connected");
}

void QuickLobbyManager::OnClientDisconnect(eng::ConnectionId connection) {
    NetworkLobbyManager::OnClientDisconnect(connection);
    eng::Log::Info("network: the host has gone");
    if (endWhenAlone) eng::Engine::Current().RequestQuit();
}

void QuickLobbyManager::OnClientError(eng::ConnectionId connection, int errorCode) {
    NetworkLobbyManager::OnClientError(connection, errorCode);
    eng::Log::Error(errorCode == static_cast<int>(eng::NetError::Timeout)
                        ? std::string("network: the host did not answer (timeout)")
                        : "network: client error " + std::to_string(errorCode));
    if (endWhenAlone) eng::Engine::Current().RequestQuit();
}

void QuickLobbyManager::OnServerConnect(eng::ConnectionId connection) {
    NetworkLobbyManager::OnServerConnect(connection);
    // The host's own connection is left out here and in OnServerDisconnect, so the count covers
    // remote clients only.
    if (connection != eng::kLocalConnection) ++m_RemoteClients;
}

void QuickLobbyManager::OnServerDisconnect(eng::ConnectionId connection) {
    NetworkLobbyManager::OnServerDisconnect(connection);
    if (connection == eng::kLocalConnection) return;
    --m_RemoteClients;
    eng::Log::Info("network: connection " + std::to_string(connection) + " left");
    if (endWhenAlone && m_RemoteClients == 0) eng::Engine::Current().RequestQuit();
}

void QuickLobbyManager::OnLobbyServerPlayersReady() {
    if (NumPlayers() < 2) return;  // a host alone waits for company
    // The cast gives null for an empty slot or another player type, and those are passed over. The
    // calls are made before the scene change.
    for (eng::NetworkLobbyPlayer* player : LobbySlots())
        if (auto* quick = dynamic_cast<QuickLobbyPlayer*>(player)) quick->RpcUpdateCountdown(0);
    ServerChangeScene(playScene);
}

void QuickLobbyManager::OnLobbyClientSceneChanged(eng::ConnectionId /*connection*/) {
    eng::Log::Info("network: now in " + eng::Engine::Current().ActiveScene().Name());
}
