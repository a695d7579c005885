/*
 * Carries a multiplayer session from hosting or joining, through the lobby and its countdown, to
 * the race and back. Button presses start or stop the network; the engine's callbacks then report
 * what really happened and move the panels, the status line and the two running flags. The back
 * action is a stored delegate, replaced whenever the role changes, so one button can stop a host
 * or a client. The host also keeps each connection's vehicle choice for use when the race scene
 * asks for game players. Code that stops a client on purpose lowers its flag before the stop,
 * because the disconnect callback treats a raised flag as a lost host.
 */
#include "net/LobbyManager.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/network/NetworkSystem.h"
#include "engine/platform/Platform.h"
#include "engine/ui/RichText.h"
#include "net/HostAddress.h"
#include "net/LobbyCountdownPanel.h"
#include "net/LobbyHookPlayer.h"
#include "net/LobbyInfoPanel.h"
#include "net/LobbyPlayer.h"
#include "net/LobbyPlayerList.h"
#include "net/LobbyTexts.h"
#include "net/LobbyTopPanel.h"
#include "net/MyNetworkDiscovery.h"
#include "net/PrematchCountdown.h"
#include "state/Catalogue.h"
#include "state/GameController.h"

LobbyManager* LobbyManager::s_Singleton = nullptr;

namespace {

// How long a kicked client has to leave by itself before the host cuts the connection.
constexpr float kKickGraceSec = 1.0f;

// Turns a display name into the form used for template names: "Big Car" becomes "BigCar". Works on
// its own copy, so the caller's string stays as it was.
std::string WithoutBlanks(std::string text) {
    std::erase(text, ' ');
    return text;
}

// A vehicle id names a template only when it is one of the game's vehicles; anything else a peer
// sends finds nothing and gives the default vehicle.
bool IsKnownVehicle(std::string_view vehicleId) {
    // The whole id must match, case included, so an empty or shortened id is unknown.
    for (int i = 0; i < Catalogue::kVehicles; ++i)
        if (Catalogue::VehicleTemplateName(i) == vehicleId) return true;
    return false;
}

}  // namespace

void LobbyManager::OnCreate() {
    // The manager has to outlive the lobby scene, since the callbacks that end a race arrive while
    // a track scene is active.
    eng::DontDestroyOnLoad(&gameObject());
    eng::NetworkLobbyManager::OnCreate();
    s_Singleton = this;
}

void LobbyManager::OnDestroy() {
    // Cleared only by the manager it points to, so destroying another instance does not take the
    // pointer from the one in use.
    if (s_Singleton == this) s_Singleton = nullptr;
    eng::NetworkLobbyManager::OnDestroy();
}

void LobbyManager::OnStart() {
    gameController = GameController::FindInScene();
    s_Singleton = this;
    _lobbyHooks = gameObject().GetComponent<LobbyHookPlayer>();
    // A run that hosts or joins from the command line has already moved on to the lobby.
    if (isRunningAsServer || isRunningAsClient || currentPanel.Get() != mainMenuPanel.Get()) return;
    // Set up by hand rather than through ChangeTo, which would switch the already visible panel
    // off and on again.
    currentPanel = mainMenuPanel;
    if (eng::Button* b = backButton.Get()) b->gameObject().SetActive(false);
    SetServerInfo(LobbyTexts::kStatusOffline, LobbyTexts::kNoHost);
}

// --- Panels -------------------------------------------------------------------------------

void LobbyManager::ChangeTo(eng::GameObject* newPanel) {
    // The old panel goes off before the new one goes on, so changing to the panel already shown
    // leaves it visible. A null panel hides the current one and shows nothing, which is how the
    // race scene is entered.
    if (eng::GameObject* current = currentPanel.Get()) current->SetActive(false);
    if (newPanel) newPanel->SetActive(true);
    currentPanel = newPanel;
    const bool isMainMenu = newPanel && newPanel == mainMenuPanel.Get();
    if (eng::Button* b = backButton.Get()) b->gameObject().SetActive(!isMainMenu);
    // Every route back to the main menu resets the status here, so a caller that wants another
    // status must set it after ChangeTo, not before.
    if (isMainMenu) SetServerInfo(LobbyTexts::kStatusOffline, LobbyTexts::kNoHost);
}

