/*
 * Drives one player's row in the lobby, from entering the lobby until the object is destroyed. A
 * control on the local row ends in a Cmd method, whose matching Do method bounds the value and
 * stores it through a replicated setter. OnSerialize then writes the record out, and OnDeserialize
 * on the receiving side hands each changed value to an OnMy hook, which stores it and refreshes
 * the widget. The rows in one process share the colour pool, and they report to the LobbyManager
 * and LobbyPlayerList singletons, each of which may be absent and is tested before use.
 */
#include "net/LobbyPlayer.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/network/NetworkSystem.h"
#include "net/LobbyCountdownPanel.h"
#include "net/LobbyManager.h"
#include "net/LobbyPlayerList.h"
#include "net/LobbyTexts.h"
#include "net/PlayerNames.h"
#include "state/GameController.h"

LobbyColors LobbyPlayer::_colorInUse;

namespace {

// Sets whether a button can be pressed; a row without that button is simply skipped.
void Usable(const eng::Ref<eng::Button>& button, bool usable) {
    if (eng::Button* b = button.Get()) b->Interactable(usable);
}

}  // namespace

// Ties each call id to its handler. A handler returns false when its arguments can't be read or
// when bytes are left over, and it does so before touching the player, so a malformed call changes
// nothing. The command handlers run the Do methods rather than the Cmd ones, which would send the
// request again.
void LobbyPlayer::RegisterCalls() {
    using eng::NetReader;
    using eng::NetworkCalls::RegisterClientCall;
    using eng::NetworkCalls::RegisterCommand;
    RegisterCommand<LobbyPlayer>(NetRecords::kCmdColorChange, "CmdColorChange", [](LobbyPlayer& p, NetReader& r) {
        // This call has no arguments, so any remaining byte makes it invalid.
        if (!r.Done()) return false;
        p.DoColorChange();
        return true;
    });
    RegisterCommand<LobbyPlayer>(NetRecords::kCmdAvatarChanged, "CmdAvatarChanged", [](LobbyPlayer& p, NetReader& r) {
        int avatar = 0;
        if (!NetRecords::ReadAvatarArgs(r, avatar) || !r.Done()) return false;
        p.DoAvatarChanged(avatar);
        return true;
    });
    RegisterCommand<LobbyPlayer>(NetRecords::kCmdNameChanged, "CmdNameChanged", [](LobbyPlayer& p, NetReader& r) {
        std::string name;
        if (!NetRecords::ReadTextArgs(r, name) || !r.Done()) return false;
        p.DoNameChanged(name);
        return true;
    });
    RegisterCommand<LobbyPlayer>(NetRecords::kCmdPlayerIdChanged, "CmdPlayerIdChanged", [](LobbyPlayer& p, NetReader& r) {
        std::string id;
        if (!NetRecords::ReadTextArgs(r, id) || !r.Done()) return false;
        p.DoPlayerIdChanged(id);
        return true;
    });
    RegisterCommand<LobbyPlayer>(NetRecords::kCmdVehicleChanged, "CmdVehicleChanged", [](LobbyPlayer& p, NetReader& r) {
        std::string id, vehicle;
        if (!NetRecords::ReadVehicleArgs(r, id, vehicle) || !r.Done()) return false;
        p.DoVehicleChanged(id, vehicle);
        return true;
    });
    RegisterClientCall<LobbyPlayer>(NetRecords::kRpcUpdateCountdown, "RpcUpdateCountdown", [](LobbyPlayer& p, NetReader& r) {
        int seconds = 0;
        if (!NetRecords::ReadCountdownArgs(r, seconds) || !r.Done()) return false;
        p.RpcUpdateCountdownReceived(seconds);
        return true;
    });
    RegisterClientCall<LobbyPlayer>(NetRecords::kRpcUpdateRemoveButton, "RpcUpdateRemoveButton", [](LobbyPlayer& p, NetReader& r) {
        if (!r.Done()) return false;
        p.CheckRemoveButton();
        return true;
    });
}

