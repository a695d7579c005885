// The networking layer on the in-memory transport: a real host (or client) on one side, a
// scripted peer speaking raw bytes on the other.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <thread>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/network/LoopbackTransport.h"
#include "engine/network/NetworkLobby.h"
#include "engine/network/NetworkPlacement.h"
#include "engine/network/NetworkSystem.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody2D.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr std::uint32_t kCmdBump = 0x1001;
constexpr std::uint32_t kRpcShout = 0x2001;
constexpr const char* kThing = "Test/Thing";
// Goes up in the registered CmdBump handler once the arguments have parsed. The host's direct path
// in Thing::CmdBump doesn't touch it, so it counts commands that came over the wire.
int g_BumpsRun = 0;  // commands that reached their effect on the server

// A networked class: `value` (packed, bit 1) with a change hook, `label` (string, bit 2).
class Thing final : public eng::NetworkBehaviour {
public:
    // Change by `Value()` and not directly when the change must reach clients: a plain write sets
    // no change bit, as in the Race scene's builder, where 42 goes out with the spawn record
    // instead.
    int value = 0;
    std::string label;
    int hookRuns = 0;
    // Holds what `value` was when OnCreate ran. The -1 start tells "never created" apart from
    // "created with 0".
    int valueAtCreate = -1;
    std::vector<std::string> shouts;

    // The hook passed here calls Value again, so the pair relies on SetReplicated not running the
    // hook for that nested call. On the host, Value(5) must end with hookRuns at 1 and value at 5.
    void Value(int v) {
        SetReplicated(value, v, 1, [this](int x) { OnHookValue(x); });
    }
    // A delta record reaches the field through this hook alone: OnDeserialize hands over the new
    // number and the Value call stores it. Without that call a client would count the hook but
    // keep the old value.
    void OnHookValue(int v) {
        ++hookRuns;
        Value(v);
    }
    void Label(std::string v) { SetReplicated(label, v, 2); }
    // The lambda writes the arguments in the order the handler registered under kRpcShout reads
    // them. The two must change together, since that handler refuses short or surplus bytes.
    void RpcShout(const std::string& text) {
        ClientCall(kRpcShout, "RpcShout", [&](eng::NetWriter& w) { w.String(text); });
    }
    // Gives Command two ways to do the same thing: the first lambda encodes `by` for the server,
    // the second applies it directly. On a host the second runs at once, so its effect must stay
    // equal to that of the handler registered for kCmdBump.
    void CmdBump(int by) {
        Command(kCmdBump, "CmdBump", [by](eng::NetWriter& w) { w.PackedInt(by); }, [this, by] { Value(value + by); });
    }

    // An initial record holds both fields and no mask. A delta starts with the mask and then holds
    // the fields whose bits are set, value before label: value 5 alone gives mask 1 and then 5.
    // The return value says whether there is anything to send, so a delta with mask 0 returns
    // false even though the mask was written.
    bool OnSerialize(eng::NetWriter& w, bool initial) override {
        if (!initial) w.PackedUInt(ChangeMask());
        if (initial || (ChangeMask() & 1)) w.PackedInt(value);
        if (initial || (ChangeMask() & 2)) w.String(label);
        return initial || ChangeMask() != 0;
    }
    // Reads what OnSerialize wrote, in the same order. Returning false marks the record as
    // malformed.
    bool OnDeserialize(eng::NetReader& r, bool initial) override {
        // An initial record has no mask on the wire, so 3 (bits 1 and 2) makes both fields be
        // read.
        std::uint32_t mask = 3;
        if (!initial && !r.PackedUInt(mask)) return false;
        // Both fields are read into locals first, so a record cut short in the label leaves value
        // and label as they were and runs no hook.
        std::int32_t v = value;
        std::string l = label;
        if ((mask & 1) && !r.PackedInt(v)) return false;
        if ((mask & 2) && !r.String(l)) return false;
        // A delta goes through the hook, which stores the value itself; an initial record is
        // stored straight, so hookRuns stays 0 after a spawn. The hook runs before the label is
        // stored and therefore still sees the old label.
        if (!initial && (mask & 1)) OnHookValue(v);
        else value = v;
        label = l;
        return true;
    }

protected:
    // On a client this shows that the spawn's initial record is applied before the creation step:
    // a spawn carrying 17 must leave 17 here, not 0.
    void OnCreate() override { valueAtCreate = value; }
};

// A peer speaking raw bytes over the in-memory transport.
struct Peer {
    eng::LoopbackTransport transport;
    // Grows with each Pump until a test clears it. Tests that count messages clear it just before
    // the step they measure.
    std::vector<Bytes> messages;
    bool connected = false;
    bool disconnected = false;
    // Has a meaning once `disconnected` is true; until then it stays None.
    eng::NetError why = eng::NetError::None;

