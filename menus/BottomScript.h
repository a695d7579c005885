#pragma once
// BottomScript: the footer with the device's network address (what another player types to join
// a game on the local network) and the product name with the app's version.

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Label.h"

class BottomScript : public eng::Component {
public:
    eng::Ref<eng::Label> textIPAddress;
    eng::Ref<eng::Label> textVersion;

    // The last IPv4 address of the device's host name, or "127.0.0.1" when it has none.
    static std::string GetIPAddress();
    // The last IPv4 address of a lookup's list (other families skipped), or "127.0.0.1".
    static std::string LastIPv4(const std::vector<std::string>& addresses);

protected:
    void OnStart() override;
};
