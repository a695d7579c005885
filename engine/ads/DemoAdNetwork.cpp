/*
 * Serves house adverts read from a resource list, with simulated loads and clip time. Callers own
 * their banners and full-screen adverts, which the network tracks by weak reference; it holds
 * strongly only the shared rewarded video and whatever covers the screen. BeginCover and EndCover
 * work as a pair: the first saves the time scale and stops time and sound, the second restores
 * them. OnInput moves everything on: it settles loads and raises their events, grants the reward
 * of a finished clip, keeps time at zero under a cover and takes input last.
 */
#include "engine/ads/DemoAdNetwork.h"
#include "engine/ads/DemoAdObjects.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/render/Painter.h"
#include "engine/render/Screen.h"
#include "engine/render/Sprite.h"
#include "engine/resources/Config.h"
#include "engine/resources/Resources.h"
#include "engine/ui/Canvas.h"

namespace eng::ads {

namespace {

// The text must be seven characters starting with '#', and strtoul must consume all the rest:
// "#12G456" stops at the G, so the end check gives the fallback.
Color ParseColor(const nlohmann::json& value, Color fallback) {
    if (!value.is_string()) return fallback;
    const std::string text = value.get<std::string>();
    if (text.size() != 7 || text[0] != '#') return fallback;
    char* end = nullptr;
    const unsigned long rgb = std::strtoul(text.c_str() + 1, &end, 16);
    return end == text.c_str() + 7 ? Color::Hex(static_cast<unsigned>(rgb)) : fallback;
}

std::string Text(const nlohmann::json& item, const char* key, const std::string& fallback) {
    const auto it = item.find(key);
    return it != item.end() && it->is_string() ? it->get<std::string>() : fallback;
}

}  // namespace

// --- The network ------------------------------------------------------------------------------

namespace {
DemoAdNetwork* g_Demo = nullptr;
}

DemoAdNetwork::DemoAdNetwork(DemoAdDef def) : m_Def(def), m_Alive(std::make_shared<int>(0)) {
    g_Demo = this;
    if (const std::optional<nlohmann::json> file = Resources::LoadJson("Ads/HouseAds")) {
        const auto list = file->find("creatives");
        if (list != file->end() && list->is_array())
            for (const nlohmann::json& item : *list) {
                if (!item.is_object()) continue;
                DemoCreative c;
                // The creative's own defaults serve as fallbacks, so an entry with missing or
                // wrongly typed keys still gives a usable advert.
                c.title = Text(item, "title", c.title);
                c.body = Text(item, "body", c.body);
                c.banner = Text(item, "banner", c.banner);
                c.action = Text(item, "action", c.action);
                c.art = Sprites::Load(Text(item, "art", ""));
                c.vehicle = Sprites::Load(Text(item, "vehicle", ""));
                c.background = ParseColor(item.value("background", nlohmann::json()), c.background);
                c.accent = ParseColor(item.value("accent", nlohmann::json()), c.accent);
                m_Creatives.push_back(std::move(c));
            }
    }
    // CreativeFor takes the index modulo the list size, so the list must never be empty, even when
    // the file is missing or holds no objects.
    if (m_Creatives.empty()) m_Creatives.emplace_back();
}

DemoAdNetwork::~DemoAdNetwork() {
    // Dying under a cover would otherwise leave the game at time scale zero with its sound paused.
    if (m_Cover != Cover::None) EndCover();
    if (g_Demo == this) g_Demo = nullptr;
}

DemoAdNetwork* DemoAdNetwork::Current() { return g_Demo; }

DemoAdDef DemoAdNetwork::DefFromConfig() {
    DemoAdDef def;
    const int delayMs = Config::GetInt("ads.loadDelayMs", -1);
    // The default of -1 falls outside the accepted range, so an unset or out-of-range value keeps
    // the built-in delay; 1500 becomes 1.5 seconds.
    if (delayMs >= 0 && delayMs <= 60000) def.loadDelaySec = delayMs / 1000.0;
    const int clipSec = Config::GetInt("ads.clipSec", -1);
    if (clipSec >= 1 && clipSec <= 60) def.clipSec = clipSec;
    def.noFill = Config::GetInt("ads.noFill", 0) == 1;
    return def;
}

std::shared_ptr<BannerView> DemoAdNetwork::CreateBanner(const std::string& unitId, AdSize, AdPosition) {
    auto banner = std::make_shared<DemoBanner>();
    banner->state = {.unitId = unitId, .alive = m_Alive, .network = this};
    banner->creative = m_NextCreative++;
    // Banners dropped by their callers leave expired entries; clearing them at each creation keeps
    // the list from growing.
    std::erase_if(m_Banners, [](const auto& weak) { return weak.expired(); });
    m_Banners.push_back(banner);
    return banner;
}

std::shared_ptr<InterstitialAd> DemoAdNetwork::CreateInterstitial(const std::string& unitId) {
    auto ad = std::make_shared<DemoInterstitial>();
    ad->state = {.unitId = unitId, .alive = m_Alive, .network = this};
    std::erase_if(m_Interstitials, [](const auto& weak) { return weak.expired(); });
    m_Interstitials.push_back(ad);
    return ad;
}

std::shared_ptr<RewardedVideoAd> DemoAdNetwork::RewardedVideo() {
    if (!m_Rewarded) {
        m_Rewarded = std::make_shared<DemoRewardedVideo>();
        // No unit id is set here, because one object serves every caller and the id arrives with
        // each load.
        m_Rewarded->state = {.alive = m_Alive, .network = this};
    }
    return m_Rewarded;
}

UnitIds DemoAdNetwork::TestUnitIds() const { return {kTestBannerId, kTestInterstitialId, kTestRewardedId}; }

bool DemoAdNetwork::IsCoveringScreen() const { return m_Cover != Cover::None; }

DemoAdNetwork::Cover DemoAdNetwork::Covering() const { return m_Cover; }

bool DemoAdNetwork::IsBannerVisible() const {
    return std::any_of(m_Banners.begin(), m_Banners.end(), [](const auto& weak) {
        const auto banner = weak.lock();
        return banner && banner->Visible();
    });
}

// A cover takes precedence over banners; among visible banners the earliest created wins, and the
// result is empty when nothing shows.
std::string DemoAdNetwork::ShownUnitId() const {
    if (m_Cover != Cover::None) return m_CoverUnitId;
    for (const auto& weak : m_Banners)
        if (const auto banner = weak.lock(); banner && banner->Visible()) return banner->state.unitId;
    return {};
}

double DemoAdNetwork::ClipSecondsLeft() const {
    if (m_Cover != Cover::Rewarded || !m_Rewarded) return 0.0;
    // A 5 second clip started at 100 has 2 seconds left at 103; past its end the result stays at
    // 0.
    return std::max(0.0, m_Def.clipSec - (DemoNow() - m_Rewarded->clipStartSec));
}

// The keepAlive reference holds the advert while it is on screen, even if the game drops its own.
void DemoAdNetwork::BeginCover(std::shared_ptr<void> keepAlive, Cover kind, std::string unitId) {
    m_Cover = kind;
    m_CoverKeepAlive = std::move(keepAlive);
    m_CoverUnitId = std::move(unitId);
    m_CoverCreative = m_NextCreative++;
    m_PressedControl = -1;
    // Must be read before the scale is zeroed, or EndCover would resume at zero. A game already
    // paused at 0 stays paused afterwards.
    m_ResumeTimeScale = Time::TimeScale();
    Time::SetTimeScale(0.0f);
    if (AudioSystem* audio = AudioSystem::Current()) audio->Paused(true);
}

void DemoAdNetwork::EndCover() {
    m_Cover = Cover::None;
    m_CoverKeepAlive.reset();
    m_CoverUnitId.clear();
    m_PressedControl = -1;
    Time::SetTimeScale(m_ResumeTimeScale);
    if (AudioSystem* audio = AudioSystem::Current()) audio->Paused(false);
}

const DemoCreative& DemoAdNetwork::CreativeFor(int index) const {
    // Indexes only ever count up and wrap here: with 3 creatives, index 7 shows creative 1.
    return m_Creatives[static_cast<std::size_t>(index) % m_Creatives.size()];
}

void DemoAdNetwork::OnInput() {
    // Loads that are due, on copies: a handler may create adverts or ask for more.
    std::vector<std::shared_ptr<DemoBanner>> banners;
    // These strong references also keep an advert alive through its own event if the handler
    // releases it.
    for (const auto& weak : m_Banners)
        if (auto banner = weak.lock()) banners.push_back(std::move(banner));
    for (const auto& banner : banners)
        if (banner->state.Settle(m_Def.noFill))
            (banner->state.phase == DemoAdPhase::Loaded ? banner->OnAdLoaded : banner->OnAdFailedToLoad).Raise();
    std::vector<std::shared_ptr<DemoInterstitial>> interstitials;
    for (const auto& weak : m_Interstitials)
        if (auto ad = weak.lock()) interstitials.push_back(std::move(ad));
    for (const auto& ad : interstitials)
        if (ad->state.Settle(m_Def.noFill))
            (ad->state.phase == DemoAdPhase::Loaded ? ad->OnAdLoaded : ad->OnAdFailedToLoad).Raise();
    if (const std::shared_ptr<DemoRewardedVideo> video = m_Rewarded) {
        if (video->state.Settle(m_Def.noFill))
            (video->state.phase == DemoAdPhase::Loaded ? video->OnAdLoaded : video->OnAdFailedToLoad).Raise();
        // The small tolerance lets rounding in the clock not delay the reward by a frame. The flag
        // is set before the event, so one clip cannot pay twice.
        if (m_Cover == Cover::Rewarded && !video->rewarded && DemoNow() + 1e-9 >= video->clipStartSec + m_Def.clipSec) {
            video->rewarded = true;
            video->OnAdRewarded.Raise(Reward{"coins", 1.0});
        }
    }

    if (m_Cover != Cover::None) {
        // A scene loaded behind the advert sets its own time scale; the advert still holds it.
        if (Time::TimeScale() > 0.0f) {
            // The new scale replaces the saved one: if 1 was saved and the scene sets 0.5, the
            // game resumes at 0.5.
            m_ResumeTimeScale = Time::TimeScale();
            Time::SetTimeScale(0.0f);
        }
    }
    // Comes after the events, so input meets whatever state their handlers left.
    TakeInput();
}

}  // namespace eng::ads
