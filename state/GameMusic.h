#pragma once
// GameMusic: the background music player. Its object is tagged "GameMusic" and carries the
// AudioSource the music plays through (set to loop).
//
// The first player created becomes the one player for the whole run and its topmost object is
// kept alive across scene loads; the copy every later scene brings along destroys its own object,
// so the music plays on without a break. Which clip plays is chosen per scene by GameMusicOnOff
// through ClipNumber. ClipNumber starts at 0, so the first scene's player must already hold the
// menu music (its source's clip, played on creation): a scene wanting 0 loads nothing.

#include "engine/core/Component.h"

namespace eng {
class AudioSource;
}

class GameMusic : public eng::Component {
public:
    // The one live player; nullptr before the first one is created.
    static GameMusic* Instance() { return s_Instance; }

    // Which music the player holds: 0 the menu music, any other value the race music.
    static int ClipNumber() { return m_ClipNumber; }
    static void ClipNumber(int value) { m_ClipNumber = value; }

    // The music's audio source, on this player's object; nullptr when it has none.
    eng::AudioSource* Source() const;

    // Set by the music switches: true when they start the music, false when they stop it.
    bool isPlaying = true;

protected:
    void OnCreate() override;
    void OnDestroy() override;

private:
    friend class GameController;  // resets the class-wide state for tests

    static inline GameMusic* s_Instance = nullptr;
    static inline int m_ClipNumber = 0;
};
