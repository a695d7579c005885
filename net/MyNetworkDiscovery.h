#pragma once
// MyNetworkDiscovery: the lobby's LAN discovery. A received broadcast names its sender; that
// address, in dotted form, becomes the server address the join screen offers.

#include <string>

#include "engine/network/NetworkDiscovery.h"

class GameController;

class MyNetworkDiscovery : public eng::NetworkDiscovery {
public:
    void OnReceivedBroadcast(const std::string& fromAddress, const std::string& data) override;

protected:
    void OnCreate() override;

private:
    GameController* gameController = nullptr;
};
