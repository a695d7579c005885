// Clips by resource path: found by extension, decoded once (once something mixes them), and their
// length right whatever the file's rate and channels.
#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <string>
#include <utility>
#include <vector>

#include "audio/Wav.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioClipData.h"
#include "engine/audio/AudioSystem.h"
#include "engine/resources/Resources.h"
#include "resources/TempFolder.h"

namespace {

namespace AudioClips = eng::AudioClips;

struct AudioClipTest : ::testing::Test {
    crest_test::TempFolder root;
    std::filesystem::path previous = eng::Resources::Root();
    void SetUp() override {
        eng::Resources::SetRoot(root.Path());
        AudioClips::ClearCache();
    }
    void TearDown() override {
        AudioClips::ClearCache();
        eng::Resources::SetRoot(previous);
    }
};

TEST_F(AudioClipTest, LengthComesFromFramesAndRate) {
    struct Case {
        const char* name;
        int channels;
        int rate;
        int frames;
        float lengthSec;
    };
    for (Case c : {Case{"Mono44", 1, 44100, 22050, 0.5f}, Case{"Stereo22", 2, 22050, 22050, 1.0f},
                   Case{"Stereo48", 2, 48000, 12000, 0.25f}}) {
        SCOPED_TRACE(c.name);
        std::vector<std::int16_t> samples(static_cast<std::size_t>(c.frames * c.channels), 1000);
        root.Write(std::string("Sounds/") + c.name + ".wav", crest_test::WavBytes(samples, c.channels, c.rate));
        // Nothing mixes yet: only the length is read.
        const auto heard = AudioClips::Load(std::string("Sounds/") + c.name);
        ASSERT_TRUE(heard);
        EXPECT_FLOAT_EQ(heard->lengthSec, c.lengthSec);
        EXPECT_FALSE(heard->data);

        eng::AudioSystem mixer(eng::AudioSystem::Backend::Manual);
        const auto clip = AudioClips::Load(std::string("Sounds/") + c.name);
        ASSERT_TRUE(clip);
        EXPECT_EQ(clip->lengthSec, heard->lengthSec);
        ASSERT_TRUE(clip->data) << "decoded once something mixes";
        EXPECT_EQ(clip->data->channels, c.channels);
        EXPECT_EQ(clip->data->Frames(), static_cast<std::size_t>(c.frames));
        EXPECT_EQ(AudioClips::Load(std::string("Sounds/") + c.name), clip);  // cached, not decoded again
    }
}

// The length read from the headers is the one decoding gives, also for files it cannot take in
// (those are decoded): a data chunk cut short, chunks before and after the data, 8-bit samples.
TEST_F(AudioClipTest, TheLengthWithoutAMixerIsTheDecodedLength) {
    const std::string mono = crest_test::WavBytes(std::vector<std::int16_t>(4410, 7), 1, 44100);
    std::string extra = mono;
    extra.insert(36, std::string("LIST\x03\0\0\0abc\0", 12));
    extra += std::string("junk\x02\0\0\0zz", 10);
    std::string eightBit = mono;
    eightBit[34] = 8;  // bits per sample: the same bytes read as twice the frames
    eightBit[32] = 1;  // block align
    eightBit[28] = 0x44;
    for (const auto& [name, bytes] : std::vector<std::pair<std::string, std::string>>{
             {"Cut", mono.substr(0, mono.size() - 1001)}, {"Chunks", extra}, {"EightBit", eightBit}}) {
        SCOPED_TRACE(name);
        root.Write("Sounds/" + name + ".wav", bytes);
        AudioClips::ClearCache();
        const auto heard = AudioClips::Load("Sounds/" + name);
        ASSERT_TRUE(heard);
        eng::AudioSystem mixer(eng::AudioSystem::Backend::Manual);
        const auto decoded = AudioClips::Load("Sounds/" + name);
        ASSERT_TRUE(decoded && decoded->data);
        EXPECT_EQ(heard->lengthSec, decoded->lengthSec);
    }
}

// A hand-made Ogg stream with a Vorbis identification header and a last page at 2.5 s. Without a
// device the audio data itself is never decoded, only the length is read.
TEST_F(AudioClipTest, OggWithoutADeviceStillKnowsItsLengthAndWavComesFirst) {
    auto page = [](std::uint64_t granule, const std::string& packet) {
        std::string p = "OggS";
        p.push_back(0);  // version
        p.push_back(0);  // flags
        crest_test::PutLE(p, static_cast<std::uint32_t>(granule), 4);
        crest_test::PutLE(p, static_cast<std::uint32_t>(granule >> 32), 4);
        crest_test::PutLE(p, 1, 4);  // serial
        crest_test::PutLE(p, 0, 4);  // sequence
        crest_test::PutLE(p, 0, 4);  // checksum, not checked
        p.push_back(1);              // one segment
        p.push_back(static_cast<char>(packet.size()));
        return p + packet;
    };
    std::string id = "\x01vorbis";
    crest_test::PutLE(id, 0, 4);       // vorbis version
    id.push_back(2);                   // channels
    crest_test::PutLE(id, 32000, 4);   // rate
    id += std::string(15, '\0');
    root.Write("Sounds/Music.ogg", page(0, id) + page(80000, std::string(30, 'a')) + page(~std::uint64_t{0}, "b"));

    crest_test::LogRecorder log;
    const auto music = AudioClips::Load("Sounds/Music");
    ASSERT_TRUE(music);
    EXPECT_FLOAT_EQ(music->lengthSec, 2.5f);
    EXPECT_TRUE(log.errors.empty());

    root.Write("Sounds/Music.wav", crest_test::WavBytes(std::vector<std::int16_t>(4410), 1, 44100));
    AudioClips::ClearCache();
    EXPECT_FLOAT_EQ(AudioClips::Load("Sounds/Music")->lengthSec, 0.1f);
}

// Plain 16-bit files are read straight from the file, the rest go through SDL: either way a clip
// holds exactly the samples SDL's own reading gives, for the game's sounds and for files laid out
// unusually (chunks around the data, a chunk cut short, an odd byte after the last frame).
TEST_F(AudioClipTest, SamplesAreTheOnesSdlReads) {
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(CREST_RESOURCES) / "Sounds"))
        if (entry.path().extension() == ".wav") {
            std::ifstream in(entry.path(), std::ios::binary);
            files.emplace_back(entry.path().stem().string(), std::string(std::istreambuf_iterator<char>(in), {}));
        }
    ASSERT_GT(files.size(), 10u);
    const std::string stereo = crest_test::WavBytes({1, -2, 300, -32768, 32767, 5}, 2, 22050);
    std::string around = stereo;
    around.insert(36, std::string("LIST\x03\0\0\0abc\0", 12));
    around += std::string("junk\x02\0\0\0zz", 10);
    std::string odd = stereo + "x";
    odd[40] = static_cast<char>(odd[40] + 1);  // the data chunk claims the byte after the last frame
    files.insert(files.end(), {{"Around", around}, {"Cut", stereo.substr(0, stereo.size() - 3)}, {"Odd", odd}});
    eng::AudioSystem mixer(eng::AudioSystem::Backend::Manual);
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        root.Write("Sounds/" + name + ".wav", bytes);
        const auto clip = AudioClips::Load("Sounds/" + name);
        ASSERT_TRUE(clip && clip->data);
        SDL_AudioSpec spec{};
        Uint8* buffer = nullptr;
        Uint32 length = 0;
        ASSERT_TRUE(SDL_LoadWAV_RW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1, &spec, &buffer,
                                   &length));
        const std::string sdl(reinterpret_cast<const char*>(buffer), length);
        SDL_FreeWAV(buffer);
        ASSERT_EQ(spec.format, AUDIO_S16SYS);
        EXPECT_EQ(clip->data->channels, spec.channels);
        EXPECT_EQ(clip->data->sampleRate, spec.freq);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(clip->data->samples.data()), clip->data->samples.size() * 2), sdl);
    }
}

TEST_F(AudioClipTest, ABrokenFileLogsOnceAndGivesNothing) {
    root.Write("Sounds/Broken.wav", "RIFF....WAVEnope");
    crest_test::LogRecorder log;
    EXPECT_EQ(AudioClips::Load("Sounds/Broken"), nullptr);
    EXPECT_EQ(AudioClips::Load("Sounds/Broken"), nullptr);
    ASSERT_EQ(log.errors.size(), 1u);
    EXPECT_NE(log.errors[0].find("Broken.wav"), std::string::npos);
    EXPECT_EQ(AudioClips::Load("Sounds/Missing"), nullptr);
    EXPECT_EQ(log.errors.size(), 1u);  // a missing sound is no error
}

}  // namespace