void LobbyPlayer::OnCreate() {
    eng::NetworkLobbyPlayer::OnCreate();
    gameController = GameController::FindInScene();
}

// --- Replicated values --------------------------------------------------------------------

void LobbyPlayer::PlayerName(std::string value) {
    // Each setter pairs its field with one change bit and the hook that redraws it. OnDeserialize
    // tests the same bits, so a field and its bit must stay matched on both sides.
    SetReplicated(record.playerName, value, Record::kNameBit, [this](const std::string& v) { OnMyName(v); });
}

void LobbyPlayer::PlayerColor(eng::Color value) {
    SetReplicated(record.playerColor, value, Record::kColorBit, [this](eng::Color v) { OnMyColor(v); });
}

void LobbyPlayer::PlayerAvatar(int value) {
    SetReplicated(record.playerAvatar, value, Record::kAvatarBit, [this](int v) { OnMyAvatar(v); });
}

// The base class writes its part first, and OnDeserialize reads in that same order.
bool LobbyPlayer::OnSerialize(eng::NetWriter& writer, bool initial) {
    const bool lobbyPart = eng::NetworkLobbyPlayer::OnSerialize(writer, initial);
    // Write stands on the left of the || on purpose: with lobbyPart first, a true value would skip
    // the call and this record would be missing from the stream.
    return NetRecords::Write(writer, record, ChangeMask(), initial) || lobbyPart;
}

// Whatever the host sends, a name or id is kept only as typed text, and an avatar only as one
// of the pictures the game has.
bool LobbyPlayer::OnDeserialize(eng::NetReader& reader, bool initial) {
    if (!eng::NetworkLobbyPlayer::OnDeserialize(reader, initial)) return false;
    // Reading goes into a copy, so a failed read leaves the current record as it was. The copy
    // starts from the present values.
    Record received = record;
    std::uint32_t mask = 0;
    if (!NetRecords::Read(reader, received, mask, initial)) return false;
    received.playerName = PlayerNames::BoundName(received.playerName);
    received.playerId = PlayerNames::BoundName(received.playerId);
    received.playerAvatar = std::clamp(received.playerAvatar, 0, GameController::TotalAvatar());
    // The first state is stored without running the hooks; OnClientEnterLobby runs them later for
    // the whole record. Later updates run a hook only for a value whose bit is set.
    if (initial) {
        record = std::move(received);
    } else {
        if (mask & Record::kNameBit) OnMyName(received.playerName);
        if (mask & Record::kColorBit) OnMyColor(received.playerColor);
        if (mask & Record::kAvatarBit) OnMyAvatar(received.playerAvatar);
        if (mask & Record::kIdBit) PlayerId(received.playerId);
    }
    NoteArrival();
    return true;
}

// Logs a remote player's arrival once. Name and network id may become known at different moments,
// so this is called after every step that can supply one of them and does nothing until both are
// there.
void LobbyPlayer::NoteArrival() {
    if (isArrivalNoted || IsLocalPlayer() || record.playerName.empty() || NetId() == 0) return;
    isArrivalNoted = true;
    eng::Log::Info("lobby: " + record.playerName + " joined");
}

// --- Entering the lobby -------------------------------------------------------------------

void LobbyPlayer::OnClientEnterLobby() {
    // Rows are found by slot ("Player1" is the first slot), by players and by scripts alike.
    if (Slot() != kNoSlot) gameObject().Name("Player" + std::to_string(Slot() + 1));
    // Counts this row in; OnDestroy takes the same one off again.
    if (LobbyManager* manager = LobbyManager::s_Singleton) manager->OnPlayersNumberModified(1);
    if (LobbyPlayerList* list = LobbyPlayerList::_instance) {
        list->AddPlayer(*this);
        list->DisplayDirectServerWarning(IsServer());
    }
    if (IsLocalPlayer())
        SetupLocalPlayer();
    else
        SetupOtherPlayer();
    // The initial state went into the record without touching the widgets, so the three hooks are
    // run here to show it.
    OnMyName(record.playerName);
    OnMyColor(record.playerColor);
    OnMyAvatar(record.playerAvatar);
    NoteArrival();
}

