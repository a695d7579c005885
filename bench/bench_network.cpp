// What a six-racer online race costs on the network: six vehicles from their templates, driven
// by the host as opponents (rank and distance written every frame, as the online race manager
// does), each with its placements, plus the host's race clock written every frame.
//
//   bench_network                                  encode and decode cost of one send tick
//   bench_network --download [SECONDS]             a real host on ENet at 127.0.0.1 and one
//                                                  client, paced at 60 frames a second; prints
//                                                  the bytes per second the client downloads
//
// BM_EncodeTick  the host's side of one send tick: the delta records of every object that
//                changed and the placements of the six vehicles
// BM_DecodeTick  a client's side: the same bytes read back into its copies

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/Prefab.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/network/NetworkIdentity.h"
#include "engine/network/NetworkPlacement.h"
#include "engine/network/NetworkSystem.h"
#include "engine/physics/ChainCollider2D.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/platform/Platform.h"
#include "engine/resources/PreferenceStore.h"
#include "engine/resources/Resources.h"
#include "net/NetRecords.h"
#include "race/CarServiceController.h"
#include "race/PlayerInfo.h"
#include "scenes/VehicleTemplates.h"
#include "state/GameController.h"
#include "vehicle/VehicleController.h"

namespace {

// Encode writes this as the placement count, BM_DecodeTick sizes its snapshots by it, and the
// constructor spawns exactly this many vehicles; the three must agree.
constexpr int kVehicles = 6;

// Both the ground collider and the vehicles' starting heights come from this curve, so a vehicle
// placed at any x starts 1.2 above the surface. At x = 0 both sines are 0 and the height is 0.
float GroundAt(float x) { return 1.5f * std::sin(x * 0.05f) + 0.4f * std::sin(x * 0.31f); }

// The host's race clock, replicated like the online race manager's.
class RaceClock final : public eng::NetworkBehaviour {
public:
    NetRecords::GameManagerOnlineRecord record;
    // The bit passed here names the field that changed; OnSerialize hands the collected
    // ChangeMask() to Write so a delta can be limited to such fields.
    void ServerTime(float t) { SetReplicated(record.serverTime, t, NetRecords::GameManagerOnlineRecord::kServerTimeBit); }
    bool OnSerialize(eng::NetWriter& w, bool initial) override { return NetRecords::Write(w, record, ChangeMask(), initial); }
    bool OnDeserialize(eng::NetReader& r, bool initial) override {
        std::uint32_t mask = 0;
        return NetRecords::Read(r, record, mask, initial);
    }

protected:
    void OnUpdate() override { ServerTime(static_cast<float>(eng::Time::TimeSinceSceneLoad())); }
};

// Ranks by distance every frame, as the host's race manager does.
class Ranker final : public eng::Component {
public:
    // Filled by OnlineRace before this object goes live. The entries are references looked up each
    // frame, so a vehicle that has ended is skipped rather than dereferenced.
    std::vector<eng::ObjectRef> vehicles;

protected:
    void OnUpdate() override {
        std::vector<PlayerInfo*> infos;
        // Each vehicle listed must carry a PlayerInfo, because the sort below dereferences every
        // pointer collected here.
        for (const auto& ref : vehicles)
            if (eng::GameObject* v = ref.Get()) infos.push_back(v->GetComponent<PlayerInfo>());
        // Farthest first: distances 12, 40 and 25 give ranks 3, 1 and 2. std::sort is not stable,
        // so vehicles at equal distance may take their ranks in either order.
        std::sort(infos.begin(), infos.end(),
                  [](const PlayerInfo* a, const PlayerInfo* b) { return a->PlayerDistance() > b->PlayerDistance(); });
        for (std::size_t i = 0; i < infos.size(); ++i) infos[i]->PlayerRank(static_cast<int>(i) + 1);
    }
};

// A hosting race with its own engine. The engine is declared first because the network system is
// built from it, and it is therefore also destroyed last.
struct OnlineRace {
    eng::Engine engine;
    eng::PhysicsWorld physics;
    eng::NetworkSystem network{engine};
    std::vector<eng::ObjectRef> vehicles;