    // The result is dropped on purpose to keep the helper short. Success shows later, when Pump
    // sees the Connected event and sets `connected`.
    void Connect(std::uint16_t port = 7777) { (void)transport.Connect("127.0.0.1", port); }
    // From the peer's end the host is connection 1, whatever number the host has given this peer.
    // Frame puts the message type in front of the body.
    void Send(std::uint16_t type, const Bytes& body, eng::Channel channel = eng::Channel::Reliable) {
        transport.Send(1, channel, eng::NetworkSystem::Frame(type, body));
    }
    // Bypasses Frame, so a test can send what Frame would not build: an empty message, or a type
    // whose bytes never end.
    void SendRaw(const Bytes& message) { transport.Send(1, eng::Channel::Reliable, message); }
    // The short form of the hello: the class count, that many class names, then the scene. Tests
    // that need the layer version, game id and token build the longer form themselves.
    void Hello(const std::string& scene) {
        eng::NetWriter w;
        w.PackedUInt(static_cast<std::uint32_t>(eng::NetworkCalls::Classes().size()));
        for (const auto& c : eng::NetworkCalls::Classes()) w.String(c);
        w.String(scene);
        Send(static_cast<std::uint16_t>(eng::NetMsg::Hello), w.Data());
    }
    // Connection events turn into flags, and data is kept in order of arrival without its channel,
    // so reliable and unreliable messages end up in the same list.
    void Pump() {
        std::vector<eng::TransportEvent> events;
        transport.Poll(events);
        for (auto& e : events) {
            if (e.kind == eng::TransportEvent::Kind::Connected) connected = true;
            if (e.kind == eng::TransportEvent::Kind::Disconnected) {
                disconnected = true;
                why = e.error;
            }
            if (e.kind == eng::TransportEvent::Kind::Data) messages.push_back(std::move(e.data));
        }
    }
    // The received messages of one type.
    std::vector<Bytes> OfType(eng::NetMsg type) const {
        // Compares the first byte alone, which is enough while the packed type fits in one byte,
        // that is below 128. Empty messages are skipped before m[0] is read.
        std::vector<Bytes> out;
        for (const Bytes& m : messages)
            if (!m.empty() && m[0] == static_cast<std::uint8_t>(type)) out.push_back(m);
        return out;
    }
};

// The shared fixture: an engine with its network system on loopback transports, one template, one
// command, one client call and two scenes. Tests start the host, join Peers and step time with
// Frames; nothing moves between the two sides without a frame or a Pump.
class LayerTest : public ::testing::Test {
protected:
    LayerTest() : net(engine, [] { return std::make_unique<eng::LoopbackTransport>(); }) {
        eng::Prefabs::Register({kThing, [](eng::GameObject& root) {
                                    root.AddComponent<eng::NetworkIdentity>();
                                    root.AddComponent<Thing>();
                                }});
        // Bytes left over count as failure just like missing ones, and both are checked before any
        // effect. With {0x01, 0x01} the first byte gives by = 1, one byte remains, and the handler
        // returns false with the counter and the value untouched.
        eng::NetworkCalls::RegisterCommand<Thing>(kCmdBump, "CmdBump", [](Thing& t, eng::NetReader& r) {
            std::int32_t by = 0;
            if (!r.PackedInt(by) || !r.Done()) return false;
            ++g_BumpsRun;
            t.Value(t.value + by);
            return true;
        });
        eng::NetworkCalls::RegisterClientCall<Thing>(kRpcShout, "RpcShout", [](Thing& t, eng::NetReader& r) {
            std::string s;
            if (!r.String(s) || !r.Done()) return false;
            t.shouts.push_back(s);
            return true;
        });
        engine.RegisterScene("Lobby", 0, [](eng::Scene&) {});
        // The Race scene holds a networked object of its own, so a change to it gives the host
        // something to spawn by scene id instead of by template.
        engine.RegisterScene("Race", 1, [](eng::Scene& scene) {
            eng::GameObject& panel = scene.CreateObject("Panel");
            panel.AddComponent<eng::NetworkIdentity>();
            panel.AddComponent<Thing>().value = 42;
        });
        engine.LoadSceneNow("Lobby");
        // The sink captures this fixture and keeps Error lines only. It is set after the first
        // scene load, so `errors` starts with what the test itself causes.
        eng::Log::SetSink([this](eng::Log::Level level, std::string_view line) {
            if (level == eng::Log::Level::Error) errors.emplace_back(line);
        });
    }
    ~LayerTest() override {
        // The sink goes first: it is global and points into this object, so leaving it would give
        // later log lines a dead `this`. It also keeps whatever Stop logs out of `errors`.
        eng::Log::SetSink({});
        net.Stop();
    }

    // Runs n engine frames and pumps the peers on both sides of each one. The second pump collects
    // what the host sent during the frame, so a request and its answer fit into a single
    // Frames(1).
    void Frames(int n, std::vector<Peer*> peers = {}) {
        for (int i = 0; i < n; ++i) {
            for (Peer* p : peers) p->Pump();
            engine.RunFrame();
            for (Peer* p : peers) p->Pump();
        }
    }
    // A peer that has joined the host and sees its objects.
    void Join(Peer& peer) {
        peer.Connect();
        Frames(1, {&peer});
        peer.Hello(engine.ActiveScene().Name());
        Frames(1, {&peer});
    }
    // The label is set before Spawn, so it travels in the spawn's initial record and not in a
    // later delta. Position {1, 2, 0} gives the x 1, y 2 and rotation 0 seen in the expected spawn
    // bytes.
    Thing& SpawnThing(eng::ConnectionId owner, const std::string& label = {}) {
        eng::GameObject& o = eng::InstantiateNetworked(*eng::Prefabs::Find(kThing), {1, 2, 0});
        o.GetComponent<Thing>()->Label(label);
        net.Spawn(o, owner);
        return *o.GetComponent<Thing>();
    }

    // Declared before `net`, which is built on it, so the network system is also destroyed before
    // the engine.
    eng::Engine engine;
    eng::NetworkSystem net;
    std::vector<std::string> errors;
};

