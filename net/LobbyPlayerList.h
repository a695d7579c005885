#pragma once
// LobbyPlayerList: the rows of the lobby, one per member, in the order they joined, with the
// add-player row kept last and the row backgrounds alternating.

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

class LobbyPlayer;

class LobbyPlayerList : public eng::Component {
public:
    static LobbyPlayerList* _instance;

    eng::ObjectRef playerListContentTransform;  // the rows' container
    eng::ObjectRef warningDirectPlayServer;     // optional notice shown on the host
    eng::ObjectRef addButtonRow;
    float rowHeight = 84.0f;

    void AddPlayer(LobbyPlayer& player);
    void RemovePlayer(LobbyPlayer& player);
    int GetTotalPlayers() const { return static_cast<int>(_players.size()); }
    // A row other than `except` already carries exactly this name.
    bool IsPlayerNameExist(const std::string& p_PlayerName, const LobbyPlayer* except = nullptr) const;
    void PlayerListModified();
    void DisplayDirectServerWarning(bool enabled);
    // The notice's words (the host's: what it waits for, or when the race starts).
    void SetNoticeText(std::string text);
    const std::vector<eng::Ref<LobbyPlayer>>& Players() const { return _players; }

protected:
    void OnEnable() override;
    void OnDestroy() override;

private:
    std::vector<eng::Ref<LobbyPlayer>> _players;
};