    // port 0: any free one (network.Port() says which).
    explicit OnlineRace(std::uint16_t port) {
        eng::Resources::SetRoot(CREST_RESOURCES);
        eng::PreferenceStore::Global().OpenInMemory();
        GameController::ResetClassStateForTests();
        // A fixed seed makes the random draws start from the same point in every run, so that
        // figures can be compared.
        eng::Random::Seed(1);
        engine.AddSystem(&physics);
        RegisterVehicleTemplates();
        NetRecords::RegisterClasses();
        VehicleController::RegisterNetworkCalls();
        // Has to be set before StartHost below, which opens the port.
        network.settings.port = port;
        engine.RegisterScene("Race", 0, [](eng::Scene& scene) { Build(scene); });
        engine.LoadSceneNow("Race");
        GameController::IsMultiplayer(true);
        GameController::IsRaceStarted(true);
        // Far more than the 3000 that the ground built below extends to.
        GameController::MapDistance(100000);
        // There is nothing to measure without a host, so a failure prints the transport's message
        // and ends the process.
        if (eng::TransportResult hosting = network.StartHost(); !hosting) {
            std::fprintf(stderr, "bench_network: %s\n", hosting.message.c_str());
            std::exit(1);
        }
        auto& ranker = engine.CreateObject("Ranker").AddComponent<Ranker>();
        for (int i = 0; i < kVehicles; ++i) {
            // The vehicles line up backwards at x = 0, -2, -4 and so on to -10, all over the
            // ground, which begins at -30.
            const float x = -2.0f * static_cast<float>(i);
            eng::GameObject& v =
                eng::InstantiateNetworked(*eng::Prefabs::Find(VehicleTemplatePath(i)), {x, GroundAt(x) + 1.2f, 0.0f});
            v.Tag("Enemy");
            network.Spawn(v);
            vehicles.emplace_back(&v);
            ranker.vehicles.emplace_back(&v);
        }
        // Made live only after the loop, so the first ranking already sees all the vehicles.
        engine.GoLive(ranker.gameObject());
        // The registration must come before the Find below, whose result is dereferenced at once.
        eng::Prefabs::Register({"Bench/RaceClock", [](eng::GameObject& root) {
                                    root.AddComponent<eng::NetworkIdentity>();
                                    root.AddComponent<RaceClock>();
                                }});
        network.Spawn(eng::InstantiateNetworked(*eng::Prefabs::Find("Bench/RaceClock"), {}));
    }