TEST_F(LayerTest, AJoinedClientGetsTheSpawnWithInitialRecordsThenDeltasAtMostEveryTenthOfASecond) {
    ASSERT_TRUE(net.StartHost());
    Peer peer;
    Join(peer);
    ASSERT_TRUE(peer.connected);
    Thing& thing = SpawnThing(1, "hi");
    Frames(1, {&peer});
    const auto spawns = peer.OfType(eng::NetMsg::Spawn);
    ASSERT_EQ(spawns.size(), 1u);
    // type, net id 1, template, owned, x 1, y 2, rotation 0, value 0, label "hi".
    const Bytes expected{0x01, 0x01, 0x00, 0x0A, 'T', 'e', 's', 't', '/', 'T', 'h', 'i', 'n', 'g', 0x01,
                         0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0x00,
                         0x00, 0x02, 'h', 'i'};
    EXPECT_EQ(spawns[0], expected);

    peer.messages.clear();
    for (int i = 0; i < 60; ++i) {  // one second, a change every frame
        thing.Value(i + 1);
        Frames(1, {&peer});
    }
    const auto updates = peer.OfType(eng::NetMsg::Update);
    // One second at one update per 0.1 s gives 10; the bounds leave one either way for where the
    // interval starts.
    EXPECT_GE(updates.size(), 9u);
    EXPECT_LE(updates.size(), 11u) << "changes are sent at most every 0.1 s";
    ASSERT_FALSE(updates.empty());
    // Byte 0 is the type, byte 1 the net id and byte 2 the mask. The fixed index works because the
    // type and net id 1 take one byte each.
    EXPECT_EQ(updates.back()[2], 0x01) << "the delta carries the value's bit only";
}

TEST_F(LayerTest, OnTheHostAHookRunsOnceAndItsSetterCallDoesNotRunItAgain) {
    ASSERT_TRUE(net.StartHost());
    Thing& thing = SpawnThing(eng::kNoConnection);
    thing.Value(5);
    EXPECT_EQ(thing.hookRuns, 1);
    EXPECT_EQ(thing.value, 5);
    // No frame has run since the change, so the bit is still waiting to be sent.
    EXPECT_EQ(thing.ChangeMask(), 1u);
}

TEST_F(LayerTest, TheServerRunsACommandOnlyFromTheOwnersConnection) {
    ASSERT_TRUE(net.StartHost());
    Peer owner, stranger;
    Join(owner);
    Join(stranger);
    Thing& thing = SpawnThing(1);
    Frames(1, {&owner, &stranger});
    const std::uint32_t netId = thing.NetId();
    // The same argument bytes serve both senders, so the connection is the one thing that differs.
    // If the stranger's command ran too, value would be 6.
    eng::NetWriter args;
    args.PackedInt(3);
    owner.Send(static_cast<std::uint16_t>(eng::NetMsg::Command), eng::NetworkCalls::CallBody(kCmdBump, netId, args.Data()));
    Frames(1, {&owner, &stranger});
    EXPECT_EQ(thing.value, 3);
    stranger.Send(static_cast<std::uint16_t>(eng::NetMsg::Command), eng::NetworkCalls::CallBody(kCmdBump, netId, args.Data()));
    Frames(1, {&owner, &stranger});
    EXPECT_EQ(thing.value, 3);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("CmdBump from connection 2 dropped"), std::string::npos) << errors[0];
    EXPECT_FALSE(stranger.disconnected) << "a misplaced command is dropped, not its sender";

    // On the host itself the command runs at once and sends nothing.
    Thing& mine = SpawnThing(eng::kLocalConnection);
    Frames(1, {&owner, &stranger});
    owner.messages.clear();
    mine.CmdBump(2);
    // Checked without running a frame in between, which proves the command took effect inside the
    // CmdBump call.
    EXPECT_EQ(mine.value, 2);
    EXPECT_TRUE(owner.OfType(eng::NetMsg::Command).empty());
}

TEST_F(LayerTest, BadInputDropsTheSenderWithOneLineAndTheHostServesTheOthers) {
    ASSERT_TRUE(net.StartHost());
    Peer good;
    Join(good);
    Thing& thing = SpawnThing(1);
    Frames(1, {&good});
    // Builds a well-formed Command frame around the given call id, net id and arguments, so a case
    // spoils just the part it names.
    auto command = [](std::uint32_t call, std::uint32_t id, Bytes args) {
        return eng::NetworkSystem::Frame(static_cast<std::uint16_t>(eng::NetMsg::Command),
                                          eng::NetworkCalls::CallBody(call, id, args));
    };
    // One byte over the limit, the smallest size that must be refused.
    const Bytes huge(eng::Transport::kMaxMessageBytes + 1, 0x07);
    struct Case {
        const char* what;
        // The message, given the net id of an object the bad peer owns.
        std::function<Bytes(std::uint32_t)> message;
    };
    // Most cases are valid up to one point. 0x999 is no registered call, while net id 999 comes
    // with a good argument of 1. In {0x80} the high bit promises another byte that never comes.
    // The client call carries a real id and a readable string, so its direction is what is wrong.
    // The hello is a second one because Join has already sent the first.
    const Case cases[] = {
        {"an empty message", [](std::uint32_t) { return Bytes{}; }},
        {"a type that does not end", [](std::uint32_t) { return Bytes{0x80, 0x80, 0x80, 0x80, 0x80, 0x80}; }},
        {"an unknown type", [](std::uint32_t) { return Bytes{0x2F}; }},
        {"an unknown call id", [&](std::uint32_t id) { return command(0x999, id, {}); }},
        {"an unknown net id", [&](std::uint32_t) { return command(kCmdBump, 999, {0x01}); }},
        {"a truncated argument", [&](std::uint32_t id) { return command(kCmdBump, id, {0x80}); }},
        {"bytes after the arguments", [&](std::uint32_t id) { return command(kCmdBump, id, {0x01, 0x01}); }},
        {"a client call sent to the server",
         [](std::uint32_t id) { return eng::NetworkSystem::Frame(5, eng::NetworkCalls::CallBody(kRpcShout, id, Bytes{0x00})); }},
        {"an oversized message", [&](std::uint32_t) { return huge; }},
        {"a second hello", [](std::uint32_t) { return Bytes{0x08, 0x00, 0x00}; }},
    };
    // Each case uses a fresh peer, since the bad message costs it its connection. `good` stays
    // joined through the whole loop and shows that the damage doesn't spread.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Peer bad;
        Join(bad);
        ASSERT_TRUE(bad.connected);
        // The newest connection is at the back of the list, so this gives the object to `bad`.
        // Owning it rules out a refusal for lack of ownership.
        Thing& own = SpawnThing(net.Connections().back());
        Frames(1, {&bad, &good});
        // Cleared after joining and spawning, so the single error expected below belongs to the
        // bad message.
        errors.clear();
        g_BumpsRun = 0;
        bad.SendRaw(c.message(own.NetId()));  // own goes with its owner's connection
        Frames(1, {&bad, &good});
        EXPECT_TRUE(bad.disconnected);
        EXPECT_EQ(bad.why, eng::NetError::BadMessage);
        EXPECT_EQ(errors.size(), 1u);
        EXPECT_EQ(g_BumpsRun, 0) << "no bad command ran";

        good.messages.clear();
        thing.Value(thing.value + 1);
        // Seven frames at 60 a second are about 0.117 s, enough to pass the 0.1 s send interval.
        // One change was made, so exactly one update is due.
        Frames(7, {&bad, &good});
        EXPECT_FALSE(good.disconnected);
        EXPECT_EQ(good.OfType(eng::NetMsg::Update).size(), 1u) << "the well-behaved client is still served";
    }
}