void LobbyManager::SetServerInfo(std::string_view status, std::string_view host) {
    if (eng::Label* label = statusInfo.Get()) label->text = std::string(status);
    // An empty host keeps the address already displayed, which the searching and reconnecting
    // states rely on. The text is escaped because a typed address could otherwise be read as rich
    // text markup.
    if (eng::Label* label = hostInfo.Get(); label && !host.empty()) label->text = eng::EscapeRichText(host);
    if (eng::Image* light = imageInfo.Get()) light->color = LobbyTexts::StatusLightColor(status);
}

void LobbyManager::DisplayIsConnecting() {
    // The panel may keep this action longer than the manager lives, so it holds a checked
    // reference instead of a bare pointer. The delegate is looked up at the press, so the button
    // runs whichever back action is current then.
    eng::Ref<LobbyManager> self(this);
    if (LobbyInfoPanel* panel = infoPanel.Get())
        panel->Display(std::string(LobbyTexts::kConnecting), std::string(LobbyTexts::kCancel), [self] {
            if (LobbyManager* m = self.Get(); m && m->backDelegate) m->backDelegate();
        });
}

void LobbyManager::GoBackButton() {
    if (backDelegate) {
        // The action may replace itself (a stop lands on the main menu).
        const BackButtonDelegate action = backDelegate;
        action();
    }
    if (LobbyTopPanel* top = topPanel.Get()) {
        top->isInGame = false;
        top->ToggleVisibility(true);
    }
    if (eng::Button* b = backButton.Get()) b->gameObject().SetActive(false);
    // Comes after the back action because LeaveRaceScene does nothing while either running flag is
    // up, and it is the action that lowers them.
    LeaveRaceScene();
}

// A device that left the network from a track scene goes on to the menu; the lobby controller
// there shows the lobby again.
void LobbyManager::LeaveRaceScene() {
    if (lobbyScene.empty() || eng::Engine::Current().ActiveScene().Name() == lobbyScene) return;
    if (isRunningAsClient || isRunningAsServer) return;
    GameController::LoadScene(lobbyScene);
}

void LobbyManager::RestartUI() {
    if (eng::GameObject* c = canvas.Get()) c->SetActive(true);
    if (LobbyTopPanel* top = topPanel.Get()) {
        top->isInGame = false;
        top->ToggleVisibility(true);
    }
    // The server flag is tested first because a host has both flags up: its own local client
    // connects as well. Testing the client flag first would stop only that half.
    if (isRunningAsServer)
        StopHostClbk();
    else if (isRunningAsClient)
        StopClientClbk();
    StopBroadcasting();
    // The stop actions already end on the main menu; this covers the case where nothing was
    // running.
    ChangeTo(mainMenuPanel.Get());
}

// The flags go down first: a stop may report the ended connection at once, and that is no loss.
void LobbyManager::StopHostClbk() {
    isRunningAsServer = false;
    isRunningAsClient = false;
    StopHost();
    ChangeTo(mainMenuPanel.Get());
}

void LobbyManager::StopClientClbk() {
    isRunningAsClient = false;
    StopClient();
    ChangeTo(mainMenuPanel.Get());
}

void LobbyManager::StopServerClbk() {
    StopServer();
    ChangeTo(mainMenuPanel.Get());
}

void LobbyManager::SimpleBackClbk() { ChangeTo(mainMenuPanel.Get()); }

// --- Hosting, joining, broadcasting -------------------------------------------------------

eng::TransportResult LobbyManager::StartHosting() {
    eng::TransportResult started = StartHost();
    // Only failure is handled here. A successful start sets its panel, status and back action in
    // OnStartHost.
    if (!started)
        if (LobbyInfoPanel* panel = infoPanel.Get()) panel->Display(started.message, std::string(LobbyTexts::kClose));
    return started;
}

