/*
 * Decides at scene start which adverts a scene requests, shows or hides, and keeps that knowledge
 * in one static ClassState so it survives the manager that gathered it. OnStart drives the flow:
 * it settles the unit ids, requests a rewarded video, checks the stored ad-free day, then handles
 * the banner and the counted full-screen advert. The network answers later through static
 * handlers, which write flags into the same state, and screens poll those flags. OnCreate must
 * have run before Instance() can find the manager.
 */
#include "ads/AdsManagerScript.h"

#include <cstdio>

#include "engine/resources/Config.h"
#include "engine/resources/PreferenceStore.h"
#include "state/ConfigKeys.h"

#ifndef CREST_RELEASE_BUILD
// A build that does not define the macro counts as a development build and so uses the test unit
// ids.
#define CREST_RELEASE_BUILD 0
#endif

const bool AdsManagerScript::kIsReleaseBuild = CREST_RELEASE_BUILD != 0;

AdsManagerScript::ClassState AdsManagerScript::s;

namespace {

constexpr int kFullScreenCycle = 6;    // counted scene starts per cycle
constexpr int kFullScreenAttempt = 3;  // the start of each cycle that tries to show one

eng::PreferenceStore& Prefs() { return eng::PreferenceStore::Global(); }

// May be null, so callers test the result and skip their request when there is no network.
eng::ads::AdNetwork* Network() { return eng::ads::AdNetwork::Current(); }

}  // namespace

AdsManagerScript::AdsManagerScript()
    : googleBannerID(eng::Config::Get(ConfigKeys::kBannerId)),
      googleInterstitialID(eng::Config::Get(ConfigKeys::kInterstitialId)),
      googleRewardedID(eng::Config::Get(ConfigKeys::kRewardedId)) {}

AdsManagerScript* AdsManagerScript::Instance() { return s.Instance; }

void AdsManagerScript::OnCreate() { s.Instance = this; }

void AdsManagerScript::OnDestroy() {
    // The next scene's manager may already have registered itself by the time this one is
    // destroyed; clearing without the test would wipe out the newer pointer.
    if (s.Instance == this) s.Instance = nullptr;
}

void AdsManagerScript::OnStart() {
    // The swap comes before any request because the Load methods pass these id members to the
    // network as they stand at that moment.
    if (!isReleaseBuild)
        if (eng::ads::AdNetwork* network = Network()) {
            const eng::ads::UnitIds test = network->TestUnitIds();
            googleBannerID = test.banner;
            googleInterstitialID = test.interstitial;
            googleRewardedID = test.rewarded;
        }

    LoadRewardedAds();

    // The answer is taken once per scene start, so a day granted through SaveNoAds in the middle
    // of a scene changes IsDisplayAds at the next start.
    s.isDisplayAds = LoadNoAds() == 0;
    if (!s.isDisplayAds) {
        // A banner shown by an earlier scene keeps its state in a scene that wants one.
        if (!isBanner) HideBannerView();
        return;
    }
    if (isBanner)
        ShowBannerView();
    else
        HideBannerView();
    if (!isInterstitial) return;
    // Requesting on every counted start, not just the third, gives the advert the earlier scenes'
    // time to load.
    LoadInterstitialAds();
    ++s.intAdsCounter;
    // Starts 1 and 2 only count. Start 3 sets the flag before trying, so an advert that is not
    // ready uses up the attempt and starts 4 and 5 do not retry. Start 6 resets both values, which
    // makes start 9 the next attempt.
    if (!s.isInterstitialDisplayed && s.intAdsCounter >= kFullScreenAttempt) {
        s.isInterstitialDisplayed = true;
        ShowInterstitialAds();
    }
    if (s.intAdsCounter >= kFullScreenCycle) {
        s.intAdsCounter = 0;
        s.isInterstitialDisplayed = false;
    }
}

// --- Ad-free day ------------------------------------------------------------------------------

int AdsManagerScript::NoAds() { return LoadNoAds(); }
void AdsManagerScript::NoAds(int value) { SaveNoAds(value); }

std::string AdsManagerScript::DateText(const eng::Platform::CalendarDate& date) {
    char text[32];
    // Zero padding gives a day one fixed spelling: day 7 of month 3 begins "07/03/". LoadNoAds
    // compares these texts for equality, so changing the format would end an ad-free day that is
    // already stored.
    std::snprintf(text, sizeof text, "%02d/%02d/%04d", date.day, date.month, date.year);
    return text;
}

std::string AdsManagerScript::TodayText() {
    return DateText(s.todayForTests ? *s.todayForTests : eng::Platform::LocalDate());
}

int AdsManagerScript::LoadNoAds() {
    s.intNoAds = Prefs().GetInt("NoAds");
    if (s.intNoAds == 0) return 0;
    // Any difference counts as expired, including a clock set back or an empty stored date. Only
    // the cached copy is zeroed here.
    if (TodayText() != Prefs().GetString("DateNoAds")) s.intNoAds = 0;
    return s.intNoAds;
}