TEST_F(LayerTest, AClientCallReachesEveryClientAndTheHostsOwnClient) {
    ASSERT_TRUE(net.StartHost());
    Peer a, b;
    Join(a);
    Join(b);
    Thing& thing = SpawnThing(eng::kNoConnection);
    Frames(1, {&a, &b});
    thing.RpcShout("go");
    Frames(1, {&a, &b});
    // The host has no connection of its own to read from, yet its copy must get the call exactly
    // once: a list with two entries would mean it ran both directly and by message.
    EXPECT_EQ(thing.shouts, std::vector<std::string>{"go"});
    const Bytes expected = eng::NetworkSystem::Frame(5, eng::NetworkCalls::CallBody(kRpcShout, thing.NetId(), Bytes{0x02, 'g', 'o'}));
    for (Peer* p : {&a, &b}) {
        ASSERT_EQ(p->OfType(eng::NetMsg::ClientCall).size(), 1u);
        EXPECT_EQ(p->OfType(eng::NetMsg::ClientCall)[0], expected);
    }
}

TEST_F(LayerTest, MisplacedCallsAreOnlyLogged) {
    // This object has no NetworkIdentity and no session is running, so both calls are out of place
    // and must leave one log line each without any effect.
    eng::GameObject& o = engine.CreateObject("loose");
    Thing& thing = o.AddComponent<Thing>();
    thing.CmdBump(1);
    eng::NetworkSession::SetRole(eng::NetworkRole::Client);
    thing.RpcShout("");
    // The role is set through a static call and not through this fixture's `net`, so it is put
    // back here to keep it from reaching later tests.
    eng::NetworkSession::SetRole(eng::NetworkRole::None);
    EXPECT_EQ(thing.value, 0);
    EXPECT_EQ(errors, (std::vector<std::string>{"Command function CmdBump called on server.",
                                                "RPC Function RpcShout called on client."}));
}

TEST_F(LayerTest, ASceneChangeIsFollowedAndTheNewScenesObjectsArriveOnceTheClientIsReady) {
    ASSERT_TRUE(net.StartHost());
    Peer peer;
    Join(peer);
    net.ServerChangeScene("Race");
    Frames(1, {&peer});
    EXPECT_EQ(engine.ActiveScene().Name(), "Race");
    ASSERT_EQ(peer.OfType(eng::NetMsg::SceneChange).size(), 1u);
    // Type 6, then the scene name as a length byte of 4 and its letters.
    EXPECT_EQ(peer.OfType(eng::NetMsg::SceneChange)[0], (Bytes{0x06, 0x04, 'R', 'a', 'c', 'e'}));
    EXPECT_TRUE(peer.OfType(eng::NetMsg::Spawn).empty()) << "nothing until the client has loaded it";
    // Ready has no body; its arrival is what lets the host send the new scene's objects.
    peer.Send(static_cast<std::uint16_t>(eng::NetMsg::Ready), {});
    Frames(1, {&peer});
    const auto spawns = peer.OfType(eng::NetMsg::Spawn);
    ASSERT_EQ(spawns.size(), 1u);
    // This byte is 0 in a template spawn, where the path follows. A value other than 0 names an
    // object the client already has from loading the scene.
    EXPECT_EQ(spawns[0][2], 0x01) << "the scene's own object, by its scene id";
}

TEST_F(LayerTest, TheHostAnswersPingsWithItsClockAndTellsANewClientItDoes) {
    ASSERT_TRUE(net.StartHost());
    Peer peer;
    peer.Connect();
    Frames(1, {&peer});
    // The long hello: after the scene come the layer version and two strings, the game id and the
    // token. Their order must match the hello built in the rejoin test.
    eng::NetWriter hello;
    hello.PackedUInt(static_cast<std::uint32_t>(eng::NetworkCalls::Classes().size()));
    for (const auto& c : eng::NetworkCalls::Classes()) hello.String(c);
    hello.String(engine.ActiveScene().Name());
    hello.PackedUInt(eng::kLayerVersion);
    hello.String("");
    hello.String("");
    peer.Send(static_cast<std::uint16_t>(eng::NetMsg::Hello), hello.Data());
    Frames(1, {&peer});
    // Reads the type and four doubles: the echoed ping time, the arrival, the departure and the
    // scene's start. AtEnd makes a longer message fail as well.
    const auto read = [](const Bytes& m, double out[4]) {
        eng::NetReader r(m);
        std::uint32_t type = 0;
        return r.PackedUInt(type) && r.Double(out[0]) && r.Double(out[1]) && r.Double(out[2]) && r.Double(out[3]) && r.AtEnd();
    };
    auto pongs = peer.OfType(eng::NetMsg::ClockPong);
    ASSERT_EQ(pongs.size(), 1u) << "an unasked first one";
    double v[4] = {};
    ASSERT_TRUE(read(pongs[0], v));
    // No ping was sent, so there is no time to echo; -1 marks that.
    EXPECT_EQ(v[0], -1.0);

    peer.messages.clear();
    eng::NetWriter ping;
    ping.Double(1234.5);
    peer.Send(static_cast<std::uint16_t>(eng::NetMsg::ClockPing), ping.Data(), eng::Channel::Unreliable);
    Frames(1, {&peer});
    pongs = peer.OfType(eng::NetMsg::ClockPong);
    ASSERT_EQ(pongs.size(), 1u);
    ASSERT_TRUE(read(pongs[0], v));
    EXPECT_EQ(v[0], 1234.5) << "the client's own time comes back";
    EXPECT_LE(v[1], v[2]) << "arrived, then left";
    EXPECT_LE(v[3], v[1]) << "the scene had loaded before";
    EXPECT_TRUE(errors.empty());
}

