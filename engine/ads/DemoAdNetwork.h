#pragma once
// The built-in demo ad network: the game's own house adverts, drawn by the game in its flat vector
// style, with the timing and failures of a real network so every branch of the advertising rules
// can be played on a desktop and in tests.
//
//   banner       a strip across the top of the screen, full width, kBannerHeight tall in the
//                1280x720 reference frame; a touch on it stays on it
//   full-screen  a card over a dimmed screen with a close control (top right) and a call to action
//   rewarded     a clip of clipSec seconds with a countdown ring and a close control; the reward
//                event fires when the countdown reaches zero, and closing before that forfeits it
//
// Every advert loads loadDelaySec after its request (or fails then, with noFill set). Time here is
// the engine's unscaled time: adverts load and clips play while the game is paused.
//
// While a full-screen or rewarded advert is up it is drawn over everything, takes every touch, key
// and button (Escape, the back key and gamepad B close it; Enter and gamepad A press its main
// control) and, like a phone pausing the app behind an advert, holds game time at 0 and pauses the
// sound; closing it restores both.
//
// Setup, in the app (the network is an engine system and a render pass):
//
//   eng::InputSystem input;  eng::ads::DemoAdNetwork ads(eng::ads::DemoAdNetwork::DefFromConfig());
//   eng::UiSystem ui;
//   engine.AddSystem(&input); engine.AddSystem(&ads); engine.AddSystem(&ui); ...
//   renderer.AddPass(&ui); renderer.AddPass(&ads);
//
// It must come after the input system (it reads this frame's input) and before the UI system
// (which must not see input an advert took), and its pass after the UI's.

#include <memory>
#include <string>
#include <vector>

#include "engine/ads/AdSdk.h"
#include "engine/core/Engine.h"
#include "engine/render/Renderer.h"

namespace eng::ads {

class DemoBanner;
class DemoInterstitial;
class DemoRewardedVideo;
struct DemoCreative;

struct DemoAdDef {
    double loadDelaySec = 1.5;
    double clipSec = 5.0;
    bool noFill = false;  // every request fails to load
};

class DemoAdNetwork final : public AdNetwork, public EngineSystem, public RenderPass {
public:
    static constexpr float kBannerHeight = 64.0f;  // reference-frame units

    // The demo network's published test unit ids: adverts for them carry a "Test Ad" mark.
    static constexpr const char* kTestBannerId = "demo-house/test/banner";
    static constexpr const char* kTestInterstitialId = "demo-house/test/interstitial";
    static constexpr const char* kTestRewardedId = "demo-house/test/rewarded";

    explicit DemoAdNetwork(DemoAdDef def = {});
    ~DemoAdNetwork() override;

    // The installed demo network, or nullptr (another network, or none).
    static DemoAdNetwork* Current();
    // The settings of config.json, command-line overrides included: "ads.loadDelayMs" (0..60000),
    // "ads.clipSec" (1..60) and "ads.noFill" (1: on). A missing or out-of-range value keeps the
    // default.
    static DemoAdDef DefFromConfig();

    // Switches take effect for loads that finish from now on.
    void NoFill(bool noFill) { m_Def.noFill = noFill; }
    bool NoFill() const { return m_Def.noFill; }
    const DemoAdDef& Def() const { return m_Def; }

    // AdNetwork.
    std::shared_ptr<BannerView> CreateBanner(const std::string& unitId, AdSize size, AdPosition position) override;
    std::shared_ptr<InterstitialAd> CreateInterstitial(const std::string& unitId) override;
    std::shared_ptr<RewardedVideoAd> RewardedVideo() override;
    UnitIds TestUnitIds() const override;
    bool IsCoveringScreen() const override;

    // What is on screen (tests, screenshots).
    enum class Cover { None, FullScreen, Rewarded };
    Cover Covering() const;
    bool IsBannerVisible() const;
    // The unit id of the advert on screen (the banner's when nothing covers the screen), or "".
    std::string ShownUnitId() const;
    // Seconds the rewarded clip still has to play; 0 when none plays.
    double ClipSecondsLeft() const;

    // EngineSystem: loads finish, clips advance, input is taken.
    void OnInput() override;
    // RenderPass: the banner, then a covering advert.
    void Draw(Painter& painter) override;

private:
    friend class DemoBanner;
    friend class DemoInterstitial;
    friend class DemoRewardedVideo;

    void BeginCover(std::shared_ptr<void> keepAlive, Cover kind, std::string unitId);
    void EndCover();
    void TakeInput();
    void Press(int control);
    const DemoCreative& CreativeFor(int index) const;

    DemoAdDef m_Def;
    std::shared_ptr<int> m_Alive;  // adverts keep a weak reference: their calls stop with the network
    std::vector<std::weak_ptr<DemoBanner>> m_Banners;
    std::vector<std::weak_ptr<DemoInterstitial>> m_Interstitials;
    std::shared_ptr<DemoRewardedVideo> m_Rewarded;
    std::vector<DemoCreative> m_Creatives;
    int m_NextCreative = 0;

    // The covering advert.
    Cover m_Cover = Cover::None;
    std::shared_ptr<void> m_CoverKeepAlive;
    std::string m_CoverUnitId;
    int m_CoverCreative = 0;
    float m_ResumeTimeScale = 1.0f;
    int m_PressedControl = -1;  // control under a pointer held down, or -1
    int m_BannerPressPointer = -1;
};

}  // namespace eng::ads
