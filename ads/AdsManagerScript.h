#pragma once
// AdsManagerScript: the game's advertising rules on top of the ad SDK (engine/ads/AdSdk.h).
//
// Each scene that shows adverts, or whose screens offer a rewarded video, carries one manager.
// When the scene starts (first-frame step) the manager:
//   1. swaps its three unit ids for the network's test ids unless isReleaseBuild;
//   2. requests a rewarded video if none is loaded (always, ad-free day or not);
//   3. allows banner and full-screen adverts unless today is an ad-free day (LoadNoAds);
//   4. if allowed: shows the banner (isBanner) or hides it; and if isInterstitial, counts this start
//      and, on the 3rd, 9th, 15th... counted start, shows the full-screen advert if one has loaded;
//   5. if not allowed: hides the banner only when this scene has isBanner false.
//
// The SDK's advert objects, the counter and the flags are class-wide: they outlive scene changes.
// The SDK's events only set those flags (the banner's loaded event also shows it). A watched
// rewarded video sets IsRewardedAdsCompleted; the first screen that polls it clears it and grants
// its own bonus, so a video pays once, and only after the SDK's reward event (never on a close).
//
// Adding a manager in a scene builder (create it before the screens that call it, so its start
// runs first and a full-screen advert goes up before anything begins behind it):
//
//   auto& ads = eng::CreateObject("AdsManager").AddComponent<AdsManagerScript>();
//   ads.isBanner = true;          // the menu: banner on
//   ads.isInterstitial = false;   // a race scene: isBanner false, isInterstitial true
//
// Screens reach the current scene's manager through AdsManagerScript::Instance() (nullptr when the
// scene has none):
//
//   if (AdsManagerScript* ads = AdsManagerScript::Instance(); ads && ads->IsRewardedAdsLoaded())
//       ads->ShowRewardedAds();
//   ...later, in a frame update:
//   if (AdsManagerScript::IsRewardedAdsCompleted()) { AdsManagerScript::IsRewardedAdsCompleted(false); grant(); }
//
// Preference keys (also listed in GameController.h):
//   "NoAds"      int   non-zero: an ad-free day was granted
//   "DateNoAds"  text  the day it was granted, "dd/MM/yyyy" in local time; "" when "NoAds" is 0
// Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "engine/ads/AdSdk.h"
#include "engine/core/Component.h"
#include "engine/platform/Platform.h"

class AdsManagerScript : public eng::Component {
public:
    // Whether this build is a release build (the CREST_RELEASE_BUILD CMake option); development
    // builds use the network's test unit ids.
    static const bool kIsReleaseBuild;

    // Per-scene settings.
    bool isBanner = true;         // this scene shows the banner (when adverts are on)
    bool isInterstitial = false;  // this scene counts towards, and may show, the full-screen advert
    bool isReleaseBuild = kIsReleaseBuild;  // false: the three ids become the network's test ids
    // The release unit ids, from config.json ("ads.bannerId", "ads.interstitialId", "ads.rewardedId").
    std::string googleBannerID;
    std::string googleInterstitialID;
    std::string googleRewardedID;

    AdsManagerScript();

    // The manager of the current scene (the one created last), or nullptr once its scene ended.
    static AdsManagerScript* Instance();

    // --- Ad-free day -------------------------------------------------------------------------
    static int NoAds();  // LoadNoAds()
    static void NoAds(int value);  // SaveNoAds(value)
    // The stored flag if it was granted today, else 0 (the stored values stay as they are).
    static int LoadNoAds();
    // Stores the flag with today's date (or the empty text when it is 0).
    static void SaveNoAds(int p_intNoAds);
    // "dd/MM/yyyy".
    static std::string DateText(const eng::Platform::CalendarDate& date);

    // --- Banner ------------------------------------------------------------------------------
    void LoadBannerAds();
    static void HandleBannerOnLoaded();
    // Shows the ready banner, or requests a new one (every request until one is ready).
    void ShowBannerView();
    static void HideBannerView();

    // --- Full-screen -------------------------------------------------------------------------
    // Requests a new full-screen advert unless one is loaded.
    void LoadInterstitialAds();
    static void HandleInterstitialClosed();
    static void ShowInterstitialAds();
    static bool IsInterstitialLoaded();

    // --- Rewarded video ----------------------------------------------------------------------
    // A rewarded video was watched to its reward and no screen has granted it yet.
    static bool IsRewardedAdsCompleted();
    static void IsRewardedAdsCompleted(bool value);
    // Requests a video unless one is loaded.
    void LoadRewardedAds();
    static void HandleOnAdRewarded(const eng::ads::Reward& reward);
    static bool IsRewardedAdsLoaded();
    // Shows a loaded video; with none loaded, requests one (the player tries again later).
    void ShowRewardedAds();

    // --- Class-wide state, read-only (tests, screens) -----------------------------------------
    static bool IsDisplayAds();
    static int AdsCounter();
    static bool IsInterstitialDisplayed();
    static bool IsBannerReady();

    // Tests: class-wide state back to start-up (adverts dropped), and a fixed "today" (nullopt:
    // the device's calendar again).
    static void ResetClassStateForTests();
    static void TodayForTests(std::optional<eng::Platform::CalendarDate> date);

protected:
    void OnCreate() override;
    void OnStart() override;
    void OnDestroy() override;

private:
    static std::string TodayText();

    struct ClassState {
        AdsManagerScript* Instance = nullptr;
        int intNoAds = 0;
        bool isDisplayAds = false;
        int intAdsCounter = 0;
        bool isBannerReady = false;
        std::shared_ptr<eng::ads::BannerView> bannerView;
        bool isInterstitialDisplayed = false;
        std::shared_ptr<eng::ads::InterstitialAd> interstitial;
        std::shared_ptr<eng::ads::RewardedVideoAd> rewardedAds;
        bool isRewardedSubscribed = false;  // to rewardedAds' reward event
        bool m_isRewardedAdsCompleted = false;
        std::optional<eng::Platform::CalendarDate> todayForTests;
    };
    static ClassState s;
};
