// soundgen: synthesises every sound clip and music loop of the game into a resource folder.
//   soundgen <output-folder>   writes <output-folder>/<resource path>.wav for every clip
//   soundgen --list            prints the resource paths, one a line
// The output is the same on every run; the build re-runs it only when the generator changes.

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "Clips.h"
#include "Wav.h"

namespace {

struct Entry {
    std::string_view resourcePath;  // as the game loads it, without ".wav"
    soundgen::Clip (*make)();
};

// Keep in step with the OUTPUT list in CMakeLists.txt.
constexpr std::array kClips{
    Entry{"Sounds/SoundError", soundgen::SoundError},
    Entry{"Sounds/SoundCling", soundgen::SoundCling},
    Entry{"Sounds/SoundPickup", soundgen::SoundPickup},
    Entry{"Sounds/SoundCollect", soundgen::SoundCollect},
    Entry{"Sounds/SoundBell", soundgen::SoundBell},
    Entry{"Sounds/SoundWin", soundgen::SoundWin},
    Entry{"Sounds/SoundLose", soundgen::SoundLose},
    Entry{"Sounds/SoundFail", soundgen::SoundFail},
    Entry{"Sounds/SoundFinish", soundgen::SoundFinish},
    Entry{"Sounds/SoundDead", soundgen::SoundDead},
    Entry{"Sounds/Countdown", soundgen::Countdown},
    Entry{"Sounds/CountdownStart", soundgen::CountdownStart},
    Entry{"Sounds/Turbo", soundgen::Turbo},
    Entry{"Sounds/Happy", soundgen::Happy},
    Entry{"Sounds/Sad", soundgen::Sad},
    Entry{"Sounds/UI_Open", soundgen::UiOpen},
    Entry{"Sounds/UI_Close", soundgen::UiClose},
    Entry{"Sounds/UI_Slide", soundgen::UiSlide},
    Entry{"Sounds/UI_Select", soundgen::UiSelect},
    Entry{"Sounds/CarStart", soundgen::CarStart},
    Entry{"Sounds/CarBrake", soundgen::CarBrake},
    Entry{"Sounds/CarService", soundgen::CarService},
    Entry{"Sounds/CarEngine", soundgen::CarEngine},
    Entry{"Sounds/CarDrop", soundgen::CarDrop},
    Entry{"Audio/Agh", soundgen::Agh},
    Entry{"Audio/Klock", soundgen::Klock},
    Entry{"Audio/Tiit", soundgen::Tiit},
    Entry{"Audio/Cring", soundgen::Cring},
    Entry{"Audio/Failure", soundgen::Failure},
    Entry{"Audio/Purchase", soundgen::Purchase},
    Entry{"Sounds/MusicMenu", soundgen::MusicMenu},
    Entry{"Sounds/MusicPlay", soundgen::MusicPlay},
};

std::filesystem::path FileFor(const std::filesystem::path& outDir, const Entry& e) {
    return outDir / (std::string(e.resourcePath) + ".wav");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string_view(argv[1]) == "--list") {
        for (const Entry& e : kClips) {
            std::printf("%.*s.wav\n", static_cast<int>(e.resourcePath.size()), e.resourcePath.data());
        }
        return 0;
    }
    if (argc != 2 || std::string_view(argv[1]).starts_with("-")) {
        std::fprintf(stderr, "usage: soundgen <output-folder> | --list\n");
        return 2;
    }
    const std::filesystem::path outDir(argv[1]);

    std::array<std::uintmax_t, kClips.size()> expectedBytes{};
    std::array<bool, kClips.size()> failed{};
    for (std::size_t i = 0; i < kClips.size(); ++i) {
        const soundgen::Clip clip = kClips[i].make();
        expectedBytes[i] = soundgen::WavFileBytes(clip);
        if (const auto error = soundgen::WriteWav(FileFor(outDir, kClips[i]), clip)) {
            std::fprintf(stderr, "soundgen: %s\n", error->c_str());
            failed[i] = true;
        }
    }

    // Read back what is on disk: a build that silently lost a clip would only show in the game.
    std::uintmax_t totalBytes = 0;
    for (std::size_t i = 0; i < kClips.size(); ++i) {
        const std::filesystem::path path = FileFor(outDir, kClips[i]);
        std::error_code ec;
        const std::uintmax_t size = std::filesystem::file_size(path, ec);
        if (ec || size != expectedBytes[i]) {
            std::fprintf(stderr, "soundgen: %s: missing or incomplete (%ju of %ju bytes)\n", path.string().c_str(),
                         ec ? std::uintmax_t{0} : size, expectedBytes[i]);
            failed[i] = true;
        }
        totalBytes += ec ? 0 : size;
    }
    const auto failures = std::count(failed.begin(), failed.end(), true);
    if (failures != 0) {
        std::fprintf(stderr, "soundgen: %td of %zu clips failed\n", failures, kClips.size());
        return 1;
    }
    std::printf("soundgen: wrote %zu clips, %.1f MB, to %s\n", kClips.size(), static_cast<double>(totalBytes) / 1e6,
                outDir.string().c_str());
    return 0;
}