// A rejoining client's hello may come first on the unreliable channel (its reliable one lost on
// the way), and it repeats the hello until its Session comes: each copy brings a Session copy,
// and only another client's hello counts as a second hello.
TEST_F(LayerTest, ARejoiningHelloMayComeUnreliablyAndEveryCopyOfItGetsTheSessionAgain) {
    ASSERT_TRUE(net.StartHost());
    const auto hello = [&](const std::string& gameId, const std::string& token) {
        eng::NetWriter w;
        w.PackedUInt(static_cast<std::uint32_t>(eng::NetworkCalls::Classes().size()));
        for (const auto& c : eng::NetworkCalls::Classes()) w.String(c);
        w.String(engine.ActiveScene().Name());
        w.PackedUInt(eng::kLayerVersion);
        w.String(gameId);
        w.String(token);
        return w.Take();
    };
    struct Session {
        std::string gameId, token;
        std::uint32_t hostVersion = 0;
    };
    // Keeps the messages that parse to their very end, so the counts asserted below also check the
    // layout. The grace time is read to get past it and then dropped.
    const auto sessions = [](const Peer& peer) {
        std::vector<Session> out;
        for (const Bytes& m : peer.OfType(eng::NetMsg::Session)) {
            eng::NetReader r(m);
            std::uint32_t type = 0;
            float grace = 0.0f;
            Session s;
            if (r.PackedUInt(type) && r.String(s.gameId) && r.String(s.token) && r.Float(grace) &&
                r.PackedUInt(s.hostVersion) && r.AtEnd())
                out.push_back(s);
        }
        return out;
    };
    Peer first;
    first.Connect();
    Frames(1, {&first});
    first.Send(static_cast<std::uint16_t>(eng::NetMsg::Hello), hello("", ""));
    Frames(1, {&first});
    const auto given = sessions(first);
    ASSERT_EQ(given.size(), 1u) << "one Session for a first join, the host's version at its end";
    EXPECT_EQ(given[0].hostVersion, eng::kLayerVersion);
    // Gives the first connection something to own, so the rejoin can show ownership moving.
    SpawnThing(net.Connections().back());
    Frames(1, {&first});

    Peer back;  // the same player on a new connection, its reliable hello lost
    back.Connect();
    Frames(1, {&back});
    back.Send(static_cast<std::uint16_t>(eng::NetMsg::Hello), hello(given[0].gameId, given[0].token), eng::Channel::Unreliable);
    Frames(1, {&back});
    // The hello came unreliably, so the answer goes out on both channels and either copy may get
    // through.
    EXPECT_EQ(sessions(back).size(), 2u) << "taken back: a Session on each channel";
    EXPECT_EQ(net.OwnedBy(net.Connections().back()).size(), 1u) << "its object is the new connection's";
    // Two further copies, one on each channel, bring one Session each: 2 + 1 + 1 makes the 4
    // asserted below.
    for (const eng::Channel channel : {eng::Channel::Reliable, eng::Channel::Unreliable}) {
        back.Send(static_cast<std::uint16_t>(eng::NetMsg::Hello), hello(given[0].gameId, given[0].token), channel);
        Frames(1, {&back});
    }
    EXPECT_FALSE(back.disconnected);
    EXPECT_EQ(sessions(back).size(), 4u) << "one more for each copy";
    EXPECT_TRUE(errors.empty());

    // Same game id but a different token, so it doesn't match the hello this connection was
    // accepted with and is treated like any second hello.
    back.Send(static_cast<std::uint16_t>(eng::NetMsg::Hello), hello(given[0].gameId, "another"));
    Frames(1, {&back});
    EXPECT_TRUE(back.disconnected) << "a hello that is no copy is a second hello";
    EXPECT_EQ(back.why, eng::NetError::BadMessage);
}

// --- The client side, against a scripted host -----------------------------------------------

class ClientTest : public LayerTest, public eng::NetworkCallbacks {
protected:
    ClientTest() {
        net.SetCallbacks(this);
        (void)host.Listen(7777, 4);
    }
    // Keeps the latest code; 0 means no error has been reported yet.
    void OnClientError(eng::ConnectionId, int code) override { errorCode = code; }
    void OnClientDisconnect(eng::ConnectionId) override { ++disconnects; }
    void OnClientSceneChanged(eng::ConnectionId) override { ++scenesChanged; }

    // The client under test is the first to connect to `host`, so it is connection 1 there.
    void HostSends(std::uint16_t type, const Bytes& body) { host.Send(1, eng::Channel::Reliable, eng::NetworkSystem::Frame(type, body)); }
    // Follows the spawn layout: net id, 0 for "not a scene object", template path, owned flag, x,
    // y, rotation, then Thing's initial record. The last two writes must match
    // Thing::OnDeserialize, value before label.
    Bytes SpawnThingBody(std::uint32_t netId, const std::string& path, int value) {
        eng::NetWriter w;
        w.PackedUInt(netId);
        w.PackedUInt(0);
        w.String(path);
        w.Bool(true);
        w.Float(3.0f);
        w.Float(0.0f);
        w.Float(0.0f);
        w.PackedInt(value);
        w.String("far");
        return w.Take();
    }
    // Two frames carry the connection from started to active. The method returns void because
    // gtest's ASSERT macros return from the function they stand in.
    void Connect() {
        ASSERT_TRUE(net.StartClient("127.0.0.1", 7777));
        Frames(2);
        ASSERT_TRUE(net.IsClientActive());
    }