eng::TransportResult LobbyManager::StartJoining() {
    // Set before the connecting panel appears, since its Cancel button runs this delegate. The
    // client flag stays down until OnClientConnect, so an attempt that never connected is not
    // reported as a lost host.
    backDelegate = [this] { StopClientClbk(); };
    eng::TransportResult started = StartClient();
    if (!started) {
        if (LobbyInfoPanel* panel = infoPanel.Get()) panel->Display(started.message, std::string(LobbyTexts::kClose));
        ChangeTo(mainMenuPanel.Get());
        return started;
    }
    DisplayIsConnecting();
    // The address is shown while the connection is still being made; OnClientConnect later
    // replaces the status beside it.
    SetServerInfo(LobbyTexts::kConnecting, networkAddress);
    return started;
}

std::string LobbyManager::GetHostName() { return eng::Platform::HostName(); }

std::string LobbyManager::GetIPAddress() { return HostAddress::PickIPv4(eng::Platform::IPv4Addresses()); }

void LobbyManager::StartBroadcasting() {
    MyNetworkDiscovery* d = discovery.Get();
    if (!d) return;
    // One discovery object either listens or announces, so listening has to end before announcing
    // can begin. If it already announces, the call changes nothing.
    if (d->IsRunning() && d->IsClient()) d->StopBroadcast();
    if (d->IsRunning() && d->IsServer()) return;
    // The result is dropped on purpose: without the announcement the game still runs, and others
    // can join by typing the address.
    if (d->Initialize()) (void)d->StartAsServer();
}

void LobbyManager::ListenBroadcasting() {
    MyNetworkDiscovery* d = discovery.Get();
    if (!d) return;
    // The mirror of StartBroadcasting: announcing ends first, and a search already under way is
    // left running. The status changes only when listening has really started.
    if (d->IsRunning() && d->IsServer()) d->StopBroadcast();
    if (d->IsRunning() && d->IsClient()) return;
    if (d->Initialize() && d->StartAsClient()) SetServerInfo(LobbyTexts::kSearching, "");
}

void LobbyManager::StopBroadcasting() {
    if (MyNetworkDiscovery* d = discovery.Get(); d && d->IsRunning()) d->StopBroadcast();
}

void LobbyManager::OnStartHost() {
    eng::NetworkLobbyManager::OnStartHost();
    ChangeTo(lobbyPanel.Get());
    backDelegate = [this] { StopHostClbk(); };
    const std::string address = GetIPAddress();
    // With only the loopback address there is nothing another device could connect to, so the game
    // is not announced.
    if (address == HostAddress::kLoopback) {
        SetServerInfo(LobbyTexts::kStatusLocalhost, address);
    } else {
        SetServerInfo(LobbyTexts::kStatusHost, address);
        StartBroadcasting();
    }
    isRunningAsServer = true;
}

void LobbyManager::OnStopHost() {
    eng::NetworkLobbyManager::OnStopHost();
    StopBroadcasting();
    isRunningAsServer = false;
    isRunningAsClient = false;
}

void LobbyManager::RegisterKickHandler() {
    eng::NetworkSystem* system = eng::NetworkSystem::Current();
    if (!system) return;
    // The kick has no payload: nothing is read.
    system->RegisterClientHandler(static_cast<std::uint16_t>(MsgKicked), [this](eng::ConnectionId, eng::NetReader&) {
        KickedMessageHandler();
        return true;
    });
}

void LobbyManager::OnClientConnect(eng::ConnectionId connection) {
    eng::NetworkLobbyManager::OnClientConnect(connection);
    if (LobbyInfoPanel* panel = infoPanel.Get()) panel->gameObject().SetActive(false);
    RegisterKickHandler();
    const eng::NetworkSystem* system = eng::NetworkSystem::Current();
    // False on the host, whose own local client also arrives here. Its panel, status and back
    // action were set in OnStartHost, and stopping the broadcast would hide the game from others.
    if (!system || !system->IsServerActive()) {
        StopBroadcasting();
        ChangeTo(lobbyPanel.Get());
        backDelegate = [this] { StopClientClbk(); };
        SetServerInfo(LobbyTexts::kStatusClient, networkAddress);
    }
    isRunningAsClient = true;
    // Remembered only after a connection succeeded, so a mistyped address never replaces the last
    // one that worked.
    if (HostAddress::IsWorthStoring(networkAddress)) GameController::SetHostAddress(networkAddress);
    eng::Log::Info("network: connected");
}

