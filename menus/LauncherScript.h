#pragma once
// LauncherScript: the links to the maker's store page, social page, website and privacy policy,
// whose addresses come from Resources/config.json ("links.store", "links.social",
// "links.website", "links.privacyPolicy").
//
// The developer code: while the stored player name equals the configured "links.developerCode",
// the website control wipes every stored key instead (with the klock sound) and the policy
// control adds 50000 coins (with the purchase sound). An empty or missing setting turns the code
// off; nothing on screen marks it.

#include <string>
#include <string_view>

#include "engine/core/Component.h"

class LauncherScript : public eng::Component {
public:
    static constexpr int kDeveloperCoins = 50000;

    // Hands a non-empty address to the system (only http and https open).
    void OpenURL(std::string_view launchURL);
    void OpenURL_Store();
    void OpenURL_Social();
    void Open_URL_Website();
    void Open_URL_Policy();

    // true when the stored name is the configured, non-empty developer code.
    static bool IsDeveloperName();
};
