// Audio sources: the logical state that game rules ask for, the same with and without a mixer,
// and what a mixer really plays.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "audio/Wav.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/resources/Resources.h"
#include "resources/TempFolder.h"

namespace {

namespace AudioClips = eng::AudioClips;
using eng::AudioSource;
using eng::AudioSystem;
using eng::Engine;

// A resource root with a few clips, an engine and a speaker object.
struct AudioFixture {
    crest_test::TempFolder root;
    std::filesystem::path previousRoot = eng::Resources::Root();
    Engine engine;
    AudioSource* source = nullptr;

    AudioFixture() {
        root.Write("Sounds/Second.wav", crest_test::WavBytes(crest_test::Sine(441, 100), 1, 44100));  // 1.0 s
        root.Write("Sounds/Hum.wav", crest_test::WavBytes(crest_test::Sine(100, 441), 1, 44100));     // 1.0 s
        root.Write("Sounds/Beep.wav", crest_test::WavBytes(crest_test::Sine(50, 441), 1, 44100));     // 0.5 s
        eng::Resources::SetRoot(root.Path());
        AudioClips::ClearCache();
        eng::GameObject& speaker = eng::CreateObject("Speaker");
        source = &speaker.AddComponent<AudioSource>();
        engine.GoLive(speaker);
    }
    ~AudioFixture() {
        AudioClips::ClearCache();
        eng::Resources::SetRoot(previousRoot);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.RunFrame();
    }
};

// Logical state under every way of running: no AudioSystem, headless, and a mixer nobody drains.
enum class Setup { NoSystem, Headless, Mixer };

struct AudioSourceLogic : ::testing::TestWithParam<Setup> {
    std::unique_ptr<AudioSystem> system;
    AudioFixture fx;
    void SetUp() override {
        if (GetParam() == Setup::Headless) system = std::make_unique<AudioSystem>(AudioSystem::Backend::Headless);
        if (GetParam() == Setup::Mixer) system = std::make_unique<AudioSystem>(AudioSystem::Backend::Manual);
    }
};

TEST_P(AudioSourceLogic, ANonLoopingClipEndsAfterItsLengthOverPitch) {
    struct Case {
        float pitch;
        int frames;  // of 1/60 s until a 1 s clip has played
    };
    for (Case c : {Case{1.0f, 60}, Case{2.0f, 30}, Case{0.5f, 120}, Case{3.0f, 20}, Case{-2.0f, 30}}) {
        SCOPED_TRACE(c.pitch);
        AudioSource& s = *fx.source;
        s.Clip(AudioClips::Load("Sounds/Second"));
        ASSERT_TRUE(s.Clip());
        EXPECT_FLOAT_EQ(s.Clip()->lengthSec, 1.0f);
        s.Pitch(c.pitch);
        s.Play();
        fx.Frames(c.frames - 1);
        EXPECT_TRUE(s.IsPlaying());
        fx.Frames(1);
        EXPECT_FALSE(s.IsPlaying());
    }
}

TEST_P(AudioSourceLogic, PitchChangesMidwayCountFromThenOn) {
    AudioSource& s = *fx.source;
    s.Clip(AudioClips::Load("Sounds/Second"));
    s.Play();
    fx.Frames(30);  // half the clip at pitch 1
    s.Pitch(2.0f);
    fx.Frames(14);
    EXPECT_TRUE(s.IsPlaying());
    fx.Frames(1);
    EXPECT_FALSE(s.IsPlaying());
}

TEST_P(AudioSourceLogic, LoopsPlayOnStopAndDisableEndThemAndAMissingClipPlaysNothing) {
    AudioSource& s = *fx.source;
    s.Clip(AudioClips::Load("Sounds/Second"));
    s.Loop(true);
    s.Play();
    fx.Frames(600);
    EXPECT_TRUE(s.IsPlaying());
    s.Stop();
    EXPECT_FALSE(s.IsPlaying());

    // Leaving the loop finishes the round in progress: 10.25 s in, 0.75 s remain.
    s.Play();
    fx.Frames(615);
    s.Loop(false);
    fx.Frames(44);
    EXPECT_TRUE(s.IsPlaying());
    fx.Frames(1);
    EXPECT_FALSE(s.IsPlaying());

    s.Loop(true);
    s.Play();
    s.gameObject().SetActive(false);
    EXPECT_FALSE(s.IsPlaying());
    s.Play();  // an inactive source does not play
    EXPECT_FALSE(s.IsPlaying());
    s.gameObject().SetActive(true);

    s.Clip(AudioClips::Load("Sounds/DoesNotExist"));
    EXPECT_EQ(s.Clip(), nullptr);
    s.Play();
    EXPECT_FALSE(s.IsPlaying());
    s.PlayOneShot(nullptr);
    EXPECT_FALSE(s.IsPlaying());
}

// A WAV with a data chunk of no bytes, in the device's format and in one that needs converting.
TEST_P(AudioSourceLogic, AWavOfNoSamplesIsASilentClipOfLengthZero) {
    fx.root.Write("Sounds/Empty.wav", crest_test::WavBytes({}, 1, 44100));
    fx.root.Write("Sounds/EmptyStereo.wav", crest_test::WavBytes({}, 2, 22050));
    for (const char* path : {"Sounds/Empty", "Sounds/EmptyStereo"}) {
        SCOPED_TRACE(path);
        AudioSource& s = *fx.source;
        s.Clip(AudioClips::Load(path));
        ASSERT_TRUE(s.Clip());
        EXPECT_EQ(s.Clip()->lengthSec, 0.0f);
        s.Play();
        s.PlayOneShot(s.Clip());
        fx.Frames(2);
        EXPECT_FALSE(s.IsPlaying());
    }
}

TEST_P(AudioSourceLogic, OneShotsDoNotCountAsPlaying) {
    AudioSource& s = *fx.source;
    s.PlayOneShot(AudioClips::Load("Sounds/Beep"));
    EXPECT_FALSE(s.IsPlaying());
}

INSTANTIATE_TEST_SUITE_P(Setups, AudioSourceLogic, ::testing::Values(Setup::NoSystem, Setup::Headless, Setup::Mixer),
                         [](const ::testing::TestParamInfo<Setup>& param) {
                             switch (param.param) {
                                 case Setup::NoSystem: return "NoSystem";
                                 case Setup::Headless: return "Headless";
                                 default: return "Mixer";
                             }
                         });

// What the mixer really plays, pulled block by block from the Manual backend.
struct MixerTest : ::testing::Test {
    AudioSystem system{AudioSystem::Backend::Manual};
    AudioFixture fx;
    std::vector<std::int16_t> pcm;
    std::vector<float> left;  // as stereo floats for the period counter