void LobbyManager::OnClientDisconnect(eng::ConnectionId connection) {
    eng::NetworkLobbyManager::OnClientDisconnect(connection);
    // The flag tells a loss from a departure: stopping on purpose and being kicked both lower it
    // beforehand, and then the menu is shown with no message about the host.
    const bool wasClient = isRunningAsClient;
    isRunningAsClient = false;
    ChangeTo(mainMenuPanel.Get());
    if (!wasClient) return;
    eng::Log::Info("network: the host has gone");
    if (endWhenAlone) {
        eng::Engine::Current().RequestQuit();
        return;
    }
    // Lost in the pre-match countdown or the race: the banner goes and the player hears why.
    if (LobbyCountdownPanel* banner = countdownPanel.Get()) banner->gameObject().SetActive(false);
    // The flag is already down, so OnHostLost skips its own StopClient and goes straight to the
    // message and the scene change.
    OnHostLost();
}

void LobbyManager::OnClientError(eng::ConnectionId connection, int errorCode) {
    eng::NetworkLobbyManager::OnClientError(connection, errorCode);
    // Lowered first, so that a disconnect following the error does not replace the error text with
    // the lost-host message.
    isRunningAsClient = false;
    ++clientErrors;
    if (LobbyInfoPanel* panel = infoPanel.Get())
        panel->Display(LobbyTexts::ClientErrorText(errorCode), std::string(LobbyTexts::kClose));
    ChangeTo(mainMenuPanel.Get());
    eng::Log::Error(errorCode == LobbyTexts::kTimeoutError ? std::string("network: the host did not answer (timeout)")
                                                           : "network: client error " + std::to_string(errorCode));
    if (endWhenAlone || quitWhenHostGone) eng::Engine::Current().RequestQuit();
}

void LobbyManager::OnServerConnect(eng::ConnectionId connection) {
    eng::NetworkLobbyManager::OnServerConnect(connection);
    // The host's own client is left out, so zero means that no other device is connected.
    if (connection != eng::kLocalConnection) ++remoteClients;
}

void LobbyManager::OnServerDisconnect(eng::ConnectionId connection) {
    eng::NetworkLobbyManager::OnServerDisconnect(connection);
    if (connection == eng::kLocalConnection) return;
    --remoteClients;
    eng::Log::Info("network: connection " + std::to_string(connection) + " left");
    // Tested only when someone leaves, so a host started with this option waits for its first
    // client instead of quitting at once.
    if (endWhenAlone && remoteClients == 0) eng::Engine::Current().RequestQuit();
}

void LobbyManager::OnServerHold(eng::ConnectionId connection) {
    // The count of remote clients is left alone: a held player may return, and lowering it could
    // make a host that ends when alone quit too early.
    eng::Log::Info("lobby: connection " + std::to_string(connection) + " dropped; its place is kept");
}

// The same player on a new connection: its vehicle choice goes with it, and it was never counted
// as gone.
void LobbyManager::OnServerRejoin(eng::ConnectionId connection, eng::ConnectionId was) {
    // Choices are stored by connection number, and the returning player has a new one. Without the
    // copy its next game player would be made without the vehicle it chose.
    if (const auto old = currentPlayers.find(was); old != currentPlayers.end()) currentPlayers[connection] = old->second;
    // One player has now used two connections, and the drop of the old one took nothing off, so
    // one is taken off here to keep the player counted once.
    --remoteClients;
    eng::Log::Info("lobby: connection " + std::to_string(was) + " is back as " + std::to_string(connection));
    UpdateLobbySlots(false);
}

void LobbyManager::OnClientReconnecting() {
    eng::Log::Info("lobby: reconnecting to the host");
    // In a race the canvas is hidden, so the panel is skipped there and only the status line
    // changes.
    if (LobbyInfoPanel* panel = infoPanel.Get(); panel && canvas.Get() && canvas.Get()->ActiveInHierarchy()) {
        eng::Ref<LobbyManager> self(this);
        panel->Display(std::string(LobbyTexts::kReconnecting), std::string(LobbyTexts::kCancel), [self] {
            // Cancel gives up the attempt directly, whatever back action is set at that moment.
            if (LobbyManager* m = self.Get()) m->StopClientClbk();
        });
    }
    SetServerInfo(LobbyTexts::kReconnecting, "");
}

