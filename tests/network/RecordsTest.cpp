// Every byte the game puts on the wire, against bytes written out by hand: the encodings, the
// initial and delta records of each networked class, and the bodies of every remote call.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/network/NetworkSystem.h"
#include "net/NetRecords.h"
#include "net/LobbyPlayer.h"
#include "race/PlayerInfo.h"
#include "support/GameReset.h"
#include "vehicle/EnemyController.h"
#include "vehicle/VehicleController.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Turning bytes into text makes a failed comparison print both records in full. The buffer holds
// two digits, a space and the terminator, which is enough for a byte of up to FF.
std::string Hex(const Bytes& bytes) {
    std::string out;
    char buf[4];
    for (std::uint8_t b : bytes) {
        std::snprintf(buf, sizeof buf, "%02X ", b);
        out += buf;
    }
    return out;
}

// Variadic because a byte list is full of commas. The F_ macros are expanded before they reach the
// braces, so each adds four elements to the list.
#define EXPECT_BYTES(actual, ...) EXPECT_EQ(Hex(actual), Hex(Bytes{__VA_ARGS__}))

// Floats used below, little-endian.
#define F_0 0x00, 0x00, 0x00, 0x00
#define F_1 0x00, 0x00, 0x80, 0x3F
#define F_1_5 0x00, 0x00, 0xC0, 0x3F
#define F_12_5 0x00, 0x00, 0x48, 0x41
#define F_1400 0x00, 0x00, 0xAF, 0x44
// 500 is 0x43FA0000 as a float; the sign bit makes it 0xC3FA0000, and the low byte goes first.
#define F_MINUS_500 0x00, 0x00, 0xFA, 0xC3

