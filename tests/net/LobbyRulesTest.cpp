// The lobby's rules that need no connection: colours, names, the pre-match countdown, addresses
// and the texts the lobby shows.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "net/HostAddress.h"
#include "net/LobbyColors.h"
#include "net/LobbyTexts.h"
#include "net/PlayerNames.h"
#include "net/PrematchCountdown.h"

namespace {

constexpr eng::Color kWhite = eng::Color::White();
const auto& kColors = LobbyColors::Colors;
enum { Magenta, Blue, Green, Yellow, Red, Black };

TEST(LobbyColorsTest, WhiteMembersTakeBlueThenGreenAndAChangeSkipsHeldColours) {
    LobbyColors book;
    EXPECT_EQ(book.ChangeColor(kWhite), kColors[Blue]);
    const eng::Color second = book.ChangeColor(kWhite);
    EXPECT_EQ(second, kColors[Green]);
    // Green pressing the button with blue held: on to yellow, and green is free again.
    EXPECT_EQ(book.ChangeColor(second), kColors[Yellow]);
    EXPECT_EQ(book.InUse(), (std::vector<int>{Blue, Yellow}));
    // Black wraps to magenta.
    LobbyColors wrap;
    eng::Color c = kWhite;
    for (int i = 0; i < 5; ++i) c = wrap.ChangeColor(c);
    EXPECT_EQ(c, kColors[Black]);
    EXPECT_EQ(wrap.ChangeColor(c), kColors[Magenta]);
}

TEST(LobbyColorsTest, FiveHeldColoursLeaveTheSixthAsTheOnlyChoice) {
    LobbyColors book;
    std::vector<eng::Color> members;
    for (int i = 0; i < 5; ++i) members.push_back(book.ChangeColor(kWhite));  // blue .. magenta
    const std::set<int> held(book.InUse().begin(), book.InUse().end());
    ASSERT_EQ(held.size(), 5u);
    ASSERT_FALSE(held.count(Black) == 0 && held.count(Magenta) == 0);
    // Every member that changes lands on the one colour nobody holds, then hands it on.
    for (int round = 0; round < 2; ++round)
        for (eng::Color& member : members) {
            std::set<int> free{Magenta, Blue, Green, Yellow, Red, Black};
            for (int idx : book.InUse()) free.erase(idx);
            ASSERT_EQ(free.size(), 1u);
            member = book.ChangeColor(member);
            EXPECT_EQ(LobbyColors::IndexOf(member), *free.begin());
        }
}

// As many members as colours (or more): no free colour. The change must end; an owner keeps its
// colour and a white newcomer shares the next one.
TEST(LobbyColorsTest, AChangeWithEveryColourHeldEnds) {
    LobbyColors book;
    std::vector<eng::Color> members;
    for (int i = 0; i < 6; ++i) members.push_back(book.ChangeColor(kWhite));
    EXPECT_EQ(std::set<int>(book.InUse().begin(), book.InUse().end()).size(), 6u);
    for (const eng::Color& member : members) EXPECT_EQ(book.ChangeColor(member), member);
    EXPECT_EQ(book.ChangeColor(kWhite), kColors[Blue]);
    EXPECT_EQ(book.InUse().size(), 7u);
    // A leaver frees its colour for the next change.
    book.Release(members[2]);
    book.Release(kColors[Blue]);
    EXPECT_EQ(book.ChangeColor(members[0]), members[2]);
}

TEST(PlayerNamesTest, UniqueNamesCountUpFromTheProfileName) {
    const std::set<std::string> taken{"Ada", "Ada1", "Player"};
    const auto isTaken = [&](const std::string& n) { return taken.count(n) > 0; };
    EXPECT_EQ(PlayerNames::UniqueName("Ada", isTaken), "Ada2");
    EXPECT_EQ(PlayerNames::UniqueName("Bo", isTaken), "Bo");
    EXPECT_EQ(PlayerNames::UniqueName("", isTaken), "Player1");
    EXPECT_EQ(PlayerNames::UniqueName("Z", [](const std::string&) { return true; }), "Z1000");
}

TEST(PlayerNamesTest, APeersNameIsBoundedToTypedText) {
    struct Case {
        std::string raw, bounded;
    };
    const std::vector<Case> cases{
        {"Ada", "Ada"},
        {"  Ada  Lovelace \t", "Ada  Lovelace"},
        {"<color=#ff0000>Bo</color>", "<color=#ff0000>B"},  // cut to 16, never parsed
        {std::string(10000, 'x'), std::string(16, 'x')},
        {"Zo\x01\x1b[31me\x7f", "Zo[31me"},
        {"Jos\xC3\xA9", "Jos\xC3\xA9"},
        {"bad\xC3(\xFF\xC0\xAFok", "bad(ok"},  // truncated, invalid and overlong bytes dropped
        {"\xED\xA0\x80x", "x"},                // a surrogate is not text
        {std::string("a\0b", 3), "ab"},
        {"    ", ""},
        {"\xE2\x80\xA8line", "line"},
        {"\xF0\x9F\x9A\x97\xF0\x9F\x9A\x97", "\xF0\x9F\x9A\x97\xF0\x9F\x9A\x97"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw.substr(0, 40));
        EXPECT_EQ(PlayerNames::BoundName(c.raw), c.bounded);
    }
    // Sixteen characters, not bytes.
    std::string wide;
    for (int i = 0; i < 20; ++i) wide += "\xC3\xA9";
    EXPECT_EQ(PlayerNames::BoundName(wide).size(), 32u);
}

// 60 frames a second: 4 at once, then 3, 2, 1 a second apart, 0 as the time runs out, and the
// final 0 with the scene change; 5 never.
TEST(PrematchCountdownTest, SendsFourToZeroOncePerSecondThenTheFinalZero) {
    PrematchCountdown countdown(5.0f);
    std::vector<std::pair<int, int>> sent;  // frame, number
    int frame = 0;
    while (!countdown.IsFinished() && frame < 1000) {
        ++frame;
        for (int n : countdown.Advance(1.0f / 60.0f)) sent.emplace_back(frame, n);
    }
    ASSERT_TRUE(countdown.IsFinished());
    std::vector<int> numbers;
    for (auto [f, n] : sent) numbers.push_back(n);
    // Summed floats end a hair above or below zero: -1 comes only when the last frame overshoots.
    if (numbers.size() == 7) {
        EXPECT_EQ(numbers, (std::vector<int>{4, 3, 2, 1, 0, -1, 0}));
    } else {
        EXPECT_EQ(numbers, (std::vector<int>{4, 3, 2, 1, 0, 0}));
    }
    EXPECT_EQ(sent.front().first, 1);
    EXPECT_NEAR(sent[1].first - sent[0].first, 60, 1);
    EXPECT_NEAR(sent.back().first, 300, 1);

    PrematchCountdown overshoot(1.0f);
    EXPECT_EQ(overshoot.Advance(0.6f), (std::vector<int>{0}));
    EXPECT_EQ(overshoot.Advance(0.6f), (std::vector<int>{-1, 0}));
    EXPECT_TRUE(overshoot.IsFinished());
    EXPECT_TRUE(overshoot.Advance(0.6f).empty());
}

TEST(HostAddressTest, BroadcastSenderHostChoiceAndStoredAddress) {
    EXPECT_EQ(HostAddress::StripMappedPrefix("::ffff:192.168.1.20"), "192.168.1.20");
    EXPECT_EQ(HostAddress::StripMappedPrefix("192.168.1.20"), "192.168.1.20");
    EXPECT_EQ(HostAddress::StripMappedPrefix("::ffff:::ffff:10.0.0.1"), "10.0.0.1");

    EXPECT_EQ(HostAddress::PickIPv4({"fe80::1", "::1"}), "127.0.0.1");
    EXPECT_EQ(HostAddress::PickIPv4({}), "127.0.0.1");
    EXPECT_EQ(HostAddress::PickIPv4({"192.168.1.5", "fe80::1", "10.0.0.7", "::1"}), "10.0.0.7");
    for (const char* bad : {"1.2.3", "1.2.3.4.5", "256.1.1.1", "a.b.c.d", "1..2.3", "1.2.3.4 "})
        EXPECT_FALSE(HostAddress::IsIPv4(bad)) << bad;

    EXPECT_FALSE(HostAddress::IsWorthStoring("localhost"));
    EXPECT_FALSE(HostAddress::IsWorthStoring("127.0.0.1"));
    EXPECT_TRUE(HostAddress::IsWorthStoring("192.168.1.20"));
}

TEST(LobbyTextsTest, ErrorCountdownAndStatusLight) {
    EXPECT_EQ(LobbyTexts::ClientErrorText(6), "Client error : timeout");
    EXPECT_EQ(LobbyTexts::ClientErrorText(11), "Client error : 11");
    EXPECT_EQ(LobbyTexts::CountdownText(4), "Match Starting in 4");
    const eng::Color green{0, 1, 0, 1}, red{1, 0, 0, 1};
    EXPECT_EQ(LobbyTexts::StatusLightColor("Host"), green);
    EXPECT_EQ(LobbyTexts::StatusLightColor("Client"), green);
    EXPECT_EQ(LobbyTexts::StatusLightColor("Offline"), red);
    for (const char* other : {"Localhost", "Connecting..."}) {
        const eng::Color c = LobbyTexts::StatusLightColor(other);
        EXPECT_TRUE(c != green && c != red) << other;
    }
}

}  // namespace