void LobbyManager::OnClientRejoin() {
    eng::Log::Info("lobby: back in the game");
    if (LobbyInfoPanel* panel = infoPanel.Get()) panel->gameObject().SetActive(false);
    SetServerInfo(LobbyTexts::kStatusClient, networkAddress);
}

void LobbyManager::KickPlayer(eng::ConnectionId conn) {
    eng::NetworkSystem* system = eng::NetworkSystem::Current();
    // The host cannot kick its own local client, and the call does nothing on a device that is not
    // serving.
    if (!system || !system->IsServerActive() || conn == eng::kLocalConnection || conn == eng::kNoConnection) return;
    system->SendToClient(conn, static_cast<std::uint16_t>(MsgKicked), {});
    eng::Log::Info("lobby: kicked connection " + std::to_string(conn));
    // The message goes first and the cut follows later, so the client has time to show why it was
    // removed and to leave by itself.
    StartRoutine(DropIfStillConnected(conn));
}

eng::Routine LobbyManager::DropIfStillConnected(eng::ConnectionId conn) {
    co_await eng::WaitForSeconds{kKickGraceSec};
    // Fetched again after the wait, because hosting may have ended during it. The connection is
    // looked up too, since a client that obeyed the kick is no longer in the list.
    eng::NetworkSystem* system = eng::NetworkSystem::Current();
    if (!system || !system->IsServerActive()) co_return;
    const std::vector<eng::ConnectionId> connections = system->Connections();
    if (std::find(connections.begin(), connections.end(), conn) != connections.end())
        system->DisconnectClient(conn, "kicked, and still connected");
}

void LobbyManager::KickedMessageHandler() {
    if (LobbyInfoPanel* panel = infoPanel.Get()) panel->Display(std::string(LobbyTexts::kKicked), std::string(LobbyTexts::kClose));
    eng::Log::Info(std::string("lobby: ") + std::string(LobbyTexts::kKicked));
    // Must come before StopClient: with the flag still up, the disconnect would be taken for a
    // lost host and its text would replace the kick message.
    isRunningAsClient = false;
    StopClient();
    ChangeTo(mainMenuPanel.Get());
}

void LobbyManager::OnHostLost() {
    const bool wasClient = isRunningAsClient;
    isRunningAsClient = false;
    // Needed when the loss is noticed before the network layer has reported a disconnect; after
    // OnClientDisconnect the flag is down and this is skipped.
    if (wasClient) StopClient();
    eng::Log::Info(std::string("lobby: ") + std::string(LobbyTexts::kHostLost));
    if (quitWhenHostGone) {
        eng::Engine::Current().RequestQuit();
        return;
    }
    if (LobbyInfoPanel* panel = infoPanel.Get()) panel->Display(std::string(LobbyTexts::kHostLost), std::string(LobbyTexts::kClose));
    ChangeTo(mainMenuPanel.Get());
    if (!lobbyScene.empty() && eng::Engine::Current().ActiveScene().Name() != lobbyScene) {
        // Set before the load, so the menu scene already finds the request when it starts.
        GameController::IsStopConnection(true);
        GameController::LoadScene(lobbyScene);
    }
}

// --- Lobby players ------------------------------------------------------------------------

int LobbyManager::LocalPlayerCount() const {
    int count = 0;
    // Players with controller id -1 are not counted, so they use up none of the places allowed per
    // connection.
    for (const eng::NetworkLobbyPlayer* player : LocalPlayers())
        if (player->PlayerControllerId() != -1) ++count;
    return count;
}

void LobbyManager::AddLocalPlayer() { TryToAddPlayer(); }

void LobbyManager::RemovePlayer(eng::NetworkLobbyPlayer& player) {
    // A ready player stays until it is no longer ready, and a player of another device is never
    // removed this way.
    if (player.IsLocalPlayer() && !player.ReadyToBegin()) player.RemovePlayer();
}