    eng::LoopbackTransport host;
    int errorCode = 0;
    int disconnects = 0;
    int scenesChanged = 0;
};

TEST_F(ClientTest, ASpawnedObjectHasTheHostsValuesFromItsCreationStepAndDeltasRunItsHooks) {
    Connect();
    HostSends(1, SpawnThingBody(9, kThing, 17));
    Frames(1);
    eng::NetworkIdentity* identity = net.FindIdentity(9);
    ASSERT_NE(identity, nullptr);
    Thing& thing = *identity->gameObject().GetComponent<Thing>();
    EXPECT_EQ(thing.valueAtCreate, 17);
    EXPECT_EQ(thing.label, "far");
    EXPECT_EQ(thing.hookRuns, 0) << "an initial record runs no hook";
    // Comes from the owned flag, which SpawnThingBody sets to true.
    EXPECT_TRUE(thing.IsLocalPlayer());
    EXPECT_FLOAT_EQ(identity->gameObject().Position().x, 3.0f);

    // An Update for net id 9: mask 1 says that value alone follows, and it is 5. The value must
    // arrive and the hook run once, even though the hook calls the setter.
    HostSends(3, {0x09, 0x01, 0x05});
    Frames(1);
    EXPECT_EQ(thing.value, 5);
    EXPECT_EQ(thing.hookRuns, 1);

    // Type 2 takes the object away by its net id. `thing` refers into that object and must not be
    // used after the next frame.
    HostSends(2, {0x09});
    Frames(1);
    EXPECT_EQ(net.FindIdentity(9), nullptr);
}

TEST_F(ClientTest, AKickMessageReachesItsHandlerWithNothingToRead) {
    Connect();
    int kicks = 0;
    net.RegisterClientHandler(48, [&](eng::ConnectionId, eng::NetReader& r) {
        ++kicks;
        // The reader arrives already past the type, so an empty body is at its end at once.
        // Returning true accepts the message and the connection stays up.
        return r.AtEnd();
    });
    HostSends(48, {});
    Frames(1);
    EXPECT_EQ(kicks, 1);
    EXPECT_TRUE(net.IsClientActive());
}

TEST_F(ClientTest, AMalformedMessageFromTheHostEndsTheConnectionWithAnError) {
    Connect();
    // The bytes are well formed, but no such template is registered. The client can't build the
    // object and ends the connection instead of going on without it.
    HostSends(1, SpawnThingBody(9, "Test/NoSuchTemplate", 1));
    Frames(1);
    EXPECT_FALSE(net.IsClientActive());
    EXPECT_EQ(errorCode, static_cast<int>(eng::NetError::BadMessage));
    EXPECT_EQ(errors.size(), 1u);
}

TEST_F(ClientTest, AClientFollowsTheHostsSceneChangeAndSaysWhenItIsReady) {
    Connect();
    std::vector<eng::TransportEvent> events;
    // Takes what the client sent while joining off the queue, so the last event polled later is
    // its answer to the scene change.
    host.Poll(events);
    HostSends(6, {0x04, 'R', 'a', 'c', 'e'});
    Frames(2);
    EXPECT_EQ(engine.ActiveScene().Name(), "Race");
    EXPECT_EQ(scenesChanged, 1);
    events.clear();
    host.Poll(events);
    ASSERT_FALSE(events.empty());
    // The Ready message is its type byte and nothing more.
    EXPECT_EQ(events.back().data, (Bytes{0x07}));
}

TEST_F(ClientTest, AJoinOfANameThatDoesNotResolveOrOfASilentPortEndsInAnErrorCode) {
    // StartClient returns true even for a name that can't be found; the failure comes during the
    // following frames through OnClientError.
    ASSERT_TRUE(net.StartClient("nowhere.invalid", 7777));
    Frames(2);
    EXPECT_EQ(errorCode, static_cast<int>(eng::NetError::DnsFailure));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "cannot find the host 'nowhere.invalid'");
    EXPECT_FALSE(net.IsConnecting());

    // Nothing listens on 7999. The first attempt has ended by now, so a second one can start on
    // the same system, and its code replaces the first in errorCode.
    ASSERT_TRUE(net.StartClient("127.0.0.1", 7999));
    Frames(2);
    EXPECT_EQ(errorCode, static_cast<int>(eng::NetError::Timeout)) << "the lobby shows this as a time-out";
}

TEST_F(ClientTest, AHostThatGoesSilentOnceConnectedIsALostConnectionNotAnError) {
    Connect();
    // The same Timeout reason that gives an error code while connecting must, once connected,
    // arrive as one OnClientDisconnect and leave errorCode at 0.
    host.Disconnect(1, eng::NetError::Timeout);
    Frames(1);
    EXPECT_EQ(disconnects, 1);
    EXPECT_EQ(errorCode, 0);
    EXPECT_FALSE(net.IsClientActive());
}