    // Renders frames and returns them as interleaved floats.
    const std::vector<float>& Render(int frames) {
        pcm.assign(2 * static_cast<std::size_t>(frames), 0);
        system.Render(pcm.data(), frames);
        left.resize(pcm.size());
        std::transform(pcm.begin(), pcm.end(), left.begin(), [](std::int16_t s) { return s / 32768.0f; });
        return left;
    }
    float Peak(int fromFrame = 0) const {
        float peak = 0.0f;
        for (std::size_t i = 2 * static_cast<std::size_t>(fromFrame); i < left.size(); ++i)
            peak = std::max(peak, std::abs(left[i]));
        return peak;
    }
};

TEST_F(MixerTest, PitchAndVolumeChangeTheSoundAtOnce) {
    AudioSource& s = *fx.source;
    s.Clip(AudioClips::Load("Sounds/Hum"));  // period 100 frames
    s.Loop(true);
    s.Pitch(0.5f);
    s.Play();
    for (float pitch : {0.5f, 1.0f, 2.0f, 3.0f, -2.0f, -0.5f}) {
        SCOPED_TRACE(pitch);
        s.Pitch(pitch);
        const auto& out = Render(4410);
        EXPECT_NEAR(crest_test::MeasuredPeriod(out.data(), 4410), 100.0 / std::abs(pitch), 1.0)
            << "a negative pitch plays at its magnitude";
    }
    Render(1024);
    EXPECT_NEAR(Peak(), 0.5f, 0.01f);
    s.Volume(0.25f);
    Render(1024);
    EXPECT_NEAR(Peak(256), 0.125f, 0.01f);  // after the few-millisecond ramp
}

// Each group's gain scales its voices; a pile-up past full scale is held under the limiter's
// ceiling without a clipped sample, and the level comes back once it is over.
TEST_F(MixerTest, GroupGainsScaleTheirVoicesAndTheLimiterKeepsAPileUpFromClipping) {
    AudioSource& s = *fx.source;
    s.Clip(AudioClips::Load("Sounds/Hum"));  // half of full scale
    s.Loop(true);
    s.Group(AudioSystem::Group::Engines);
    system.GroupGain(AudioSystem::Group::Engines, 0.5f);
    s.Play();
    Render(2048);
    EXPECT_NEAR(Peak(1024), 0.25f, 0.01f);
    system.GroupGain(AudioSystem::Group::Effects, 0.0f);
    s.PlayOneShot(AudioClips::Load("Sounds/Beep"));  // in the source's group, not the silent effects
    Render(2048);
    EXPECT_GT(Peak(1024), 0.4f);

    system.GroupGain(AudioSystem::Group::Engines, 1.0f);
    for (int i = 0; i < 5; ++i) s.PlayOneShot(AudioClips::Load("Sounds/Beep"));  // 3 times full scale
    Render(8192);
    EXPECT_LE(Peak(), AudioSystem::kLimitCeiling + 0.001f);
    EXPECT_GT(Peak(4096), 0.85f) << "held at the ceiling, not far under it";
    EXPECT_EQ(std::count_if(pcm.begin(), pcm.end(), [](std::int16_t v) { return v >= 32767 || v <= -32767; }), 0);
    Render(44100 * 2);  // the one-shots end; the limiter lets go
    Render(4096);
    EXPECT_NEAR(Peak(), 0.5f, 0.02f);
}

TEST_F(MixerTest, StopCutsTheClipButNotItsOneShots) {
    AudioSource& s = *fx.source;
    s.Clip(AudioClips::Load("Sounds/Hum"));
    s.Loop(true);
    s.Play();
    s.PlayOneShot(AudioClips::Load("Sounds/Beep"), 0.5f);  // 0.5 s at a quarter of full scale
    Render(1024);
    EXPECT_GT(Peak(), 0.6f);  // both together
    s.Stop();
    Render(1024);
    EXPECT_NEAR(Peak(512), 0.25f, 0.01f);  // the one-shot alone
    EXPECT_FALSE(s.IsPlaying());
    Render(20000);
    EXPECT_NEAR(Peak(), 0.25f, 0.01f);
    // The one-shot's 22050 frames end two frames into this block.
    Render(1024);
    EXPECT_EQ(Peak(8), 0.0f);
    EXPECT_EQ(system.PlayingVoiceCount(), 0);
}

TEST_F(MixerTest, ALoopingClipComesRoundWithoutASeam) {
    AudioSource& s = *fx.source;
    s.Clip(AudioClips::Load("Sounds/Hum"));
    s.Loop(true);
    s.Play();
    // Three rounds of the one-second loop: a dropped or doubled frame at the seam would show as a
    // step larger than the sine's own steepest one.
    const auto& out = Render(3 * 44100 + 500);
    const float steepest = static_cast<float>(0.5 * 2.0 * M_PI / 100.0) * 1.05f;
    float worst = 0.0f;
    for (std::size_t i = 2; i < out.size(); i += 2) worst = std::max(worst, std::abs(out[i] - out[i - 2]));
    EXPECT_LT(worst, steepest);
}

TEST_F(MixerTest, DestroyingTheSourceStopsItsSound) {
    fx.source->Clip(AudioClips::Load("Sounds/Hum"));
    fx.source->Loop(true);
    fx.source->Play();
    Render(512);
    EXPECT_GT(Peak(), 0.4f);
    eng::Destroy(&fx.source->gameObject());
    fx.engine.RunFrame();
    Render(1024);
    EXPECT_EQ(Peak(256), 0.0f);
}

TEST_F(MixerTest, AClipSwitchedAwayFromIsFreedWhileOtherSoundsPlayOn) {
    AudioSource& s = *fx.source;
    std::weak_ptr<const eng::AudioClip> first;
    {
        const eng::AudioClipRef clip = AudioClips::Load("Sounds/Hum");
        first = clip;
        s.Clip(clip);
    }
    s.Loop(true);
    s.Play();
    Render(512);
    AudioClips::Forget("Sounds/Hum");
    s.Clip(AudioClips::Load("Sounds/Second"));
    s.Play();
    Render(1024);  // the first clip's fade ends
    s.Volume(0.5f);  // an ordinary update of the playing voice, no new sound started
    EXPECT_TRUE(first.expired());
    EXPECT_GT(Render(512).size(), 0u);
    EXPECT_GT(Peak(), 0.1f);
}

// Under ctest SDL's dummy driver is a real device with its own thread pulling the mix; this
// runs the source through it to catch crashes and races, not to hear anything.
TEST(AudioDevice, SourcesRunAgainstALiveDeviceThread) {
    SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
    AudioSystem system(AudioSystem::Backend::Device);
    ASSERT_TRUE(system.HasDevice());
    AudioFixture fx;
    AudioSource& s = *fx.source;
    s.Clip(AudioClips::Load("Sounds/Hum"));
    s.Loop(true);
    for (int i = 0; i < 300; ++i) {
        s.Pitch(0.5f + 0.01f * static_cast<float>(i));
        s.Volume(static_cast<float>(i % 10) / 10.0f);
        if (i % 7 == 0) s.Play();
        if (i % 11 == 0) s.PlayOneShot(AudioClips::Load("Sounds/Beep"));
        if (i % 13 == 0) AudioClips::ClearCache();  // voices keep their clips alive
        fx.engine.RunFrame();
    }
    EXPECT_TRUE(s.IsPlaying());
}

// The app starts the sound card once its first frame is shown: until then nothing reaches SDL's
// audio, sources already play (their voices wait), and a system never started closes nothing.
TEST(AudioDevice, TheCardOpensOnlyWhenStarted) {
    SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
    {
        AudioSystem unused(AudioSystem::Backend::Device);
    }
    AudioSystem system(AudioSystem::Backend::Device);
    AudioFixture fx;
    fx.source->Clip(AudioClips::Load("Sounds/Hum"));
    fx.source->Loop(true);
    fx.source->Play();
    fx.Frames(3);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    EXPECT_EQ(system.PlayingVoiceCount(), 1);
    system.StartDevice();
    system.StartDevice();
    ASSERT_TRUE(system.HasDevice());
    EXPECT_NE(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    fx.Frames(3);
    EXPECT_TRUE(fx.source->IsPlaying());
    EXPECT_EQ(system.PlayingVoiceCount(), 1);
}

TEST(AudioDevice, NoDeviceMeansOneLogLineAndSilentLogic) {
    SDL_setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    crest_test::LogRecorder log;
    {
        AudioSystem system(AudioSystem::Backend::Device);
        EXPECT_FALSE(system.HasDevice());
        AudioFixture fx;
        fx.source->Clip(AudioClips::Load("Sounds/Beep"));
        fx.source->Play();
        fx.Frames(29);
        EXPECT_TRUE(fx.source->IsPlaying());
        fx.Frames(1);
        EXPECT_FALSE(fx.source->IsPlaying());
    }
    SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_EQ(log.errors.size(), 1u);
    EXPECT_EQ(log.errors[0].rfind("audio: no device (", 0), 0u) << log.errors[0];
    EXPECT_NE(log.errors[0].find("); running silent"), std::string::npos) << log.errors[0];

    crest_test::LogRecorder quiet;
    AudioSystem headless(AudioSystem::Backend::Headless);
    EXPECT_FALSE(headless.HasDevice());
    EXPECT_TRUE(quiet.errors.empty());
}

}  // namespace