void LobbyManager::UpdateLobbySlots(bool countNewPlayer) {
    // A player just being created is not yet in NumPlayers, so the caller asks for one more. With
    // minPlayers 2 and one player present, creating the second gives 1 + 1 = 2 and the notice
    // changes at once; without the extra one it would still ask for 1 more.
    const int n = NumPlayers() + (countNewPlayer ? 1 : 0);
    // The host's rows say "Waiting" while too few have joined; the notice says for how many.
    if (LobbyPlayerList* list = LobbyPlayerList::_instance)
        list->SetNoticeText(n >= minPlayers ? std::string(LobbyTexts::kHostNotice) : LobbyTexts::WaitingForText(minPlayers - n));
    for (eng::NetworkLobbyPlayer* slot : LobbySlots()) {
        auto* player = dynamic_cast<LobbyPlayer*>(slot);
        if (!player) continue;
        player->RpcUpdateRemoveButton();
        player->ToggleJoinButton(n >= minPlayers);
    }
}

eng::GameObject* LobbyManager::OnLobbyServerCreateLobbyPlayer(eng::ConnectionId connection, int /*playerControllerId*/) {
    // Keeps an existing entry, so a second player on the same connection does not erase the
    // vehicle already chosen there. The entry must exist before SetPlayerTypeLobby will accept a
    // choice.
    currentPlayers.try_emplace(connection);
    const eng::Prefab* prefab = eng::Prefabs::Find(lobbyPlayerTemplate);
    if (!prefab) return nullptr;
    eng::GameObject& object = eng::InstantiateNetworked(*prefab, {});
    const int n = NumPlayers();
    // The new player gets its button state directly, because the slot loop in UpdateLobbySlots
    // reaches only players that already have a slot.
    if (auto* player = object.GetComponent<LobbyPlayer>()) player->ToggleJoinButton(n + 1 >= minPlayers);
    UpdateLobbySlots(true);
    return &object;
}

void LobbyManager::OnLobbyServerPlayerRemoved(eng::ConnectionId /*connection*/, int /*playerControllerId*/) {
    UpdateLobbySlots(true);
}

void LobbyManager::OnLobbyServerDisconnect(eng::ConnectionId /*connection*/) { UpdateLobbySlots(false); }

void LobbyManager::OnPlayersNumberModified(int count) {
    // The argument is a change, not a total. With maxPlayers 4, going from 3 by +1 gives 4, which
    // is not below the limit, so the add button disappears; a later -1 brings it back.
    _playerNumber += count;
    const bool canAdd = LocalPlayerCount() < maxPlayersPerConnection && _playerNumber < maxPlayers;
    if (eng::GameObject* button = addPlayerButton.Get()) button->SetActive(canAdd);
}

// --- Countdown and the race -----------------------------------------------------------------

void LobbyManager::OnLobbyServerPlayersReady() {
    // Empty slots are skipped, so only players who are present have to be ready.
    for (const eng::NetworkLobbyPlayer* player : LobbySlots())
        if (player && !player->ReadyToBegin()) return;
    // One countdown at a time: a flag that flips back and forth must not start a second one.
    if (isCountingDown) return;
    StartRoutine(PrematchCountdownRoutine());
}

eng::Routine LobbyManager::PrematchCountdownRoutine() {
    isCountingDown = true;
    PrematchCountdown countdown(prematchCountdown);
    while (!countdown.IsFinished()) {
        co_await eng::NextFrame{};
        // One frame may bring no number to announce or several, so each returned value is sent in
        // turn, through every lobby player.
        for (const int seconds : countdown.Advance(eng::Time::DeltaTime()))
            for (eng::NetworkLobbyPlayer* slot : LobbySlots())
                if (auto* player = dynamic_cast<LobbyPlayer*>(slot)) player->RpcUpdateCountdown(seconds);
    }
    // Lowered before the scene change, so that the next match after a return to the lobby can
    // count down again.
    isCountingDown = false;
    // The map is read when the countdown ends, so the selection at that moment decides the track.
    playScene = std::string(Catalogue::MapId(GameController::GetMapIdx()));
    ServerChangeScene(playScene);
}

