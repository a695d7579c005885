// LAN discovery on real sockets, broadcast to 127.255.255.255 on a port no other test uses.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "support/FreePort.h"
#include "engine/network/NetworkDiscovery.h"
#include "state/ConfigKeys.h"

namespace {


// Runs discovery components in a small engine over real UDP sockets and checks which packets a
// listener accepts, along with plain checks of the packet bytes and the address rules. The fixture
// installs process-wide default settings before a component is created, so host and listener share
// port, target and key. SendRaw plays the foreign sender by putting arbitrary bytes on the same
// port. Packets are picked up while the engine runs, so a test runs frames between sending and
// looking at what was heard.
void SendRaw(std::uint16_t port, const std::string& bytes) {
    const int s = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = inet_addr("127.255.255.255");
    const int on = 1;
    ::setsockopt(s, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    ::sendto(s, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    ::close(s);
}

// Keeps each broadcast as "address data". The prefix is stripped first, so the text is the same
// whether the socket reports a plain or an IPv6-mapped address.
class Listener final : public eng::NetworkDiscovery {
public:
    std::vector<std::string> heard;
    void OnReceivedBroadcast(const std::string& from, const std::string& data) override {
        heard.push_back(StripMappedPrefix(from) + " " + data);
    }
};

class DiscoveryTest : public ::testing::Test {
protected:
    DiscoveryTest() {
        settings.broadcastPort = FreeUdpPort();
        settings.broadcastAddress = "127.255.255.255";
        settings.broadcastKey = 0xC0FFEE;
        // Has to come before Live() creates a component, since the defaults are what gives the new
        // component this port and key.
        eng::NetworkDiscovery::SetDefaults(settings);
    }
    ~DiscoveryTest() override { eng::NetworkDiscovery::SetDefaults({}); }

    // Builds an object outside a scene and takes it live at once, so the caller can start the
    // component straight away.
    template <class T>
    T& Live(const char* name) {
        eng::GameObject& o = engine.CreateObject(name);
        T& c = o.AddComponent<T>();
        engine.GoLive(o);
        return c;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            engine.RunFrame();
            ::usleep(2000);  // lets the loopback deliver between frames
        }
    }

    eng::DiscoverySettings settings;
    eng::Engine engine;
};

TEST_F(DiscoveryTest, AListenerFindsTheHostsAddressAndIgnoresOtherKeysVersionsAndSizes) {
    auto& listener = Live<Listener>("listener");
    ASSERT_TRUE(listener.StartAsClient());

    // Each packet below breaks one thing. Resetting `other` before the version is changed restores
    // the right key, so the version alone is wrong.
    eng::DiscoverySettings other = settings;
    other.broadcastKey = 1234;
    SendRaw(settings.broadcastPort, eng::NetworkDiscovery::EncodePacket(other));
    other = settings;
    other.broadcastVersion = 2;
    SendRaw(settings.broadcastPort, eng::NetworkDiscovery::EncodePacket(other));
    // The packet states a data length of 5, so one byte less or one byte more contradicts it and
    // the packet is ignored.
    std::string cut = eng::NetworkDiscovery::EncodePacket(settings);
    SendRaw(settings.broadcastPort, cut.substr(0, cut.size() - 1));
    SendRaw(settings.broadcastPort, cut + "x");
    SendRaw(settings.broadcastPort, "HELLO");
    Frames(3);
    EXPECT_TRUE(listener.heard.empty());

    auto& host = Live<eng::NetworkDiscovery>("host");
    EXPECT_EQ(host.settings.broadcastData, "HELLO");
    ASSERT_TRUE(host.StartAsServer());
    Frames(5);
    // Five frames lie well within the one-second interval, so the first broadcast has been heard
    // and the second is not due.
    ASSERT_EQ(listener.heard.size(), 1u) << "one broadcast a second";
    EXPECT_EQ(listener.heard[0], "127.0.0.1 HELLO");
    host.StopBroadcast();
    listener.StopBroadcast();
    EXPECT_FALSE(listener.IsRunning());
}

TEST(Discovery, TheSenderAddressLosesItsIPv6Prefix) {
    EXPECT_EQ(eng::NetworkDiscovery::StripMappedPrefix("::ffff:192.168.1.20"), "192.168.1.20");
    EXPECT_EQ(eng::NetworkDiscovery::StripMappedPrefix("192.168.1.20"), "192.168.1.20");
}

TEST(Discovery, ThePacketIsKeyVersionSubVersionLengthAndData) {
    eng::DiscoverySettings s;
    s.broadcastKey = 0x01020304;
    const std::string packet = eng::NetworkDiscovery::EncodePacket(s);
    // Numbers go out low byte first: a four-byte key, then version 1, sub-version 1 and length 5
    // in two bytes each, then five letters, 15 bytes in total. The explicit 15 is needed because
    // the literal contains zero bytes, at which a plain C string would end.
    EXPECT_EQ(packet, std::string("\x04\x03\x02\x01\x01\x00\x01\x00\x05\x00HELLO", 15));
}

}  // namespace

namespace {

TEST(Discovery, TheConfiguredTargetIsAnIPv4AddressOrEmptyForEachSubnet) {
    for (const char* good : {"", "127.255.255.255", "192.168.1.255", "10.0.0.255"}) EXPECT_TRUE(ConfigKeys::IsBroadcastTarget(good)) << good;
    // These fail on the number of parts, a part above 255, letters, a trailing blank (nothing is
    // trimmed), IPv6 and host names (nothing is looked up).
    for (const char* bad : {"255.255.255", "1.2.3.4.5", "256.1.1.1", "a.b.c.d", "127.255.255.255 ", "::1", "localhost"})
        EXPECT_FALSE(ConfigKeys::IsBroadcastTarget(bad)) << bad;
}

}  // namespace