// Prepares the row this device controls: it settles the player's name and id, sends the starting
// values to the host and connects the controls. The id has to be settled before the vehicle is
// sent, because the vehicle command carries it.
void LobbyPlayer::SetupLocalPlayer() {
    SetReadyText(LobbyTexts::kStart, eng::Color::White());
    if (eng::InputField* field = nameInput.Get()) field->Interactable(true);
    CheckRemoveButton();
    // White counts as no colour chosen yet, so the host is asked for one; a row that already has
    // another colour keeps it.
    if (record.playerColor == eng::Color::White()) CmdColorChange();
    ChangeReadyButtonColor(JoinColor);
    Usable(readyButton, true);

    // A row that already has an id keeps its name and id; only a new one derives them from the
    // profile name. The check for duplicates passes this row along so that the list can tell it
    // from the others.
    if (record.playerId.empty()) {
        const std::string profile = GameController::GetPlayerName();
        const LobbyPlayerList* list = LobbyPlayerList::_instance;
        const std::string name = PlayerNames::UniqueName(
            profile, [&](const std::string& n) { return list && list->IsPlayerNameExist(n, this); });
        GameController::PlayerId(name);
        // A name for this run (--name) stays one: made unique, still not stored.
        if (GameController::HasPlayerNameForThisRun())
            GameController::PlayerNameForThisRun(name);
        else
            GameController::SetPlayerName(name);
        // Set here at once as well as requested from the host, so the vehicle command below has
        // the id without waiting for a reply.
        PlayerId(name);
        CmdPlayerIdChanged(name);
        CmdNameChanged(name);
    }
    // Set locally first, so the command sends the value the record now holds.
    PlayerAvatar(GameController::GetPlayerAvatar());
    CmdAvatarChanged(record.playerAvatar);
    CmdVehicleChanged(record.playerId, VehicleIdOf(GameController::VehicleName()));

    Usable(avatarButton, true);
    Usable(colorButton, true);
    // The listeners hold a Ref and look it up on each event, so one that fires after this row is
    // gone does nothing.
    eng::Ref<LobbyPlayer> self(this);
    if (eng::InputField* field = nameInput.Get()) {
        // Old listeners are cleared first; otherwise a second setup would make one edit send the
        // name twice.
        field->onEndEdit.RemoveAllListeners();
        field->onEndEdit.AddListener([self](const std::string& text) {
            if (LobbyPlayer* p = self.Get()) p->OnNameChanged(text);
        });
    }
    const auto bind = [self](const eng::Ref<eng::Button>& button, void (LobbyPlayer::*action)()) {
        if (eng::Button* b = button.Get()) {
            b->onClick.RemoveAllListeners();
            b->onClick.AddListener([self, action] {
                if (LobbyPlayer* p = self.Get()) (p->*action)();
            });
        }
    };
    bind(avatarButton, &LobbyPlayer::OnAvatarClicked);
    bind(colorButton, &LobbyPlayer::OnColorClicked);
    bind(readyButton, &LobbyPlayer::OnReadyClicked);
    bind(removePlayerButton, &LobbyPlayer::OnRemovePlayerClick);
    if (LobbyManager* manager = LobbyManager::s_Singleton) {
        // Zero, because OnClientEnterLobby has already counted this row.
        manager->OnPlayersNumberModified(0);
        // After the setup's commands, on the same ordered channel.
        if (manager->isAutoReady && !ReadyToBegin()) OnReadyClicked();
    }
}

