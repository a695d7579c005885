// The lobby as a player without a touch screen meets it: the Multiplayer screen by arrows and
// Enter (the address field and Join among them), Escape in the lobby as the lobby's own back,
// and a host that says what it waits for.
#include <gtest/gtest.h>

#include <string>

#include "support/Namespace.h"

namespace {

const std::string kCanvas = "LobbyManager/LobbyCanvases/LobbyCanvas";

TEST(LobbyKeys, ArrowsReachTheAddressAndJoinEscapeLeavesTheGameAndTheHostSaysWhatItWaitsFor) {
    REQUIRE_NAMESPACES();
    const ScriptRun run = InNamespace(R"(
cat > "$OUT/host.play" <<PLAY
waitfor )" + kCanvas + R"(/PanelLobby/PlayersCard/Rows/Player1 10
expect )" + kCanvas + R"(/PanelLobby/PlayersCard/NoticeHost Waiting for 2 more players
waitfor )" + kCanvas + R"(/PanelLobby/PlayersCard/Rows/Player2 20
expect )" + kCanvas + R"(/PanelLobby/PlayersCard/NoticeHost Waiting for 1 more player
wait 4
quit
PLAY
cat > "$OUT/bo.play" <<PLAY
click Canvas/ButtonMultiplayer
waitfor )" + kCanvas + R"(/PanelMainMenu/Card/ButtonHost 10
key Down
key Down
key Enter
type 127.0.0.1
key Down
key Enter
waitfor )" + kCanvas + R"(/PanelLobby/PlayersCard/Rows/Player2 15
expect )" + kCanvas + R"(/TopPanel/TextStatus Client
key Escape
wait 1
expect )" + kCanvas + R"(/TopPanel/TextStatus Offline
expect )" + kCanvas + R"(/PanelMainMenu/Heading ULTIPLAYER
quit
PLAY
bg 1 ada.log --headless --realtime --host --name Ada --players 3 --play "$OUT/host.play"; A=$!
sleep 0.5
bg 2 bo.log --headless --realtime --name Bo --play "$OUT/bo.play"; B=$!
wait $B; B=$?; wait $A; A=$?
echo "exit ada=$A bo=$B"
)",
                                      60);
    if (run.exitCode == 77) GTEST_SKIP() << "no loopback in the namespace";
    EXPECT_NE(run.output.find("exit ada=0 bo=0"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("lobby: Bo joined"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("network: connection 1 left"), std::string::npos) << "Escape left the game\n" << run.output;
}

}  // namespace
