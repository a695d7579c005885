/*
 * Turns the first screen's buttons and address field into calls on the lobby manager. Found
 * addresses arrive through GameController's ServerAddress, which OnUpdate compares with ipAddress,
 * the last one shown. A join with an empty field is remembered in isJoinRequested and completed by
 * OnUpdate when an address turns up.
 */
#include "net/LobbyMainMenu.h"

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "net/LobbyManager.h"
#include "net/MyNetworkDiscovery.h"
#include "state/GameController.h"

void LobbyMainMenu::OnCreate() {
    gameController = GameController::FindInScene();
}

void LobbyMainMenu::OnStart() {
    if (eng::InputField* field = ipInput.Get()) field->SetTextWithoutNotify("");
    GameController::ServerAddress(GameController::GetHostAddress());
}

void LobbyMainMenu::OnEnable() {
    eng::InputField* field = ipInput.Get();
    if (!field) return;
    field->characterLimit = static_cast<int>(kMaxAddressLength);
    // Enabling can happen repeatedly; without clearing, one Enter would start a join for each
    // time.
    field->onEndEdit.RemoveAllListeners();
    eng::Ref<LobbyMainMenu> self(this);
    field->onEndEdit.AddListener([self](const std::string& text) {
        if (LobbyMainMenu* menu = self.Get()) menu->onEndEditIP(text);
    });
}

void LobbyMainMenu::OnUpdate() {
    const std::string& server = GameController::ServerAddress();
    if (ipAddress == server) return;
    ipAddress = server;
    if (eng::InputField* field = ipInput.Get()) field->SetTextWithoutNotify(ipAddress);
    if (isJoinRequested) {
        // Lowered before the call because OnClickJoin raises it again if the field is still empty.
        isJoinRequested = false;
        OnClickJoin();
    }
}

void LobbyMainMenu::OnClickHost() {
    if (LobbyManager* manager = lobbyManager.Get()) manager->StartHosting();
}

void LobbyMainMenu::OnClickJoin() {
    LobbyManager* manager = lobbyManager.Get();
    const eng::InputField* field = ipInput.Get();
    const std::string address = field ? field->Text() : std::string();
    if (address.empty()) {
        isJoinRequested = true;
        OnClickFind();
        return;
    }
    if (!manager) return;
    manager->networkAddress = address.substr(0, kMaxAddressLength);
    manager->StartJoining();
}

void LobbyMainMenu::OnClickFind() {
    // Forgetting the shown address makes OnUpdate see a difference, so an address already known
    // fills the field on the next update without listening again.
    ipAddress.clear();
    if (GameController::ServerAddress().empty()) ListenBroadcasting();
}

void LobbyMainMenu::onEndEditIP(const std::string& /*text*/) {
    // Editing that ends without Enter keeps the text but does not join.
    if (eng::Input::WasKeyPressed(eng::Key::Enter)) OnClickJoin();
}

void LobbyMainMenu::StartBroadcasting() {
    if (LobbyManager* manager = lobbyManager.Get()) manager->StartBroadcasting();
}

void LobbyMainMenu::StopBroadcasting() {
    if (LobbyManager* manager = lobbyManager.Get()) manager->StopBroadcasting();
}

void LobbyMainMenu::ListenBroadcasting() {
    if (LobbyManager* manager = lobbyManager.Get()) manager->ListenBroadcasting();
}