void LobbyManager::SetPlayerTypeLobby(eng::ConnectionId connectionId, const std::string& /*p_PlayerId*/,
                                      const std::string& p_VehicleId) {
    if (currentPlayers.empty()) return;
    const auto entry = currentPlayers.find(connectionId);
    if (entry == currentPlayers.end()) return;
    // An unknown id is only logged here and still stored; it is turned down when the game player
    // is made. An empty id means no choice and is not logged.
    if (!p_VehicleId.empty() && !IsKnownVehicle(p_VehicleId))
        eng::Log::Info("lobby: connection " + std::to_string(connectionId) + " chose a vehicle with no template; it races the default one");
    // The id comes from another device, so its stored length is capped at 64 characters.
    entry->second.vehicleId = p_VehicleId.substr(0, 64);
}

eng::GameObject* LobbyManager::OnLobbyServerCreateGamePlayer(eng::ConnectionId connection, int /*playerControllerId*/) {
    // Game players belong in a track scene. When the first scene is active instead, the session is
    // ended and no vehicle is made.
    if (eng::Engine::Current().ActiveScene().BuildIndex() == Catalogue::kFirstSceneBuildIndex) {
        GameController::IsStopConnection(true);
        GoBackButton();
        return nullptr;
    }
    const auto entry = currentPlayers.find(connection);
    // A connection with an entry but no choice yields an empty id, and so the default vehicle. The
    // host's own selection is used only when the connection has no entry at all.
    const std::string vehicleId =
        entry != currentPlayers.end() ? entry->second.vehicleId : WithoutBlanks(GameController::VehicleName());
    // Checked before the id becomes part of a resource path, so text sent by a peer never reaches
    // the loader unless it names a vehicle of the game.
    if (!IsKnownVehicle(vehicleId)) return nullptr;
    const eng::Prefab* prefab = GameController::LoadPrefab(GameController::FOLDER_VEHICLES_PREFAB() + vehicleId);
    if (!prefab) return nullptr;
    const eng::GameObject* start = GetStartPosition();
    // Without a start position the vehicle is placed at the origin with rotation 0.
    return &eng::InstantiateNetworked(*prefab, start ? start->Position() : eng::Vec3{}, start ? start->Rotation() : 0.0f);
}

bool LobbyManager::OnLobbyServerSceneLoadedForPlayer(eng::GameObject& lobbyPlayer, eng::GameObject& gamePlayer) {
    if (_lobbyHooks) _lobbyHooks->OnLobbyServerSceneLoadedForPlayer(*this, lobbyPlayer, gamePlayer);
    return true;
}

void LobbyManager::OnLobbyClientSceneChanged(eng::ConnectionId /*connection*/) {
    LobbyTopPanel* top = topPanel.Get();
    const bool inLobby = lobbyScene.empty() || eng::Engine::Current().ActiveScene().Name() == lobbyScene;
    if (inLobby) {
        // A raised in-game flag means this is a return from a race, so the lobby panel comes back
        // with a back action for this device's role. Otherwise it is a first arrival and the main
        // menu is shown. The flag is read here before it is cleared below.
        if (top && top->isInGame) {
            ChangeTo(lobbyPanel.Get());
            if (isRunningAsServer)
                backDelegate = [this] { StopHostClbk(); };
            else
                backDelegate = [this] { StopClientClbk(); };
        } else {
            ChangeTo(mainMenuPanel.Get());
        }
        if (top) {
            top->ToggleVisibility(true);
            top->isInGame = false;
        }
        if (eng::GameObject* c = canvas.Get()) c->SetActive(true);
    } else {
        eng::Log::Info("lobby: the race starts on " + eng::Engine::Current().ActiveScene().Name());
        // No panel is current during the race. The ChangeTo on return picks the next one, and the
        // canvas is hidden separately.
        ChangeTo(nullptr);
        if (top) {
            top->isInGame = true;
            top->ToggleVisibility(false);
        }
        if (eng::GameObject* c = canvas.Get()) c->SetActive(false);
    }
}

void LobbyManager::LeaveRace() {
    LobbyManager* manager = s_Singleton;
    if (!manager) return;
    // A host brings everyone back to the lobby with the session still running, while a client ends
    // only its own connection and goes to the menu alone.
    if (manager->isRunningAsServer)
        manager->ServerReturnToLobby();
    else
        manager->GoBackButton();
}
