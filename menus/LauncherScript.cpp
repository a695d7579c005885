/*
 * Sends the player to web addresses that are read from the configuration at the moment of the
 * click and passed through OpenURL. Two of the link controls ask IsDeveloperName first and, on a
 * match, change stored data and return without opening a page. Sounds go through the game
 * controller's instance and are skipped while there is none.
 */
#include "menus/LauncherScript.h"

#include "engine/core/Math.h"
#include "engine/platform/Platform.h"
#include "engine/resources/Config.h"
#include "engine/resources/PreferenceStore.h"
#include "menus/MenuWidgets.h"
#include "state/ConfigKeys.h"
#include "state/GameController.h"

namespace {

void PlaySound(const std::string& path) {
    if (GameController* c = GameController::Instance()) c->PlaySoundFile(path);
}

}  // namespace

bool LauncherScript::IsDeveloperName() {
    const std::string code = eng::Config::Get(ConfigKeys::kDeveloperCode);
    // The emptiness test has to stay: without it an empty setting would match a player whose name
    // is empty.
    return !code.empty() && GameController::GetPlayerName() == code;
}

void LauncherScript::OpenURL(std::string_view launchURL) {
    // Leaves before the sound, so a link with no address gives no response at all.
    if (launchURL.empty()) return;
    PlaySound(GameController::SOUND_UI_SELECT);
    eng::Platform::OpenURL(launchURL);
}

void LauncherScript::OpenURL_Store() { OpenURL(eng::Config::Get(ConfigKeys::kStoreLink)); }
void LauncherScript::OpenURL_Social() { OpenURL(eng::Config::Get(ConfigKeys::kSocialLink)); }

void LauncherScript::Open_URL_Website() {
    if (IsDeveloperName()) {
        eng::PreferenceStore::Global().DeleteAll();
        PlaySound(GameController::SOUND_AUDIO_KLOCK);
        return;
    }
    OpenURL(eng::Config::Get(ConfigKeys::kWebsiteLink));
}

void LauncherScript::Open_URL_Policy() {
    if (IsDeveloperName()) {
        GameController::SetPlayerCoin(eng::SaturatingAdd(GameController::GetPlayerCoin(), kDeveloperCoins));
        PlaySound(GameController::SOUND_AUDIO_PURCHASE);
        return;
    }
    OpenURL(eng::Config::Get(ConfigKeys::kPrivacyLink));
}
