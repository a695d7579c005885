#pragma once
// Sound clips by resource path ("Sounds/SoundBell" finds Sounds/SoundBell.wav or .ogg). Clips are
// shared and immutable; without an audio device they still load their length, so game logic that
// asks whether a sound is playing behaves the same headless. While nothing mixes voices (headless,
// or no AudioSystem) a plain 16-bit WAV loads only its length; a Load once something mixes decodes it.

#include <memory>
#include <string>
#include <string_view>

namespace eng {

struct AudioClipData;  // decoded samples, owned by the audio module

struct AudioClip {
    std::string path;
    float lengthSec = 0.0f;
    std::shared_ptr<const AudioClipData> data;
};
using AudioClipRef = std::shared_ptr<const AudioClip>;

namespace AudioClips {
// nullptr when no clip has that path. Cached by path.
AudioClipRef Load(std::string_view resourcePath);
// Lets go of the cache's hold on one path (music is megabytes of samples); holders keep theirs.
void Forget(std::string_view resourcePath);
void ClearCache();
}  // namespace AudioClips

}  // namespace eng
