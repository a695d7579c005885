#pragma once
// LobbyPlayer: one lobby member, made by the host for every connection and shown on every device
// as a row of the lobby's player list: colour button, avatar button, name field, ready button (or
// the waiting label while too few are present) and the remove button.
//
// Replicated, after the lobby's own slot and ready flag, in this order with these change bits:
// name (string, 1, hook OnMyName), colour (four floats, 2, OnMyColor), avatar (packed unsigned,
// 4, OnMyAvatar), id (string, 8). Names and ids from any peer are bounded to typed text
// (PlayerNames::BoundName) before they are kept, and shown as plain text.
//
// The member's own device sets it up: a unique name (the profile name, or it followed by 1, 2 ...)
// saved as the profile name and the racer id, the profile avatar, the chosen vehicle and, while
// white, the next free lobby colour. Server commands carry each choice to the host, which keeps
// the colour book (as many members as colours still ends, see LobbyColors).

#include <cstdint>
#include <string>

#include "engine/network/NetworkLobby.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "net/LobbyColors.h"
#include "net/NetRecords.h"

class GameController;

class LobbyPlayer : public eng::NetworkLobbyPlayer {
public:
    using Record = NetRecords::LobbyPlayerRecord;

    static constexpr eng::Color JoinColor{1.0f, 0.0f, 101.0f / 255.0f, 1.0f};
    static constexpr eng::Color NotReadyColor{34.0f / 255.0f, 44.0f / 255.0f, 55.0f / 255.0f, 1.0f};
    static constexpr eng::Color ReadyColor{0.0f, 0.0f, 1.0f, 1.0f};
    static constexpr eng::Color TransparentColor{0.0f, 0.0f, 0.0f, 0.0f};
    static constexpr eng::Color OddRowColor{250.0f / 255.0f, 250.0f / 255.0f, 250.0f / 255.0f, 1.0f};
    static constexpr eng::Color EvenRowColor{180.0f / 255.0f, 180.0f / 255.0f, 180.0f / 255.0f, 1.0f};

    // The host's colour book for the whole run.
    static LobbyColors _colorInUse;
    // Registers the commands and client calls with the network layer (once, at start).
    static void RegisterCalls();

    // --- Row controls (set by the row template) -------------------------------------------
    eng::Ref<eng::Button> colorButton;
    eng::Ref<eng::InputField> nameInput;
    eng::Ref<eng::Button> readyButton;  // first child: its label
    eng::Ref<eng::Button> waitingPlayerButton;
    eng::Ref<eng::Button> removePlayerButton;
    eng::Ref<eng::Button> avatarButton;
    eng::Ref<eng::Image> rowBackground;

    // --- Replicated values ----------------------------------------------------------------
    const std::string& PlayerName() const { return record.playerName; }
    void PlayerName(std::string value);
    eng::Color PlayerColor() const { return record.playerColor; }
    void PlayerColor(eng::Color value);
    int PlayerAvatar() const { return record.playerAvatar; }
    void PlayerAvatar(int value);
    const std::string& PlayerId() const { return record.playerId; }
    void PlayerId(std::string value) { SetReplicated(record.playerId, value, Record::kIdBit); }

    // --- The layer's calls ----------------------------------------------------------------
    void OnClientEnterLobby() override;
    void OnClientReady(bool readyState) override;
    bool OnSerialize(eng::NetWriter& writer, bool initial) override;
    [[nodiscard]] bool OnDeserialize(eng::NetReader& reader, bool initial) override;
    std::string_view NetworkClassName() const override { return NetRecords::kLobbyPlayerClass; }

    // --- Operations -----------------------------------------------------------------------
    void SetupLocalPlayer();
    void SetupOtherPlayer();
    void OnPlayerListChanged(int idx);
    void ToggleJoinButton(bool enabled);
    void CheckRemoveButton();
    void OnMyName(const std::string& newName);
    void OnMyColor(eng::Color newColor);
    void OnMyAvatar(int avatar);
    void OnNameChanged(const std::string& str);
    void OnColorClicked();
    void OnAvatarClicked();
    void OnReadyClicked();
    void OnRemovePlayerClick();
    // The next avatar after `avatar`, 1..total and round again.
    static int NextAvatar(int avatar, int totalAvatar);
    // Whether the ready button shows (false: the waiting label does).
    bool IsJoinButtonShown() const { return isJoinShown; }

    // --- Remote calls ---------------------------------------------------------------------
    // Sent by the host for this member; every device's copy then runs the Received side.
    void RpcUpdateCountdown(int countdown);
    void RpcUpdateCountdownReceived(int countdown);
    void RpcUpdateRemoveButton();
    void CmdColorChange();
    void CmdAvatarChanged(int avatar);
    void CmdNameChanged(const std::string& name);
    void CmdPlayerIdChanged(const std::string& strId);
    void CmdVehicleChanged(const std::string& p_PlayerId, const std::string& vehicleId);

    // The server's effects of the commands.
    void DoColorChange();
    void DoAvatarChanged(int avatar);
    void DoNameChanged(const std::string& name);
    void DoPlayerIdChanged(const std::string& strId);
    void DoVehicleChanged(const std::string& p_PlayerId, const std::string& vehicleId);

protected:
    void OnCreate() override;
    void OnUpdate() override;
    void OnDestroy() override;

private:
    void ChangeReadyButtonColor(eng::Color c);
    void SetReadyText(std::string_view text, eng::Color color);
    static std::string VehicleIdOf(const std::string& vehicleName);

    // Logs "lobby: <name> joined" once for another member, when its name is first known.
    void NoteArrival();

    Record record;  // playerName "", playerColor white, playerAvatar 0, playerId ""
    bool isJoinShown = true;
    bool isArrivalNoted = false;
    GameController* gameController = nullptr;
};
