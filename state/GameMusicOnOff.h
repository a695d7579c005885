#pragma once
// GameMusicOnOff: the sound and music switches that act at once, and the scene's choice of
// background music. Each scene sets clipNumber; in the first frame the music player switches to
// that music only when it holds the other one, so the same music plays on across scenes.

#include "engine/core/GameObject.h"
#include "engine/ui/Toggle.h"

class GameController;
class GameMusic;

class GameMusicOnOff : public eng::Component {
public:
    // The music this scene wants: 0 the menu music, any other value the race music.
    int clipNumber = 0;
    // The switches; either may be absent.
    eng::Ref<eng::Toggle> toggleSound;
    eng::Ref<eng::Toggle> toggleMusic;

    // Bound to the sound switch: sound effects on or off, and the player's vehicle is told.
    void ToggleSound();
    // Bound to the music switch: starts or stops the music, then records the setting.
    void ToggleMusic();

protected:
    void OnCreate() override;
    void OnStart() override;

private:
    GameMusic* MusicPlayer() const;

    eng::Ref<GameController> gameController;
    eng::Ref<GameMusic> gameMusic;
};