void LobbyPlayer::SetupOtherPlayer() {
    if (eng::InputField* field = nameInput.Get()) field->Interactable(false);
    // Only the host can remove somebody else's row. OnClientReady below leaves this button alone,
    // so the setting stays.
    Usable(removePlayerButton, IsServer());
    Usable(avatarButton, false);
    Usable(colorButton, false);
    ChangeReadyButtonColor(NotReadyColor);
    SetReadyText(LobbyTexts::kWaiting, eng::Color::White());
    Usable(readyButton, false);
    eng::Ref<LobbyPlayer> self(this);
    if (eng::Button* b = removePlayerButton.Get()) {
        b->onClick.RemoveAllListeners();
        b->onClick.AddListener([self] {
            if (LobbyPlayer* p = self.Get()) p->OnRemovePlayerClick();
        });
    }
    // Puts the row into its not-ready look and locks the editing controls, as the player isn't
    // local.
    OnClientReady(false);
}

// Shows a change of the ready state. Name, colour, avatar and the ready button can be used only on
// the local row and only while it isn't ready, so a player who is ready can't alter them from the
// row.
void LobbyPlayer::OnClientReady(bool readyState) {
    const bool local = IsLocalPlayer();
    if (readyState) {
        ChangeReadyButtonColor(TransparentColor);
        SetReadyText(LobbyTexts::kReady, ReadyColor);
    } else {
        ChangeReadyButtonColor(local ? JoinColor : NotReadyColor);
        SetReadyText(local ? LobbyTexts::kStart : LobbyTexts::kWaiting, eng::Color::White());
    }
    const bool usable = !readyState && local;
    Usable(readyButton, usable);
    Usable(avatarButton, usable);
    Usable(colorButton, usable);
    if (eng::InputField* field = nameInput.Get()) field->Interactable(usable);
}

void LobbyPlayer::ChangeReadyButtonColor(eng::Color c) {
    eng::Button* button = readyButton.Get();
    if (!button) return;
    // All four states get the same colour, so a disabled button, as on other players' rows, still
    // shows the one chosen here.
    button->colors.normal = c;
    button->colors.highlighted = c;
    button->colors.pressed = c;
    button->colors.disabled = c;
}

void LobbyPlayer::SetReadyText(std::string_view text, eng::Color color) {
    eng::Button* button = readyButton.Get();
    // The text is a Label on the button's first child; without a child there is nothing to set.
    if (!button || button->gameObject().ChildCount() == 0) return;
    if (auto* label = button->gameObject().GetChild(0)->GetComponent<eng::Label>()) {
        label->text = std::string(text);
        label->color = color;
    }
}

void LobbyPlayer::OnPlayerListChanged(int idx) {
    // Rows alternate by position: 0 and 2 take the even colour, 1 and 3 the odd one.
    if (eng::Image* image = rowBackground.Get()) image->color = idx % 2 == 0 ? EvenRowColor : OddRowColor;
}

// Exactly one of the two is active at a time: the ready button or the waiting one.
void LobbyPlayer::ToggleJoinButton(bool enabled) {
    isJoinShown = enabled;
    if (eng::Button* b = readyButton.Get()) b->gameObject().SetActive(enabled);
    if (eng::Button* b = waitingPlayerButton.Get()) b->gameObject().SetActive(!enabled);
}

void LobbyPlayer::CheckRemoveButton() {
    if (!IsLocalPlayer()) return;
    const LobbyManager* manager = LobbyManager::s_Singleton;
    // A device's last remaining player can't be removed from its row, so the button needs at least
    // two local players. The count changes as players come and go, which is why
    // RpcUpdateRemoveButton can ask for this check again.
    Usable(removePlayerButton, manager && manager->LocalPlayerCount() > 1);
}

// --- Hooks and controls -------------------------------------------------------------------