    // Static, since the scene callback captures nothing. It runs inside LoadSceneNow, before any
    // vehicle is instantiated, so the ground is there when they arrive.
    static void Build(eng::Scene& scene) {
        eng::GameObject& controller = scene.CreateObject("GameController");
        controller.Tag("GameController");
        controller.AddComponent<eng::AudioSource>();
        controller.AddComponent<GameController>();
        controller.AddComponent<CarServiceController>();
        eng::GameObject& ground = scene.CreateObject("Ground");
        ground.Tag("Collidable");
        std::vector<eng::Vec2> points;
        // Steps of 0.5 are exact in a float, so x does not drift and the chain gets 6061 points,
        // the last one at exactly 3000.
        for (float x = -30.0f; x <= 3000.0f; x += 0.5f) points.push_back({x, GroundAt(x)});
        auto& chain = ground.AddComponent<eng::ChainCollider2D>(points);
        chain.Group(eng::CollisionGroup::Ground);
        chain.Friction(0.9f);
    }
};


// One send tick's bytes, as the host makes them for a client.
struct Tick {
    // One message per vehicle, in the order of OnlineRace::vehicles; decoding pairs them by index.
    std::vector<std::vector<std::uint8_t>> updates;
    // A single message that holds the entries of all the vehicles.
    std::vector<std::uint8_t> placements;
};

// Builds the messages straight from the components, without running a frame or sending anything.
// It changes the race as it goes: each call moves every vehicle's distance on by distanceStep and
// gives it a new rank.
Tick Encode(OnlineRace& race, float distanceStep) {
    Tick tick;
    for (const auto& ref : race.vehicles) {
        eng::GameObject& v = *ref.Get();
        auto* info = v.GetComponent<PlayerInfo>();
        info->PlayerDistance(info->PlayerDistance() + distanceStep);
        // Steps the rank round 1 to 6, so it differs from the old one on each call and the delta
        // has a rank to carry: 3 becomes 4, and 6 becomes 6 % 6 + 1 = 1.
        info->PlayerRank(info->PlayerRank() % kVehicles + 1);
        eng::NetWriter w;
        // The order is message type, net id, VehicleController record, PlayerInfo record.
        // BM_DecodeTick reads them back in this same order, so a change here needs the same change
        // there.
        w.PackedUInt(static_cast<std::uint16_t>(eng::NetMsg::Update));
        w.PackedUInt(v.GetComponent<eng::NetworkIdentity>()->NetId());
        v.GetComponent<VehicleController>()->OnSerialize(w, false);
        info->OnSerialize(w, false);
        // Without this, changes already written would stay marked for the next tick's delta.
        info->ClearChangeMask();
        tick.updates.push_back(w.Take());
    }
    eng::NetWriter p;
    p.PackedUInt(static_cast<std::uint16_t>(eng::NetMsg::Placement));
    p.PackedUInt(kVehicles);
    for (const auto& ref : race.vehicles) {
        eng::GameObject& v = *ref.Get();
        eng::PlacementSnapshot s;
        s.senderTimeSec = static_cast<float>(eng::Time::UnscaledNow());
        // Three bodies per vehicle, made from its own position at x offsets 0, 1 and 2: a vehicle
        // at x = -4 gives -4, -3 and -2. The velocities are constants, so the vehicle need not be
        // moving.
        for (int b = 0; b < 3; ++b) s.bodies.push_back({{v.Position().x + b, v.Position().y}, v.Rotation(), {10.0f, 0.5f}, 900.0f});
        eng::NetworkPlacement::WriteEntry(p, v.GetComponent<eng::NetworkIdentity>()->NetId(), s);
    }
    tick.placements = p.Take();
    return tick;
}

// One race for the in-process benchmarks (one engine per process).
OnlineRace& SharedRace() {
    // Built on the first call and kept until the process ends. With --download no benchmark runs,
    // so this race is never made and Download's own engine is the only one.
    static OnlineRace race(0);
    return race;
}

void BM_EncodeTick(benchmark::State& state) {
    OnlineRace& race = SharedRace();
    std::size_t bytes = 0;
    for (auto _ : state) {
        Tick t = Encode(race, 0.5f);
        // Starts afresh each iteration, so the counter reports the size of the last tick, not a
        // sum.
        bytes = t.placements.size();
        for (const auto& u : t.updates) bytes += u.size();
        benchmark::DoNotOptimize(t);
    }
    state.counters["bytes_per_tick"] = static_cast<double>(bytes);
    state.SetLabel("6 vehicles: records and placements");
}
BENCHMARK(BM_EncodeTick)->Unit(benchmark::kMicrosecond);

void BM_DecodeTick(benchmark::State& state) {
    OnlineRace& race = SharedRace();
    // Encoded once, outside the timed loop, so only reading is measured and every iteration reads
    // the same bytes.
    const Tick tick = Encode(race, 0.5f);
    // Kept across iterations, so each round reads into the same snapshots.
    std::vector<eng::PlacementSnapshot> snapshots(kVehicles);
    for (auto _ : state) {
        for (std::size_t i = 0; i < tick.updates.size(); ++i) {
            // A new reader starts at the first byte again; the type and net id are read only to
            // get past them to the records.
            eng::NetReader r(tick.updates[i]);
            std::uint32_t type = 0, netId = 0;
            (void)r.PackedUInt(type);
            (void)r.PackedUInt(netId);
            // Chosen by index instead of by net id, so the records go back into the very vehicles
            // they were written from and no lookup is timed.
            eng::GameObject& v = *race.vehicles[i].Get();
            benchmark::DoNotOptimize(v.GetComponent<VehicleController>()->OnDeserialize(r, false));
            benchmark::DoNotOptimize(v.GetComponent<PlayerInfo>()->OnDeserialize(r, false));
        }
        eng::NetReader r(tick.placements);
        std::uint32_t type = 0, count = 0;
        (void)r.PackedUInt(type);
        (void)r.PackedUInt(count);
        for (std::uint32_t i = 0; i < count; ++i) {
            std::uint32_t netId = 0;
            benchmark::DoNotOptimize(eng::NetworkPlacement::ReadEntry(r, netId, snapshots[i]));
        }
    }
    state.SetLabel("6 vehicles: records and placements");
}
BENCHMARK(BM_DecodeTick)->Unit(benchmark::kMicrosecond);

// A real host and one client on 127.0.0.1, paced like the game; the client only listens.
int Download(double seconds) {
    OnlineRace race(0);
    std::unique_ptr<eng::Transport> client = eng::MakeEnetTransport();
    // The race was made with port 0, so the port actually opened has to be asked for.
    if (!client->Connect("127.0.0.1", race.network.Port())) return 1;
    std::vector<eng::TransportEvent> events;
    std::size_t placements = 0, updates = 0;
    auto pump = [&] {
        events.clear();
        client->Poll(events);
        for (const auto& e : events) {
            // The greeting carries the number of network call classes, their names in order, and
            // the scene name, which matches the one OnlineRace registers.
            if (e.kind == eng::TransportEvent::Kind::Connected) {
                eng::NetWriter hello;
                hello.PackedUInt(static_cast<std::uint32_t>(eng::NetworkCalls::Classes().size()));
                for (const auto& c : eng::NetworkCalls::Classes()) hello.String(c);
                hello.String("Race");
                client->Send(1, eng::Channel::Reliable,
                             eng::NetworkSystem::Frame(static_cast<std::uint16_t>(eng::NetMsg::Hello), hello.Data()));
            }
            // The emptiness check guards the reads of data[0] below, which tell messages apart by
            // their first byte alone.
            if (e.kind == eng::TransportEvent::Kind::Data && !e.data.empty()) {
                if (e.data[0] == static_cast<std::uint8_t>(eng::NetMsg::Placement)) ++placements;
                if (e.data[0] == static_cast<std::uint8_t>(eng::NetMsg::Update)) ++updates;
            }
        }
        // Comes after the event loop, so a greeting queued in this round leaves in the same round.
        client->Flush();
    };
    auto frames = [&](double forSec) {
        // Counts frames, not time: 2.0 gives 120 frames and 10.0 gives 600.
        const int n = static_cast<int>(forSec * 60.0);
        for (int i = 0; i < n; ++i) {
            const double start = eng::Platform::WallSeconds();
            race.engine.RunFrame();
            pump();
            // The deadline is counted from this frame's own start, so a frame that overruns is
            // followed at once by the next and the lost time is not made up.
            eng::Platform::SleepUntil(start + eng::Time::kFrameDeltaTime);
        }
    };
    frames(2.0);  // connected, spawned, racing
    // Both byte counts are noted after the warm-up, and the message counts reset, so connecting
    // and spawning stay out of the rates.
    const std::uint64_t before = client->BytesReceived();
    const std::uint64_t payloadBefore = race.network.BytesSentTo(1);
    placements = updates = 0;
    frames(seconds);
    // The increase since the warm-up over the seconds asked for: 300000 more bytes in 10 s is
    // 30000 bytes/s.
    const double total = static_cast<double>(client->BytesReceived() - before) / seconds;
    const double payload = static_cast<double>(race.network.BytesSentTo(1) - payloadBefore) / seconds;
    float metres = 0.0f;
    for (const auto& ref : race.vehicles) metres += ref.Get()->Position().x;
    std::printf("download of one client, %d vehicles with placements, over %.0f s:\n", kVehicles, seconds);
    std::printf("  %.0f bytes/s on the wire (ENet, UDP and IP headers included); %.0f bytes/s of messages\n", total, payload);
    std::printf("  %.1f placement and %.1f update messages per second; vehicles drove %.0f m on average\n",
                static_cast<double>(placements) / seconds, static_cast<double>(updates) / seconds, metres / kVehicles);
    return 0;
}

}  // namespace

// Looks for --download before the benchmark library sees the arguments. A number after it sets the
// seconds; if it is the last argument, 10 is used.
int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--download") == 0) return Download(i + 1 < argc ? std::atof(argv[i + 1]) : 10.0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