// The host's clock, read as NTP does: the client pings once the host has shown it answers, and
// keeps the offset of the quickest round trip.
TEST_F(ClientTest, AClientReadsTheHostsClockFromTheQuickestPing) {
    Connect();
    std::vector<eng::TransportEvent> events;
    host.Poll(events);
    // The arguments are in wire order. `sent` must repeat a time the client put in a ping, as the
    // round trip is measured from it; the other three are on the host's clock.
    const auto pong = [&](double sent, double arrived, double left, double sceneStart) {
        eng::NetWriter w;
        w.Double(sent);
        w.Double(arrived);
        w.Double(left);
        w.Double(sceneStart);
        host.Send(1, eng::Channel::Unreliable, eng::NetworkSystem::Frame(static_cast<std::uint16_t>(eng::NetMsg::ClockPong), w.Data()));
    };
    // Returns the time in the next ping, or -1 when none comes within 30 frames. With 10 ms of
    // real sleep per frame that is at least 0.3 s, room for about three pings. Other messages are
    // skipped.
    const auto nextPing = [&]() -> double {
        // Pings go by the wall clock, ten a second at first.
        for (int frame = 0; frame < 30; ++frame) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            Frames(1);
            events.clear();
            host.Poll(events);
            for (const eng::TransportEvent& e : events) {
                eng::NetReader r(e.data);
                std::uint32_t type = 0;
                double sent = 0.0;
                if (r.PackedUInt(type) && type == static_cast<std::uint32_t>(eng::NetMsg::ClockPing) && r.Double(sent) && r.AtEnd())
                    return sent;
            }
        }
        return -1.0;
    };
    // NaN stands for "no reading yet", so it can't be mistaken for a time.
    EXPECT_TRUE(std::isnan(net.HostClockSec()));
    Frames(12);
    events.clear();
    host.Poll(events);
    EXPECT_TRUE(events.empty()) << "no ping before the host has shown it answers";

    // Starts the pings without being a measurement: -1 answers no ping, just like the one a host
    // sends after the hello.
    pong(-1.0, 0.0, 0.0, 0.0);  // unasked
    const double first = nextPing();
    ASSERT_GT(first, 0.0);
    // The host's clock runs 5 s ahead; it held the ping for 2 ms; its scene loaded 10 s before.
    pong(first, first + 5.0, first + 5.002, first - 5.0);
    // The frame reads the pong soon after it was sent, so the round trip is short and the offset
    // lands close to 5. The scene began at first - 5 and the host's clock now reads about first +
    // 5, which makes 10 s of scene time.
    Frames(1);
    EXPECT_NEAR(net.HostClockSec() - net.FrameWallSec(), 5.0, 0.01);
    EXPECT_NEAR(net.HostSceneSeconds(), 10.0, 0.05);

    // A slow answer (60 ms on the way back) says the clock is 30 ms behind that: not believed.
    const double second = nextPing();
    ASSERT_GT(second, 0.0);
    // With the pong read 60 ms after the ping, halving the trip gives (5 + 5 - 0.06) / 2 = 4.97.
    // That lies outside the 0.01 tolerance below, so the check would fail if this reading replaced
    // the first.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    pong(second, second + 5.0, second + 5.0, first - 5.0);
    Frames(1);
    EXPECT_NEAR(net.HostClockSec() - net.FrameWallSec(), 5.0, 0.01) << "the quickest round trip stands";
    // The round trip kept is that of the quick answer; the slow one would show at least 0.06.
    EXPECT_LT(net.HostClockRoundTripSec(), 0.03);
}

// Loopback ports are shared between transport objects, so the second Listen collides with the
// first while that one is alive. The message must name the port for whoever reads it.
TEST(Loopback, AHostOnAPortInUseGetsAClearError) {
    eng::LoopbackTransport first, second;
    ASSERT_TRUE(first.Listen(7001, 4));
    const eng::TransportResult taken = second.Listen(7001, 4);
    EXPECT_EQ(taken.error, eng::NetError::NoResources);
    EXPECT_NE(taken.message.find("7001"), std::string::npos);
}

}  // namespace

// --- The lobby ------------------------------------------------------------------------------

class Member final : public eng::NetworkLobbyPlayer {
public:
    std::vector<bool> readyChanges;
    void OnClientReady(bool ready) override { readyChanges.push_back(ready); }
};

class LobbyTest : public LayerTest {
protected:
    LobbyTest() {
        eng::Prefabs::Register({"Test/Member", [](eng::GameObject& root) {
                                    root.AddComponent<eng::NetworkIdentity>();
                                    root.AddComponent<Member>();
                                }});
        eng::GameObject& object = engine.CreateObject("LobbyManager");
        eng::DontDestroyOnLoad(&object);
        lobby = &object.AddComponent<eng::NetworkLobbyManager>();
        lobby->lobbyScene = "Lobby";
        lobby->playScene = "Race";
        lobby->lobbyPlayerTemplate = "Test/Member";
        lobby->minPlayers = 2;
        engine.GoLive(object);
    }
    void Ready(Peer& peer, std::uint32_t netId, bool ready) {
        peer.Send(static_cast<std::uint16_t>(eng::NetMsg::LobbyReady), {static_cast<std::uint8_t>(netId), ready});
        Frames(1, {&peer});
    }
    eng::NetworkLobbyManager* lobby = nullptr;
};