void LobbyPlayer::OnMyName(const std::string& newName) {
    PlayerName(newName);
    // The field shows its text as typed: markup in a name is never read.
    if (eng::InputField* field = nameInput.Get()) field->SetTextWithoutNotify(record.playerName);
    NoteArrival();
}

void LobbyPlayer::OnMyColor(eng::Color newColor) {
    PlayerColor(newColor);
    if (eng::Button* b = colorButton.Get())
        if (auto* image = b->gameObject().GetComponent<eng::Image>()) image->color = record.playerColor;
}

void LobbyPlayer::OnMyAvatar(int avatar) {
    PlayerAvatar(avatar);
    if (eng::Button* b = avatarButton.Get()) {
        eng::GameObject& o = b->gameObject();
        // The picture sits on the button's first child if it has one, otherwise on the button
        // itself.
        eng::Image* image = o.ChildCount() > 0 ? o.GetChild(0)->GetComponent<eng::Image>() : o.GetComponent<eng::Image>();
        if (image) image->sprite = GameController::LoadAvatarHead(record.playerAvatar);
    }
}

void LobbyPlayer::OnNameChanged(const std::string& str) { CmdNameChanged(str); }
void LobbyPlayer::OnColorClicked() { CmdColorChange(); }

// Steps to the next picture and wraps round, skipping 0. With totalAvatar 5, avatar 2 gives 3,
// while 5 gives 6 % 6 = 0 and so 1. Adding the modulus a second time keeps a negative input in
// range: -3 gives -2, then 4.
int LobbyPlayer::NextAvatar(int avatar, int totalAvatar) {
    const int next = ((avatar + 1) % (totalAvatar + 1) + (totalAvatar + 1)) % (totalAvatar + 1);
    return next == 0 ? 1 : next;
}

void LobbyPlayer::OnAvatarClicked() {
    // The row shows the new picture at once; the host receives the value just stored.
    PlayerAvatar(NextAvatar(record.playerAvatar, GameController::TotalAvatar()));
    CmdAvatarChanged(record.playerAvatar);
}

void LobbyPlayer::OnReadyClicked() { SendReadyToBeginMessage(); }

// A local player takes itself out, but not while it is ready. On the host, the button of a remote
// row kicks that row's connection through the manager.
void LobbyPlayer::OnRemovePlayerClick() {
    if (IsLocalPlayer()) {
        if (!ReadyToBegin()) RemovePlayer();
    } else if (IsServer()) {
        if (LobbyManager* manager = LobbyManager::s_Singleton) manager->KickPlayer(Connection());
    }
}

void LobbyPlayer::OnUpdate() {
    // Only the local row may use up the change flag; if a remote row cleared it, the new vehicle
    // would not be sent.
    if (!IsLocalPlayer() || !GameController::IsVehiclePrefabChanged()) return;
    // Cleared before sending, so one change gives one command rather than one in each frame.
    GameController::IsVehiclePrefabChanged(false);
    CmdVehicleChanged(GameController::PlayerId(), VehicleIdOf(GameController::VehicleName()));
}

void LobbyPlayer::OnDestroy() {
    if (LobbyPlayerList* list = LobbyPlayerList::_instance) list->RemovePlayer(*this);
    if (LobbyManager* manager = LobbyManager::s_Singleton) manager->OnPlayersNumberModified(-1);
    // Gives the colour back to the shared pool, so another player can take it.
    _colorInUse.Release(record.playerColor);
}

// The id is the vehicle's name without its spaces: "Big Red Car" becomes "BigRedCar".
std::string LobbyPlayer::VehicleIdOf(const std::string& vehicleName) {
    std::string id = vehicleName;
    std::erase(id, ' ');
    return id;
}

// --- Remote calls -------------------------------------------------------------------------

void LobbyPlayer::RpcUpdateCountdown(int countdown) {
    ClientCall(NetRecords::kRpcUpdateCountdown, "RpcUpdateCountdown",
               [countdown](eng::NetWriter& w) { NetRecords::WriteCountdownArgs(w, countdown); });
}

