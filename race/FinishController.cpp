/*
 * Turns the results held in GameController's statics into the texts, medal and sound of the result
 * panel. OnStart reads the rank once and uses that value for title, medal, reward and sound, so
 * they agree. Three static functions map a rank to its wording, picture and coins, each with a
 * default outside 1 to 3. The click handlers branch on multiplayer, where a restart is only
 * requested and leaving goes through the lobby.
 */
#include "race/FinishController.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "net/LobbyManager.h"
#include "state/Formatting.h"
#include "state/GameController.h"

std::string FinishController::RankText(int rank) {
    switch (rank) {
        case 1: return "1st";
        case 2: return "2nd";
        case 3: return "3rd";
        default: return std::to_string(rank) + "th";
    }
}

// Ranks outside 1 to 3 share picture 4: rank 2 gives "Images/Medal_2", while ranks 0 and 7 both
// give "Images/Medal_4".
std::string FinishController::MedalPath(int rank) {
    return "Images/Medal_" + std::to_string(rank >= 1 && rank <= 3 ? rank : 4);
}

int FinishController::RewardFor(int rank) {
    switch (rank) {
        case 1: return 4000;
        case 2: return 3000;
        case 3: return 2000;
        default: return 1000;
    }
}

void FinishController::OnCreate() {
    if (eng::GameObject* object = eng::FindWithTag("GameController"))
        gameController = object->GetComponent<GameController>();
}

void FinishController::OnStart() {
    const int rank = GameController::PlayerRank();
    // This call also sets the medal image, so it is needed even if there is no title label.
    const std::string rankText = GetPlayerRankToString(rank);
    if (eng::Label* label = textTitle.Get()) label->text = rankText + " Rank";

    // Falls back to the global instance when the tagged object was not found; controller can still
    // be null, hence the catalogue lookup for the map name below.
    GameController* controller = gameController.Get() ? gameController.Get() : GameController::Instance();
    if (eng::Label* label = textMap.Get()) {
        const std::string mapName = controller ? controller->MapName() : std::string(Catalogue::MapName(GameController::MapIdx()));
        label->text = "Map: " + mapName + " (" + GameController::EnemyLevelToString() + ")";
    }
    if (eng::Label* label = textCoin.Get())
        label->text = "Coin Collected: $" + std::to_string(GameController::CoinCollected());
    if (eng::Label* label = textBroken.Get())
        label->text = "Broken: " + std::to_string(GameController::TotalBroken()) + " time(s)";
    if (eng::Label* label = textRefuel.Get())
        label->text = "Refuel: " + std::to_string(GameController::TotalRefuel()) + " time(s)";
    if (eng::Label* label = textTime.Get()) label->text = "Race Time: " + FormatRaceTime(GameController::PlayerTime());
    if (eng::Label* label = textBestTime.Get())
        label->text = "Best Time: " + FormatRaceTime(GameController::GetBestTime());
    SetRewardedText(rank);

    // Rank 0 (the panel shown before a rank was given) still counts as a win here.
    const std::string& sound = rank < 4 ? GameController::SOUND_WIN : GameController::SOUND_FAIL;
    // The panel's own source takes precedence, and the controller plays the sound only when there
    // is none, so it is never played twice.
    if (eng::AudioSource* source = gameObject().GetComponent<eng::AudioSource>()) {
        source->Clip(GameController::LoadAudioClip(sound));
        source->Play();
    } else if (controller) {
        controller->PlaySoundFile(sound);
    }
}

std::string FinishController::GetPlayerRankToString(int rank) {
    if (eng::Image* medal = imageChampion.Get()) medal->sprite = GameController::LoadSprite(MedalPath(rank));
    return RankText(rank);
}

// The amount is stored even when the label is unset, so the value kept for the reward does not
// depend on the panel's layout. Rank 2 stores 3000.
void FinishController::SetRewardedText(int rank) {
    const int reward = RewardFor(rank);
    if (eng::Label* label = textFreeBonus.Get()) label->text = "Free $" + FormatThousands(reward);
    GameController::RewardedValue(reward);
}

void FinishController::OnClickRestart() {
    if (GameController::IsMultiplayer()) {
        // Only raises a flag; the scene is not reloaded here as it is in single player.
        GameController::IsRespawnRequested(true);
        return;
    }
    GameController::ReloadScene();
}

void FinishController::OnClickMenu() {
    if (!GameController::IsMultiplayer()) {
        if (GameController* controller = GameController::Instance()) controller->LoadMainScene();
        return;
    }
    LobbyManager::LeaveRace();
}