TEST_F(LobbyTest, EveryConnectionGetsASlotAndTheMatchStartsWhenEveryMemberIsReady) {
    ASSERT_TRUE(lobby->StartHost());
    Peer peer;
    Join(peer);
    peer.Send(static_cast<std::uint16_t>(eng::NetMsg::LobbyAddPlayer), {0x00});
    Frames(1, {&peer});
    const auto slots = lobby->LobbySlots();
    ASSERT_NE(slots[0], nullptr) << "the host's own member";
    ASSERT_NE(slots[1], nullptr) << "the peer's member";
    EXPECT_EQ(slots[1]->Connection(), 1);
    EXPECT_EQ(lobby->NumPlayers(), 2);
    const std::uint32_t hostMember = slots[0]->NetId(), peerMember = slots[1]->NetId();

    errors.clear();
    Ready(peer, hostMember, true);
    EXPECT_FALSE(slots[0]->ReadyToBegin()) << "only its owner sets a member's flag";
    EXPECT_EQ(errors.size(), 1u);
    Ready(peer, peerMember, true);
    EXPECT_TRUE(slots[1]->ReadyToBegin());
    EXPECT_EQ(engine.ActiveScene().Name(), "Lobby") << "the host's member is not ready yet";

    peer.messages.clear();
    slots[0]->SendReadyToBeginMessage();
    Frames(1, {&peer});
    EXPECT_EQ(engine.ActiveScene().Name(), "Race");
    EXPECT_EQ(peer.OfType(eng::NetMsg::SceneChange).size(), 1u);
    ASSERT_EQ(lobby->NumPlayers(), 2) << "members live across the scene change";

    peer.Send(static_cast<std::uint16_t>(eng::NetMsg::Ready), {});
    Frames(1, {&peer});
    peer.messages.clear();
    lobby->ServerReturnToLobby();
    Frames(1, {&peer});
    EXPECT_EQ(engine.ActiveScene().Name(), "Lobby");
    for (eng::NetworkLobbyPlayer* member : lobby->LobbySlots()) {
        if (member) {
            EXPECT_FALSE(member->ReadyToBegin());
        }
    }
    EXPECT_EQ(static_cast<Member*>(lobby->LobbySlots()[0])->readyChanges, (std::vector<bool>{true, false}));
    EXPECT_EQ(peer.OfType(eng::NetMsg::SceneChange).size(), 1u);
}

TEST_F(LobbyTest, AConnectionThatLeavesFreesItsSlot) {
    ASSERT_TRUE(lobby->StartHost());
    Peer peer;
    Join(peer);
    peer.Send(static_cast<std::uint16_t>(eng::NetMsg::LobbyAddPlayer), {0x00});
    peer.Send(static_cast<std::uint16_t>(eng::NetMsg::LobbyAddPlayer), {0x01});
    Frames(1, {&peer});
    EXPECT_EQ(lobby->NumPlayers(), 2) << "one member per connection";
    peer.transport.Close();
    Frames(2, {&peer});
    EXPECT_EQ(lobby->NumPlayers(), 1);
    EXPECT_EQ(lobby->LobbySlots()[1], nullptr);
}

// --- Placements between devices -------------------------------------------------------------

class RelayTest : public LayerTest {
protected:
    RelayTest() {
        engine.AddSystem(&physics);
        eng::Prefabs::Register({"Test/Car", [](eng::GameObject& root) {
                                    root.AddComponent<eng::NetworkIdentity>();
                                    root.AddComponent<eng::Rigidbody2D>();
                                    root.AddComponent<eng::NetworkPlacement>();
                                }});
    }
    Bytes Placement(std::uint32_t netId, float senderTime, float x) {
        eng::PlacementSnapshot s;
        s.senderTimeSec = senderTime;
        s.bodies.push_back({{x, 0.0f}, 0.0f, {10.0f, 0.0f}, 0.0f});
        eng::NetWriter w;
        w.PackedUInt(1);
        eng::NetworkPlacement::WriteEntry(w, netId, s);
        return w.Take();
    }
    eng::PhysicsWorld physics;
};

TEST_F(RelayTest, TheOwnersPlacementsMoveTheHostsCopyAndReachTheOthersButNotTheOwner) {
    ASSERT_TRUE(net.StartHost());
    Peer owner, other;
    Join(owner);
    Join(other);
    eng::GameObject& car = eng::InstantiateNetworked(*eng::Prefabs::Find("Test/Car"), {0, 0, 0});
    net.Spawn(car, 1);
    Frames(1, {&owner, &other});
    const std::uint32_t netId = car.GetComponent<eng::NetworkIdentity>()->NetId();
    owner.messages.clear();
    other.messages.clear();

    for (int i = 0; i < 30; ++i) {  // half a second of placements at 60 a second
        owner.Send(static_cast<std::uint16_t>(eng::NetMsg::Placement), Placement(netId, i / 60.0f, 10.0f * i / 60.0f),
                   eng::Channel::Unreliable);
        Frames(1, {&owner, &other});
    }
    EXPECT_EQ(car.GetComponent<eng::Rigidbody2D>()->Type(), eng::BodyType::Kinematic);
    EXPECT_NEAR(car.Position().x, 10.0f * (29 / 60.0f - 0.1f), 0.2f) << "the host draws it 100 ms behind";
    EXPECT_FALSE(other.OfType(eng::NetMsg::Placement).empty()) << "passed on to the other client";
    EXPECT_TRUE(owner.OfType(eng::NetMsg::Placement).empty()) << "never sent back to its owner";

    // Another client's word about it counts for nothing.
    const float before = car.Position().x;
    for (int i = 0; i < 10; ++i) {
        other.Send(static_cast<std::uint16_t>(eng::NetMsg::Placement), Placement(netId, 100.0f + i, 500.0f),
                   eng::Channel::Unreliable);
        Frames(1, {&owner, &other});
    }
    EXPECT_LT(car.Position().x, before + 3.0f);
    EXPECT_FALSE(other.disconnected);
}

TEST_F(RelayTest, TheHostsPlacementsLeaveFifteenTimesASecondAllVehiclesInOneMessage) {
    ASSERT_TRUE(net.StartHost());
    Peer peer;
    Join(peer);
    for (float x : {0.0f, 5.0f}) net.Spawn(eng::InstantiateNetworked(*eng::Prefabs::Find("Test/Car"), {x, 0, 0}));
    Frames(1, {&peer});
    peer.messages.clear();
    Frames(60, {&peer});
    const auto placements = peer.OfType(eng::NetMsg::Placement);
    EXPECT_GE(placements.size(), 14u);
    EXPECT_LE(placements.size(), 16u);
    for (const Bytes& m : placements) EXPECT_EQ(m[1], 2) << "both vehicles in each message";
}