// Each byte carries seven bits, lowest group first, and its top bit says that more follow. 500 is
// 3 * 128 + 116, so it goes out as 0x74 | 0x80 = 0xF4, then 0x03. -1 is sent as 0xFFFFFFFF: four
// full groups and the last four bits, 0x0F.
TEST(NetBuffer, PackedIntegersTakeOneToFiveBytesAndNegativesTheirBitPattern) {
    struct Case {
        std::int32_t value;
        Bytes bytes;
    };
    const Case cases[] = {{0, {0x00}},
                          {127, {0x7F}},
                          {128, {0x80, 0x01}},
                          {500, {0xF4, 0x03}},
                          {16384, {0x80, 0x80, 0x01}},
                          {-1, {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        eng::NetWriter w;
        w.PackedInt(c.value);
        EXPECT_EQ(Hex(w.Data()), Hex(c.bytes));
        eng::NetReader r(w.Data());
        std::int32_t back = 0;
        ASSERT_TRUE(r.PackedInt(back));
        EXPECT_EQ(back, c.value);
        EXPECT_TRUE(r.AtEnd());
    }
}

TEST(NetBuffer, ReadsOfBadBytesFailAndStayFailed) {
    struct Case {
        const char* what;
        Bytes bytes;
        int kind;  // 0 packed, 1 string, 2 bool, 3 float
    };
    Bytes tooLong{0x81, 0x04};  // a 513-byte string, one over the limit
    // All 513 characters are present behind the two length bytes (1 + 4 * 128), so only the limit
    // can refuse this string, not a lack of data.
    tooLong.resize(2 + 513, 'x');
    // A fifth byte has room for only four bits of a 32-bit value, which 0x1F oversteps by one; the
    // first case fails because its fifth byte still asks for a sixth.
    const Case cases[] = {{"a packed integer that never ends", {0x80, 0x80, 0x80, 0x80, 0x80, 0x01}, 0},
                          {"a packed integer past 32 bits", {0xFF, 0xFF, 0xFF, 0xFF, 0x1F}, 0},
                          {"a packed integer cut short", {0x80}, 0},
                          {"a string longer than its bytes", {0x05, 'a', 'b'}, 1},
                          {"a string over the limit", tooLong, 1},
                          {"a bool that is neither 0 nor 1", {0x02}, 2},
                          {"a float of three bytes", {0x00, 0x00, 0x80}, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        eng::NetReader r(c.bytes);
        std::uint32_t u = 0;
        std::string s;
        bool b = false;
        float f = 0;
        const bool ok = c.kind == 0 ? r.PackedUInt(u) : c.kind == 1 ? r.String(s) : c.kind == 2 ? r.Bool(b) : r.Float(f);
        EXPECT_FALSE(ok);
        EXPECT_FALSE(r.Ok());
        // Since a failure sticks, a caller can make several reads in a row and check once at the
        // end.
        EXPECT_FALSE(r.PackedUInt(u)) << "a failed reader stays failed";
    }
}

class RecordsTest : public ::testing::Test {
protected:
    void SetUp() override { ResetGameForTests(); }
    // The role is set through a static call and so outlives the fixture. Without this, the host
    // role taken by the lobby test would carry over into later tests.
    void TearDown() override { eng::NetworkSession::SetRole(eng::NetworkRole::None); }

    // Components on an object that never goes live: records only, no lifecycle.
    template <class T>
    T& Make() {
        // Each call creates a new object, so a test can hold a sender and a receiver of the same
        // class side by side.
        return engine.CreateObject("record").AddComponent<T>();
    }

    eng::Engine engine;
};

// Nothing is set on the object first, so these 42 bytes also pin the default values: a new
// default, or a variable added or moved, changes the record.
TEST_F(RecordsTest, PlayerInfoInitialRecordIsEveryVariableInTableOrderWithoutAMask) {
    PlayerInfo& info = Make<PlayerInfo>();
    eng::NetWriter w;
    EXPECT_TRUE(info.OnSerialize(w, true));
    EXPECT_BYTES(w.Data(), 0x01, 0x00,                                      // rank 1, avatar 0
                 F_0, F_0, F_1, F_1,                                        // blue
                 0x07, 'P', 'l', 'a', 'y', 'e', 'r', '1',                   // id
                 0x06, 'P', 'l', 'a', 'y', 'e', 'r',                        // name
                 F_0, F_0, 0x00);                                           // time, distance, not finished
}

TEST_F(RecordsTest, PlayerInfoDeltaRecordsCarryTheMaskThenTheChangedVariables) {
    struct Case {
        const char* what;
        void (*change)(PlayerInfo&);
        Bytes bytes;
    };
    // A variable's bit follows its place in the initial record: rank 1, name 16, time 32, distance
    // 64, finish 128. The mask is itself a packed integer, so 128 takes two bytes (0x80, 0x01)
    // while rank and distance together, 1 + 64 = 0x41, take one. Two cases set the later variable
    // first, to show that values go out in table order and not in the order of the writes.
    const Case cases[] = {
        {"finish flag only: mask 128 and one boolean", [](PlayerInfo& p) { p.IsPlayerFinish(true); }, {0x80, 0x01, 0x01}},
        {"rank and distance", [](PlayerInfo& p) { p.PlayerDistance(12.5f); p.PlayerRank(3); }, {0x41, 0x03, F_12_5}},
        {"name and time", [](PlayerInfo& p) { p.PlayerTime(1.5f); p.PlayerName("Bo"); }, {0x30, 0x02, 'B', 'o', F_1_5}},
        {"a write of the same value is no change", [](PlayerInfo& p) { p.PlayerRank(1); }, {0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlayerInfo& info = Make<PlayerInfo>();
        c.change(info);
        eng::NetWriter w;
        const bool anything = info.OnSerialize(w, false);
        EXPECT_EQ(Hex(w.Data()), Hex(c.bytes));
        // An empty delta still writes its zero mask byte, so the return value, not the size of the
        // buffer, tells whether there is something to send.
        EXPECT_EQ(anything, c.bytes != Bytes{0x00}) << "the mask alone means nothing to send";

        // The copy starts from the same defaults as the sender, so the variables left out of the
        // delta must match as well as those it carries.
        PlayerInfo& copy = Make<PlayerInfo>();
        eng::NetReader r(w.Data());
        ASSERT_TRUE(copy.OnDeserialize(r, false));
        EXPECT_TRUE(r.AtEnd());
        EXPECT_EQ(copy.PlayerRank(), info.PlayerRank());
        EXPECT_EQ(copy.PlayerName(), info.PlayerName());
        EXPECT_EQ(copy.PlayerDistance(), info.PlayerDistance());
        EXPECT_EQ(copy.IsPlayerFinish(), info.IsPlayerFinish());
    }
}

TEST_F(RecordsTest, VehicleControllerRecordsAreTheTwoCommands) {
    VehicleController& car = Make<VehicleController>();
    car.Movement(1400.0f);
    car.Rotation(-500.0f);
    eng::NetWriter initial;
    car.OnSerialize(initial, true);
    EXPECT_BYTES(initial.Data(), F_1400, F_MINUS_500);

    // The two setters above marked both variables. Clearing the marks leaves the next write as the
    // only change, hence mask 0x02 and one float; going back to 0 counts as a change because it is
    // compared with -500.
    car.ClearChangeMask();
    car.Rotation(0.0f);
    eng::NetWriter delta;
    EXPECT_TRUE(car.OnSerialize(delta, false));
    EXPECT_BYTES(delta.Data(), 0x02, F_0);

    VehicleController& remote = Make<VehicleController>();
    eng::NetReader r(initial.Data());
    ASSERT_TRUE(remote.OnDeserialize(r, true));
    // Floats travel as their raw bits, so exact equality is the right test here.
    EXPECT_EQ(remote.Movement(), 1400.0f);
    EXPECT_EQ(remote.Rotation(), -500.0f);
}

TEST_F(RecordsTest, GameManagerOnlineAndMenuUIOnlineRecords) {
    eng::NetWriter w;
    // An initial record ignores the mask: it is passed as 0 here and the value is still written,
    // with no mask in front.
    NetRecords::Write(w, NetRecords::GameManagerOnlineRecord{1.5f}, 0, true);
    EXPECT_BYTES(w.Data(), F_1_5);
    w.Clear();
    NetRecords::Write(w, NetRecords::GameManagerOnlineRecord{1.5f}, 1, false);
    EXPECT_BYTES(w.Data(), 0x01, F_1_5);

    const NetRecords::MenuUIOnlineRecord setup{500, 3, 2, 4};
    struct Case {
        std::uint32_t mask;
        bool initial;
        Bytes bytes;
    };
    // The four fields own bits 1, 2, 4 and 8 in the order they are written. Mask 1 | 4 therefore
    // sends 0x05, then 500 as F4 03, then the third field, 2.
    const Case cases[] = {{0, true, {0xF4, 0x03, 0x03, 0x02, 0x04}},
                          {8, false, {0x08, 0x04}},
                          {1 | 4, false, {0x05, 0xF4, 0x03, 0x02}},
                          {0, false, {0x00}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mask " << c.mask << (c.initial ? " initial" : " delta"));
        w.Clear();
        EXPECT_EQ(NetRecords::Write(w, setup, c.mask, c.initial), c.initial || c.mask != 0);
        EXPECT_EQ(Hex(w.Data()), Hex(c.bytes));
        NetRecords::MenuUIOnlineRecord back;
        std::uint32_t mask = 0;
        eng::NetReader r(w.Data());
        ASSERT_TRUE(NetRecords::Read(r, back, mask, c.initial));
        EXPECT_TRUE(r.AtEnd());
        // An initial record carries no mask, so the reader reports all four bits (1 + 2 + 4 + 8 =
        // 15), and its caller can treat every field as changed.
        EXPECT_EQ(mask, c.initial ? 15u : c.mask);
    }
}

TEST_F(RecordsTest, LobbyPlayerRecordStartsWithTheLobbyPart) {
    eng::NetworkSession::SetRole(eng::NetworkRole::Host);
    LobbyPlayer& player = Make<LobbyPlayer>();
    player.PlayerName("Bo");
    eng::NetWriter w;
    EXPECT_TRUE(player.OnSerialize(w, true));
    // 1, slot (none yet: FF), not ready; name, white, avatar 0, id "".
    EXPECT_BYTES(w.Data(), 0x01, 0xFF, 0x00, 0x02, 'B', 'o', F_1, F_1, F_1, F_1, 0x00, 0x00);
    w.Clear();
    EXPECT_TRUE(player.OnSerialize(w, false));
    // The delta repeats the lobby part whole, as it has no bit in the mask; then come mask 0x01
    // and the name. The name is still marked as changed because the initial write above did not
    // clear the marks.
    EXPECT_BYTES(w.Data(), 0x01, 0xFF, 0x00, 0x01, 0x02, 'B', 'o');

    // A leading 0 means slot and flag are absent.
    LobbyPlayer& copy = Make<LobbyPlayer>();
    // Byte by byte: 0 for no lobby part, mask 1 for the name, length 3, then the letters.
    const Bytes bare{0x00, 0x01, 0x03, 'A', 'd', 'a'};
    eng::NetReader r(bare);
    ASSERT_TRUE(copy.OnDeserialize(r, false));
    EXPECT_TRUE(r.AtEnd());
    EXPECT_EQ(copy.PlayerName(), "Ada");
}

// Such a class does not even write a zero mask, unlike one with variables. Its reader must leave
// the 0x07 alone, since that byte belongs to whatever comes next and taking it would shift every
// later read.
TEST_F(RecordsTest, ClassesWithoutVariablesHaveEmptyRecords) {
    EnemyController& enemy = Make<EnemyController>();
    eng::NetWriter w;
    EXPECT_FALSE(enemy.OnSerialize(w, true));
    EXPECT_FALSE(enemy.OnSerialize(w, false));
    EXPECT_TRUE(w.Data().empty());
    const Bytes next{0x07};
    eng::NetReader r(next);
    EXPECT_TRUE(enemy.OnDeserialize(r, false));
    EXPECT_EQ(r.Remaining(), 1u) << "reading consumes nothing";
}

TEST_F(RecordsTest, DeltaRecordsWithUnknownBitsOrShortValuesAreRefused) {
    // In turn: a bit that neither of the two variables owns, a mask whose value is missing, and a
    // mask for two values followed by only one.
    const Bytes cases[] = {{0x10, 0x00}, {0x01}, {0x03, F_1}};
    for (const Bytes& bytes : cases) {
        SCOPED_TRACE(Hex(bytes));
        NetRecords::VehicleControllerRecord record{7.0f, 8.0f};
        std::uint32_t mask = 0;
        eng::NetReader r(bytes);
        EXPECT_FALSE(NetRecords::Read(r, record, mask, false));
        // The third case gives this check its force: its movement, 1.0, can be read before the
        // rotation turns out to be missing, yet 7 must stay. Values may reach the record only once
        // all of them have been read.
        EXPECT_EQ(record.movement, 7.0f) << "a refused record changes nothing";
    }
}

TEST(CallBodies, EveryCallIsItsIdThenTheNetIdThenItsArguments) {
    struct Case {
        const char* call;
        std::uint32_t id;
        Bytes args;
        Bytes bytes;
    };
    // Builds the argument bytes with the same writers the game's records use, so each row checks
    // the argument encoding along with the header. It is generic because each lambda passed in has
    // its own type.
    auto args = [](auto write) {
        eng::NetWriter w;
        write(w);
        return w.Take();
    };
    // In each row the first five bytes are the call's id as a packed integer and the 0x05 after
    // them is the net id given to CallBody below; the rest is arguments. No length or count comes
    // before the arguments, so a receiver has to know their layout from the id.
    const Case cases[] = {
        {"CmdInitEnemySpeed", NetRecords::kCmdInitEnemySpeed, {}, {0xF7, 0xFB, 0xA5, 0xD6, 0x08, 0x05}},
        {"CmdColorChange", NetRecords::kCmdColorChange, {}, {0xFC, 0xEF, 0xD2, 0xBE, 0x09, 0x05}},
        {"CmdAvatarChanged", NetRecords::kCmdAvatarChanged, args([](auto& w) { NetRecords::WriteAvatarArgs(w, 3); }),
         {0xE4, 0xE7, 0xEB, 0xED, 0x04, 0x05, 0x03}},
        {"CmdNameChanged", NetRecords::kCmdNameChanged, args([](auto& w) { NetRecords::WriteTextArgs(w, "Bo"); }),
         {0xB2, 0xF9, 0xF9, 0xFC, 0x0A, 0x05, 0x02, 'B', 'o'}},
        {"CmdPlayerIdChanged", NetRecords::kCmdPlayerIdChanged, args([](auto& w) { NetRecords::WriteTextArgs(w, "P2"); }),
         {0xC1, 0xDB, 0xDD, 0x94, 0x05, 0x05, 0x02, 'P', '2'}},
        {"CmdVehicleChanged", NetRecords::kCmdVehicleChanged,
         args([](auto& w) { NetRecords::WriteVehicleArgs(w, "P2", "MiniCar"); }),
         {0xBF, 0xB4, 0x84, 0xD8, 0x08, 0x05, 0x02, 'P', '2', 0x07, 'M', 'i', 'n', 'i', 'C', 'a', 'r'}},
        {"RpcUpdateCountdown", NetRecords::kRpcUpdateCountdown, args([](auto& w) { NetRecords::WriteCountdownArgs(w, 4); }),
         {0xDB, 0xEE, 0xA8, 0x91, 0x01, 0x05, 0x04}},
        {"RpcUpdateCountdown -1", NetRecords::kRpcUpdateCountdown,
         args([](auto& w) { NetRecords::WriteCountdownArgs(w, -1); }),
         {0xDB, 0xEE, 0xA8, 0x91, 0x01, 0x05, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F}},
        {"RpcUpdateRemoveButton", NetRecords::kRpcUpdateRemoveButton, {}, {0xEC, 0xDE, 0xE4, 0xD7, 0x02, 0x05}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(Hex(eng::NetworkCalls::CallBody(c.id, 5, c.args)), Hex(c.bytes));
    }
    int seconds = 0;
    // Row 7 is the countdown of -1, so a row added above it moves this index. Only the arguments
    // are read here, without the id and net id.
    eng::NetReader r(cases[7].args);
    ASSERT_TRUE(NetRecords::ReadCountdownArgs(r, seconds));
    EXPECT_EQ(seconds, -1) << "read back into a signed integer";
}

// 48 is 0x30 and below 128, so the type fits in one byte; an empty payload adds nothing after it,
// not even a length.
TEST(CallBodies, TheKickMessageIsType48WithNoPayload) {
    EXPECT_BYTES(eng::NetworkSystem::Frame(NetRecords::kMsgKicked, {}), 0x30);
}

}  // namespace
