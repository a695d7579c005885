#pragma once
// LobbyMainMenu: the first lobby screen: host a game, join the address in the field, or find a
// host on the local network. The field shows the last host joined, and an address found by
// discovery as soon as it arrives; a join with an empty field waits for the first host heard.

#include <string>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/ui/InputField.h"

class GameController;
class LobbyManager;
class MyNetworkDiscovery;

class LobbyMainMenu : public eng::Component {
public:
    static constexpr std::size_t kMaxAddressLength = 253;

    eng::Ref<LobbyManager> lobbyManager;
    eng::Ref<MyNetworkDiscovery> discovery;
    eng::ObjectRef lobbyPanel;
    eng::Ref<eng::InputField> ipInput;

    void OnClickHost();
    void OnClickJoin();
    void OnClickFind();
    void onEndEditIP(const std::string& text);
    void StartBroadcasting();
    void StopBroadcasting();
    void ListenBroadcasting();
    bool IsJoinRequested() const { return isJoinRequested; }

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnStart() override;
    void OnUpdate() override;

private:
    GameController* gameController = nullptr;
    std::string ipAddress;
    bool isJoinRequested = false;
};