void AdsManagerScript::SaveNoAds(int p_intNoAds) {
    s.intNoAds = p_intNoAds;
    Prefs().SetInt("NoAds", p_intNoAds);
    // The date goes through TodayText, the same source LoadNoAds reads, so a day fixed by a test
    // applies to both saving and checking.
    Prefs().SetString("DateNoAds", p_intNoAds != 0 ? TodayText() : std::string());
}

// --- Banner -----------------------------------------------------------------------------------

void AdsManagerScript::LoadBannerAds() {
    eng::ads::AdNetwork* network = Network();
    if (!network) return;
    s.bannerView = network->CreateBanner(googleBannerID, eng::ads::AdSize::SmartBanner(), eng::ads::AdPosition::Top);
    // The handlers are class-wide: an advert may report back after the scene that asked has gone.
    s.bannerView->OnAdLoaded.Subscribe(&AdsManagerScript::HandleBannerOnLoaded);
    s.bannerView->LoadAd(eng::ads::AdRequest{});
}

void AdsManagerScript::HandleBannerOnLoaded() {
    s.isBannerReady = true;
    if (s.bannerView) s.bannerView->Show();
}

void AdsManagerScript::ShowBannerView() {
    if (s.isBannerReady && s.bannerView)
        s.bannerView->Show();
    else
        LoadBannerAds();
}

void AdsManagerScript::HideBannerView() {
    // The view is hidden but kept, so a later ShowBannerView can bring it back without a new
    // request.
    if (s.isBannerReady && s.bannerView) s.bannerView->Hide();
}

// --- Full-screen ------------------------------------------------------------------------------

void AdsManagerScript::LoadInterstitialAds() {
    if (IsInterstitialLoaded()) return;
    eng::ads::AdNetwork* network = Network();
    if (!network) return;
    // A new object is made for each request, so the closed handler is subscribed anew each time,
    // unlike the rewarded video below.
    s.interstitial = network->CreateInterstitial(googleInterstitialID);
    s.interstitial->OnAdClosed.Subscribe(&AdsManagerScript::HandleInterstitialClosed);
    s.interstitial->LoadAd(eng::ads::AdRequest{});
}

void AdsManagerScript::HandleInterstitialClosed() { s.isInterstitialDisplayed = true; }

void AdsManagerScript::ShowInterstitialAds() {
    if (!IsInterstitialLoaded()) return;
    s.isInterstitialDisplayed = true;
    s.interstitial->Show();
}

bool AdsManagerScript::IsInterstitialLoaded() { return s.interstitial && s.interstitial->IsLoaded(); }

// --- Rewarded video ---------------------------------------------------------------------------

bool AdsManagerScript::IsRewardedAdsCompleted() { return s.m_isRewardedAdsCompleted; }
void AdsManagerScript::IsRewardedAdsCompleted(bool value) { s.m_isRewardedAdsCompleted = value; }

void AdsManagerScript::LoadRewardedAds() {
    if (IsRewardedAdsLoaded()) return;
    eng::ads::AdNetwork* network = Network();
    if (!network) return;
    std::shared_ptr<eng::ads::RewardedVideoAd> video = network->RewardedVideo();
    if (!video) return;
    // One subscription per video object: the handler only sets a flag, and a list that grew on
    // every scene start would grow for the whole run.
    if (video != s.rewardedAds || !s.isRewardedSubscribed) {
        s.rewardedAds = std::move(video);
        s.rewardedAds->OnAdRewarded.Subscribe(&AdsManagerScript::HandleOnAdRewarded);
        s.isRewardedSubscribed = true;
    }
    s.rewardedAds->LoadAd(eng::ads::AdRequest{}, googleRewardedID);
}

void AdsManagerScript::HandleOnAdRewarded(const eng::ads::Reward& /*reward*/) {
    // The network's own amount is ignored: each screen grants the bonus it announced.
    s.m_isRewardedAdsCompleted = true;
}

bool AdsManagerScript::IsRewardedAdsLoaded() { return s.rewardedAds && s.rewardedAds->IsLoaded(); }

void AdsManagerScript::ShowRewardedAds() {
    if (!s.rewardedAds) return;
    if (s.rewardedAds->IsLoaded())
        s.rewardedAds->Show();
    else
        LoadRewardedAds();
}

// --- Class-wide state -------------------------------------------------------------------------

bool AdsManagerScript::IsDisplayAds() { return s.isDisplayAds; }
int AdsManagerScript::AdsCounter() { return s.intAdsCounter; }
bool AdsManagerScript::IsInterstitialDisplayed() { return s.isInterstitialDisplayed; }
bool AdsManagerScript::IsBannerReady() { return s.isBannerReady; }

// Also clears the fixed test day and Instance, so a test must set its day after this call, and a
// manager created earlier is no longer found.
void AdsManagerScript::ResetClassStateForTests() { s = ClassState{}; }

void AdsManagerScript::TodayForTests(std::optional<eng::Platform::CalendarDate> date) { s.todayForTests = date; }
