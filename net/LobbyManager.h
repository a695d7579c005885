#pragma once
// LobbyManager: the multiplayer game on the local network. It hosts or joins, switches the
// lobby's panels, announces a host on the LAN, makes every connection's lobby player and, when the
// race starts, the game player (the vehicle that player chose); it counts down before the match,
// moves everybody into the host's track and brings the player back to the lobby or the menu after
// a race, a disconnect, a kick or an error.
//
// Its object is tagged "LobbyManager", lives across scene loads and carries the lobby's canvas:
// main menu panel (host, join, find), lobby panel (players and the race setup), information panel,
// countdown banner, status bar and back button. LobbyController shows or hides the canvas in each
// scene.
//
// Kept from the lobby design, with two mends: a kicked peer that ignores the kick is dropped by
// the host a moment later, and a client whose host goes away in the countdown or the race comes
// back to the menu with a message instead of waiting forever.
//
// A player whose connection drops keeps the place for the grace period (network.rejoinGraceSec,
// --rejoin-grace) in the lobby, the countdown and the race: the network layer holds that player's
// objects, and the device tries to get back in, showing "Reconnecting..."; back in, it has its
// row, car, name, colour, place, coins and fuel again. A headless run ends once its host is gone.

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "engine/network/NetworkLobby.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "net/PlayerVehicle.h"

class GameController;
class LobbyCountdownPanel;
class LobbyHook;
class LobbyInfoPanel;
class LobbyTopPanel;
class MyNetworkDiscovery;

class LobbyManager : public eng::NetworkLobbyManager {
public:
    using BackButtonDelegate = std::function<void()>;

    static constexpr std::int16_t MsgKicked = 48;
    static LobbyManager* s_Singleton;

    // --- Scene content ----------------------------------------------------------------------
    eng::Ref<MyNetworkDiscovery> discovery;
    float prematchCountdown = 5.0f;
    eng::Ref<LobbyTopPanel> topPanel;
    eng::ObjectRef mainMenuPanel;
    eng::ObjectRef lobbyPanel;
    eng::Ref<LobbyInfoPanel> infoPanel;
    eng::Ref<LobbyCountdownPanel> countdownPanel;
    eng::ObjectRef addPlayerButton;
    eng::ObjectRef currentPanel;
    eng::Ref<eng::Button> backButton;
    eng::Ref<eng::Image> imageInfo;
    eng::Ref<eng::Label> statusInfo;
    eng::Ref<eng::Label> hostInfo;
    eng::ObjectRef canvas;  // the lobby's canvas, shown only in the menu scene of a multiplayer game
    // Unattended runs: the device's own member says ready as soon as it is set up; a headless
    // run ends once the other side has gone.
    bool isAutoReady = false;
    bool endWhenAlone = false;
    // A headless client: it ends once its host is gone, whatever it was doing.
    bool quitWhenHostGone = false;
    // Client errors (a host that does not resolve or answer): a --join run that had one fails.
    int clientErrors = 0;

    bool IsRunningAsServer() const { return isRunningAsServer; }
    bool IsRunningAsClient() const { return isRunningAsClient; }
    const std::map<int, PlayerVehicle>& CurrentPlayers() const { return currentPlayers; }
    bool IsCountingDown() const { return isCountingDown; }

    // --- Operations -------------------------------------------------------------------------
    void GoBackButton();
    void ChangeTo(eng::GameObject* newPanel);
    void SetServerInfo(std::string_view status, std::string_view host);
    void DisplayIsConnecting();
    void RestartUI();
    void StopHostClbk();
    void StopClientClbk();
    void StopServerClbk();
    void SimpleBackClbk();
    void AddLocalPlayer();
    void RemovePlayer(eng::NetworkLobbyPlayer& player);
    void KickPlayer(eng::ConnectionId conn);
    void KickedMessageHandler();
    void OnPlayersNumberModified(int count);
    void SetPlayerTypeLobby(eng::ConnectionId connectionId, const std::string& p_PlayerId, const std::string& p_VehicleId);
    static std::string GetHostName();
    static std::string GetIPAddress();
    void StartBroadcasting();
    void StopBroadcasting();
    void ListenBroadcasting();
    // Starts hosting or joins networkAddress; a failure shows its reason in the information panel.
    eng::TransportResult StartHosting();
    eng::TransportResult StartJoining();
    // This device's lobby players that have a controller id.
    int LocalPlayerCount() const;
    // The host takes everybody back to the lobby, a client leaves through GoBackButton; the result
    // panel's and the options' menu controls and a finished vehicle's restart end a race this
    // way. Nothing happens without a lobby manager.
    static void LeaveRace();
    // A client's race lost its host: back to the menu with the reason.
    void OnHostLost();

    // --- The layer's calls ------------------------------------------------------------------
    void OnStartHost() override;
    void OnStopHost() override;
    void OnClientConnect(eng::ConnectionId connection) override;
    void OnClientDisconnect(eng::ConnectionId connection) override;
    void OnClientError(eng::ConnectionId connection, int errorCode) override;
    void OnServerConnect(eng::ConnectionId connection) override;
    void OnServerDisconnect(eng::ConnectionId connection) override;
    void OnServerHold(eng::ConnectionId connection) override;
    void OnServerRejoin(eng::ConnectionId connection, eng::ConnectionId was) override;
    void OnClientReconnecting() override;
    void OnClientRejoin() override;
    eng::GameObject* OnLobbyServerCreateLobbyPlayer(eng::ConnectionId connection, int playerControllerId) override;
    void OnLobbyServerPlayerRemoved(eng::ConnectionId connection, int playerControllerId) override;
    void OnLobbyServerDisconnect(eng::ConnectionId connection) override;
    void OnLobbyServerPlayersReady() override;
    eng::GameObject* OnLobbyServerCreateGamePlayer(eng::ConnectionId connection, int playerControllerId) override;
    bool OnLobbyServerSceneLoadedForPlayer(eng::GameObject& lobbyPlayer, eng::GameObject& gamePlayer) override;
    void OnLobbyClientSceneChanged(eng::ConnectionId connection) override;

protected:
    void OnCreate() override;
    void OnStart() override;
    void OnDestroy() override;

private:
    void UpdateLobbySlots(bool countNewPlayer);
    eng::Routine PrematchCountdownRoutine();
    eng::Routine DropIfStillConnected(eng::ConnectionId conn);
    void RegisterKickHandler();
    void LeaveRaceScene();

    int _playerNumber = 0;
    int remoteClients = 0;
    LobbyHook* _lobbyHooks = nullptr;
    bool isRunningAsServer = false;
    bool isRunningAsClient = false;
    bool isCountingDown = false;
    GameController* gameController = nullptr;
    BackButtonDelegate backDelegate;
    std::map<int, PlayerVehicle> currentPlayers;
};
