/*
 * Keeps the lobby's rows in joining order and restacks them after each addition or removal.
 * AddPlayer and RemovePlayer both end in PlayerListModified, which gives every row its index and
 * then its position. The stored references can come back null, so lookups test them first.
 */
#include "net/LobbyPlayerList.h"

#include <algorithm>

#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "net/LobbyPlayer.h"

LobbyPlayerList* LobbyPlayerList::_instance = nullptr;

void LobbyPlayerList::OnEnable() { _instance = this; }

void LobbyPlayerList::OnDestroy() {
    // Another list may have taken over _instance since; its pointer must survive this one's end.
    if (_instance == this) _instance = nullptr;
}

void LobbyPlayerList::AddPlayer(LobbyPlayer& player) {
    // A second add of the same member returns here, without a duplicate row or a restack.
    for (const eng::Ref<LobbyPlayer>& p : _players)
        if (p.Get() == &player) return;
    _players.emplace_back(&player);
    if (eng::GameObject* content = playerListContentTransform.Get()) player.gameObject().SetParent(content, false);
    PlayerListModified();
}

void LobbyPlayerList::RemovePlayer(LobbyPlayer& player) {
    std::erase_if(_players, [&](const eng::Ref<LobbyPlayer>& p) { return p.Get() == &player || !p.Get(); });
    PlayerListModified();
}

bool LobbyPlayerList::IsPlayerNameExist(const std::string& p_PlayerName, const LobbyPlayer* except) const {
    return std::any_of(_players.begin(), _players.end(), [&](const eng::Ref<LobbyPlayer>& p) {
        const LobbyPlayer* player = p.Get();
        return player && player != except && player->PlayerName() == p_PlayerName;
    });
}

// The container has no layout of its own: rows stack from its top, one row height apart, with
// the add-player row after the last member.
void LobbyPlayerList::PlayerListModified() {
    // Must come first: the loop below uses each pointer untested.
    std::erase_if(_players, [](const eng::Ref<LobbyPlayer>& p) { return !p.Get(); });
    int i = 0;
    const auto place = [&](eng::GameObject& row) {
        auto& rect = eng::RectTransform::Of(row);
        // i is captured by reference, so each call sees the current row: at height 84, index 2
        // lies at y = -168.
        rect.Place({0.5f, 1.0f}, {0.0f, -static_cast<float>(i) * rowHeight}, {rect.sizeDelta.x, rect.sizeDelta.y}, {0.5f, 1.0f});
    };
    for (const eng::Ref<LobbyPlayer>& p : _players) {
        LobbyPlayer* player = p.Get();
        player->OnPlayerListChanged(i);
        place(player->gameObject());
        ++i;
    }
    // i now equals the row count, so after three rows this one lands at -252.
    if (eng::GameObject* addRow = addButtonRow.Get()) place(*addRow);
}

void LobbyPlayerList::SetNoticeText(std::string text) {
    eng::GameObject* notice = warningDirectPlayServer.Get();
    if (auto* label = notice ? notice->GetComponent<eng::Label>() : nullptr) label->text = std::move(text);
}

void LobbyPlayerList::DisplayDirectServerWarning(bool enabled) {
    if (eng::GameObject* notice = warningDirectPlayServer.Get()) notice->SetActive(enabled);
}