void LobbyPlayer::RpcUpdateCountdownReceived(int countdown) {
    if (LobbyManager* manager = LobbyManager::s_Singleton)
        if (LobbyCountdownPanel* panel = manager->countdownPanel.Get()) panel->Show(countdown);
}

void LobbyPlayer::RpcUpdateRemoveButton() { ClientCall(NetRecords::kRpcUpdateRemoveButton, "RpcUpdateRemoveButton", {}); }

void LobbyPlayer::CmdColorChange() {
    // Each Cmd method passes the call id, a writer for the arguments and a direct call of the Do
    // method. The registered handler ends in that same Do method, so the rules there hold for both
    // ways. The lambdas capture their arguments by value.
    Command(NetRecords::kCmdColorChange, "CmdColorChange", {}, [this] { DoColorChange(); });
}

void LobbyPlayer::CmdAvatarChanged(int avatar) {
    Command(NetRecords::kCmdAvatarChanged, "CmdAvatarChanged",
            [avatar](eng::NetWriter& w) { NetRecords::WriteAvatarArgs(w, avatar); }, [this, avatar] { DoAvatarChanged(avatar); });
}

void LobbyPlayer::CmdNameChanged(const std::string& name) {
    Command(NetRecords::kCmdNameChanged, "CmdNameChanged", [name](eng::NetWriter& w) { NetRecords::WriteTextArgs(w, name); },
            [this, name] { DoNameChanged(name); });
}

void LobbyPlayer::CmdPlayerIdChanged(const std::string& strId) {
    Command(NetRecords::kCmdPlayerIdChanged, "CmdPlayerIdChanged",
            [strId](eng::NetWriter& w) { NetRecords::WriteTextArgs(w, strId); },
            [this, strId] { DoPlayerIdChanged(strId); });
}

void LobbyPlayer::CmdVehicleChanged(const std::string& p_PlayerId, const std::string& vehicleId) {
    Command(NetRecords::kCmdVehicleChanged, "CmdVehicleChanged",
            [p_PlayerId, vehicleId](eng::NetWriter& w) { NetRecords::WriteVehicleArgs(w, p_PlayerId, vehicleId); },
            [this, p_PlayerId, vehicleId] { DoVehicleChanged(p_PlayerId, vehicleId); });
}

// Bounds whatever was asked for: with TotalAvatar 5, a 9 becomes 5 and a -1 becomes 0.
void LobbyPlayer::DoAvatarChanged(int avatar) { PlayerAvatar(std::clamp(avatar, 0, GameController::TotalAvatar())); }

void LobbyPlayer::DoColorChange() {
    // The present colour goes in along with the request, and the result is replicated to the other
    // devices through the setter.
    PlayerColor(_colorInUse.ChangeColor(record.playerColor));
    eng::Log::Info("lobby: " + (record.playerName.empty() ? std::string("a new player") : record.playerName) +
                   " takes colour " + std::to_string(LobbyColors::IndexOf(record.playerColor)));
}

void LobbyPlayer::DoNameChanged(const std::string& name) {
    const std::string bounded = PlayerNames::BoundName(name);
    // A name with nothing left after bounding is ignored, and the player keeps the old one.
    if (!bounded.empty()) PlayerName(bounded);
}

void LobbyPlayer::DoPlayerIdChanged(const std::string& strId) {
    const std::string bounded = PlayerNames::BoundName(strId);
    if (!bounded.empty()) PlayerId(bounded);
}

// The choice is stored under this object's own connection, which isn't taken from the message;
// only the player id and the vehicle id come from the sender.
void LobbyPlayer::DoVehicleChanged(const std::string& p_PlayerId, const std::string& vehicleId) {
    if (LobbyManager* manager = LobbyManager::s_Singleton) manager->SetPlayerTypeLobby(Connection(), p_PlayerId, vehicleId);
}
