#pragma once
// MenuUIOnline: the race setup of a multiplayer game. The host chooses the track, the distance,
// the number of opponents and their level; every device shows the host's choices and races them.
//
// The four choices are replicated (packed unsigned each, change bits 1 distance, 2 opponents,
// 4 level, 8 track) and every one has a change hook that writes the choice into the game state and
// the labels. On the host a write through a setter runs the hook at once (a guard keeps the hook's
// own store from running it again); on a client the hooks run when the host's delta arrives, and
// the initial record stores the values without hooks until the first-frame step applies them.
//
// Only the host's cyclers and track button do anything; a client's setting backgrounds are grey.
// The panel also shows this device's own vehicle, which is not shared here.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/GameObject.h"
#include "engine/network/NetworkBehaviour.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "net/NetRecords.h"

class GameController;

class MenuUIOnline : public eng::NetworkBehaviour {
public:
    using Record = NetRecords::MenuUIOnlineRecord;
    static constexpr std::uint32_t kMapDistanceBit = Record::kMapDistanceBit;
    static constexpr std::uint32_t kTotalEnemiesBit = Record::kTotalEnemiesBit;
    static constexpr std::uint32_t kEnemyLevelBit = Record::kEnemyLevelBit;
    static constexpr std::uint32_t kMapIdxBit = Record::kMapIdxBit;
    static constexpr eng::Color kPassiveColor{220.0f / 255.0f, 220.0f / 255.0f, 220.0f / 255.0f, 1.0f};

    // Scene content. Each setting label's parent carries the Image that is its background.
    eng::Ref<eng::Label> textMapDistance;
    eng::Ref<eng::Label> textTotalEnemies;
    eng::Ref<eng::Label> textEnemyLevel;
    eng::Ref<eng::Image> imageMap;
    eng::Ref<eng::Label> textMap;
    eng::Ref<eng::Button> panelMap;
    eng::ObjectRef buttonStart;
    eng::Ref<eng::Image> imageVehicle;
    eng::Ref<eng::Label> textVehicle;
    // The panel this setup is part of: each time it is shown again a client refreshes.
    eng::ObjectRef shownWith;

    // Replicated choices. The setters are the only writers.
    int IMapDistance() const { return iMapDistance; }
    void IMapDistance(int value);
    int ITotalEnemies() const { return iTotalEnemies; }
    void ITotalEnemies(int value);
    int IEnemyLevel() const { return iEnemyLevel; }
    void IEnemyLevel(int value);
    int IMapIdx() const { return iMapIdx; }
    void IMapIdx(int value);

    // Change hooks: store through the setter, then the game state and the labels.
    void OnHookMapDistance(int num);
    void OnHookTotalEnemies(int num);
    void OnHookEnemyLevel(int num);
    void OnHookMapIdx(int idx);
    // This device's vehicle, for display only.
    void OnHookVehicleID(int num);
    void OnHookVehicleName(const std::string& str);

    // Cyclers of the host's controls; nothing on a client.
    void OnChangeMapDistance();
    void OnChangeTotalEnemies();
    void OnChangeEnemyLevel();
    // Publishes the stored track index.
    void OnChangeMap();
    // Host: publishes the game state's four choices (as its first-frame step does).
    void ApplyChoices();

    // The cyclers' rules on their label texts.
    static int NextMapDistance(std::string_view label);
    static int NextTotalEnemies(std::string_view label);
    static int NextEnemyLevel(std::string_view label);

    eng::Color ActiveColor() const { return activeColor; }

    bool OnSerialize(eng::NetWriter& writer, bool initial) override;
    [[nodiscard]] bool OnDeserialize(eng::NetReader& reader, bool initial) override;

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnStart() override;
    void OnUpdate() override;

private:
    eng::Routine StartRefresh();
    void SetUpForRole();
    void PaintSettingBackgrounds(eng::Color color);

    int iMapDistance = 0;
    int iTotalEnemies = 0;
    int iEnemyLevel = 0;
    int iMapIdx = 0;
    bool wasShown = false;
    bool hasHostRecord = false;
    eng::Ref<eng::Image> imageMapDistance;
    eng::Ref<eng::Image> imageTotalEnemies;
    eng::Ref<eng::Image> imageEnemyLevel;
    eng::Color activeColor = eng::Color::White();
    eng::Color passiveColor = kPassiveColor;
    GameController* gameController = nullptr;
};
