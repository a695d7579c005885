/*
 * Turns a race recording into a compact checked byte string and back, and answers where a ghost
 * was at a given time or place. EncodeRecording writes the fields through Writer, then wraps them
 * in magic, version, length and checksum; DecodeRecording undoes the wrapping first and then reads
 * the same fields in the same order through Reader. Presses and poses are stored as differences
 * from the one before, so neither list can be read from the middle. The ghost lookups work on the
 * decoded poses and need them in time order.
 */
#include "race/RaceRecording.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "engine/platform/Files.h"
#include "engine/resources/Resources.h"
#include "state/Catalogue.h"

namespace {

constexpr char kMagic[4] = {'C', 'R', 'R', 'C'};
constexpr std::size_t kFrameBytes = 4 + 2 + 4 + 4;  // magic, version, length, CRC
// Bounds that no real race reaches (a 1000 m race is a few minutes) but that keep a damaged
// length from asking for gigabytes.
constexpr std::uint64_t kMaxFrames = 60ull * 60 * 60;  // an hour
// Applied to presses and poses separately, before memory is reserved for them.
constexpr std::uint64_t kMaxItems = 2'000'000;
constexpr std::uint64_t kMaxText = 64 * 1024;
constexpr double kCentimetres = 100.0;
// One turn is 65536 units, about 182 to the degree, so wrapping an angle is a 16-bit mask.
constexpr double kTurnUnits = 65536.0 / 360.0;

// The common reflected CRC-32, as zip and PNG use it: "123456789" gives 0xCBF43926. The table is
// built once, on the first call.
std::uint32_t Crc32(std::string_view bytes) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    // The cast to an unsigned byte matters where char is signed, since a negative value would
    // spread its sign bits over the sum.
    for (const char ch : bytes) c = table[(c ^ static_cast<std::uint8_t>(ch)) & 0xFFu] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

std::int64_t Cm(float v) { return static_cast<std::int64_t>(std::llround(static_cast<double>(v) * kCentimetres)); }
std::int64_t Turn(float deg) {
    // The angle wrapped to one turn: deltas stay small however often the vehicle flips.
    double units = std::fmod(static_cast<double>(deg) * kTurnUnits, 65536.0);
    // fmod keeps the sign of its input, so -90 degrees comes out as -16384 and becomes 49152, the
    // same as 270.
    if (units < 0.0) units += 65536.0;
    // Rounding can reach 65536 just below a full turn; the mask brings that back to 0.
    return static_cast<std::int64_t>(std::llround(units)) & 0xFFFF;
}
std::int64_t Ms(float sec) { return static_cast<std::int64_t>(std::llround(static_cast<double>(sec) * 1000.0)); }

class Writer {
public:
    // Seven bits to a byte, lowest first, with the top bit set while more follow: 300 becomes AC
    // 02. The do loop makes zero take one byte instead of none.
    void U(std::uint64_t v) {
        do {
            std::uint8_t b = v & 0x7Fu;
            v >>= 7;
            if (v) b |= 0x80u;
            out.push_back(static_cast<char>(b));
        } while (v);
    }
    // Folds the sign into the lowest bit so that small negative numbers stay short: 0, -1, 1, -2
    // become 0, 1, 2, 3.
    void S(std::int64_t v) { U((static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63)); }
    void F32(float v) {
        std::uint32_t bits;
        std::memcpy(&bits, &v, 4);
        Fixed(bits, 4);
    }
    void F64(double v) {
        std::uint64_t bits;
        std::memcpy(&bits, &v, 8);
        Fixed(bits, 8);
    }
    // Lowest byte first by shifting, so the file is the same whatever the machine's byte order.
    void Fixed(std::uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFFu));
    }
    void Text(std::string_view t) {
        U(t.size());
        out.append(t);
    }
    std::string out;
};

// Reads what Writer wrote. A read returns false when the input is too short or the value is out of
// bounds, and the caller has to give up then, because the position may already have moved.
class Reader {
public:
    explicit Reader(std::string_view bytes) : m_In(bytes) {}
    bool U(std::uint64_t& v) {
        v = 0;
        // Ten bytes cover 64 bits; a number that still goes on after the tenth is refused.
        for (int shift = 0; shift < 64; shift += 7) {
            if (m_At >= m_In.size()) return false;
            const auto b = static_cast<std::uint8_t>(m_In[m_At++]);
            v |= static_cast<std::uint64_t>(b & 0x7Fu) << shift;
            if (!(b & 0x80u)) return true;
        }
        return false;
    }
    bool S(std::int64_t& v) {
        std::uint64_t u;
        if (!U(u)) return false;
        // Undoes the folding: 5 gives 2 ^ -1 = -3.
        v = static_cast<std::int64_t>(u >> 1) ^ -static_cast<std::int64_t>(u & 1u);
        return true;
    }
    bool Fixed(std::uint64_t& v, int bytes) {
        // Compared with what is left, not by adding to m_At, so the test itself cannot overflow.
        if (m_In.size() - m_At < static_cast<std::size_t>(bytes)) return false;
        v = 0;
        for (int i = 0; i < bytes; ++i) v |= static_cast<std::uint64_t>(static_cast<std::uint8_t>(m_In[m_At++])) << (8 * i);
        return true;
    }
    bool F32(float& v) {
        std::uint64_t bits;
        if (!Fixed(bits, 4)) return false;
        const auto b32 = static_cast<std::uint32_t>(bits);
        std::memcpy(&v, &b32, 4);
        // Infinities and NaN are refused here because a later test such as v < 0 would let NaN
        // through.
        return std::isfinite(v);
    }
    bool F64(double& v) {
        std::uint64_t bits;
        if (!Fixed(bits, 8)) return false;
        std::memcpy(&v, &bits, 8);
        return std::isfinite(v);
    }
    bool Text(std::string& t) {
        std::uint64_t n;
        // The length is checked against the limit and the bytes left before anything is copied.
        if (!U(n) || n > kMaxText || n > m_In.size() - m_At) return false;
        t.assign(m_In.substr(m_At, n));
        m_At += n;
        return true;
    }
    // The range is tested on the 64-bit value, so a huge number cannot be cut down into a valid
    // int. On failure v keeps its value.
    bool Int(int& v, int lo, int hi) {
        std::int64_t s;
        if (!S(s) || s < lo || s > hi) return false;
        v = static_cast<int>(s);
        return true;
    }
    bool AtEnd() const { return m_At == m_In.size(); }

private:
    std::string_view m_In;
    std::size_t m_At = 0;
};

// Stores frames as steps, so 100, 103, 103 becomes 100, 3, 0. The step is unsigned, which requires
// presses in frame order. The control takes the low seven bits of the code and the phase the
// eighth.
void EncodePresses(Writer& w, const std::vector<RaceRecording::Press>& presses) {
    w.U(presses.size());
    std::uint32_t frame = 0;
    for (const RaceRecording::Press& p : presses) {
        w.U(p.frame - frame);
        frame = p.frame;
        w.U(static_cast<std::uint64_t>(p.control) | (p.phase == RacePhase::Update ? 0x80u : 0u));
    }
}

void EncodeGhost(Writer& w, const std::vector<RaceRecording::Pose>& ghost) {
    w.U(ghost.size());
    std::int64_t t = 0, x = 0, y = 0, a = 0;
    for (const RaceRecording::Pose& p : ghost) {
        // Values are rounded first and subtracted afterwards, so the rounding errors do not add up
        // along the run: x of 1.004 and 2.008 m become 100 and 201, stored as 100 and 101.
        const std::int64_t nt = Ms(p.timeSec), nx = Cm(p.x), ny = Cm(p.y), na = Turn(p.angleDeg);
        w.S(nt - t);
        w.S(nx - x);
        w.S(ny - y);
        // The shorter way round.
        std::int64_t da = (na - a) & 0xFFFF;
        // From 500 to 65000 the masked difference is 64500, which becomes -1036: a small turn back
        // in place of nearly a full one forward.
        if (da >= 0x8000) da -= 0x10000;
        w.S(da);
        t = nt, x = nx, y = ny, a = na;
    }
}

std::string Refuse(std::string why) { return why; }

}  // namespace

// Sends a pose through the same rounding as encoding and decoding, so a run kept in memory can
// match one read from a file. The angle comes back within 0 to 360, so -90 returns as 270.
RaceRecording::Pose RaceRecording::Quantised(const Pose& pose) {
    Pose q;
    q.timeSec = static_cast<float>(static_cast<double>(Ms(pose.timeSec)) / 1000.0);
    q.x = static_cast<float>(static_cast<double>(Cm(pose.x)) / kCentimetres);
    q.y = static_cast<float>(static_cast<double>(Cm(pose.y)) / kCentimetres);
    q.angleDeg = static_cast<float>(static_cast<double>(Turn(pose.angleDeg)) / kTurnUnits);
    return q;
}

// Measures by encoding into a throwaway writer. The two item counts are included; the header,
// setup and checks are not.
std::size_t RaceRecording::InputAndGhostBytes() const {
    Writer w;
    EncodePresses(w, presses);
    EncodeGhost(w, ghost);
    return w.out.size();
}

// The order of the writes is the format. A change here needs the same change in DecodeRecording,
// and a new kVersion so that files in the former layout are turned away by their version.
std::string EncodeRecording(const RaceRecording& r) {
    Writer w;
    w.Fixed(r.seed, 8);
    w.Fixed(r.contentHash, 8);
    w.F64(r.frameSec);
    for (const int v : {r.map, r.distance, r.enemies, r.level, r.vehicle, r.partLevels[0], r.partLevels[1],
                        r.partLevels[2], r.partLevels[3], r.colorIndex, r.avatar})
        w.S(v);
    w.Text(r.playerName);
    w.F32(r.bestBefore);
    w.U(r.coveredUntilFrame);
    EncodePresses(w, r.presses);
    EncodeGhost(w, r.ghost);
    w.U(r.checks.size());
    for (const std::uint32_t c : r.checks) w.Fixed(c, 4);
    w.U(r.frames);
    w.F32(r.playerTime);
    w.Text(r.summary);

    // The payload is finished first because its length goes in front of it and its checksum
    // behind.
    Writer file;
    file.out.append(kMagic, 4);
    file.Fixed(RaceRecording::kVersion, 2);
    file.Fixed(w.out.size(), 4);
    file.out += w.out;
    file.Fixed(Crc32(w.out), 4);
    return file.out;
}

// Goes from the outside in: magic, version, length, checksum, then the fields. The recording is
// moved into the result only after the last check, so a failure returns an error and no
// half-filled recording.
DecodedRecording DecodeRecording(std::string_view bytes) {
    DecodedRecording result;
    auto fail = [&](std::string why) {
        result.error = Refuse(std::move(why));
        return result;
    };
    if (bytes.size() < 6 || std::memcmp(bytes.data(), kMagic, 4) != 0) {
        // An empty input or a beginning of the magic such as "CR" is reported as cut short; other
        // short input is reported as something else entirely.
        if (bytes.size() < 4 && std::string_view(kMagic, 4).starts_with(bytes)) return fail("truncated (no header)");
        return fail("not a race recording");
    }
    // Checked before the sizes, because another format may not share this one's frame.
    const unsigned version = static_cast<std::uint8_t>(bytes[4]) | static_cast<unsigned>(static_cast<std::uint8_t>(bytes[5])) << 8;
    if (version != RaceRecording::kVersion)
        return fail("made by another version of the game (format " + std::to_string(version) + ", this game reads " +
                    std::to_string(RaceRecording::kVersion) + ")");
    if (bytes.size() < kFrameBytes) return fail("truncated (no header)");
    std::uint64_t length = 0;
    for (int i = 0; i < 4; ++i) length |= static_cast<std::uint64_t>(static_cast<std::uint8_t>(bytes[6 + i])) << (8 * i);
    // Cannot wrap, since the size was found to be at least kFrameBytes.
    if (bytes.size() - kFrameBytes < length) return fail("truncated");
    if (bytes.size() - kFrameBytes > length) return fail("damaged (bytes after its end)");
    // The payload begins after magic, version and length: 4 + 2 + 4 = 10 bytes.
    const std::string_view payload = bytes.substr(10, length);
    std::uint32_t crc = 0;
    for (int i = 0; i < 4; ++i) crc |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[10 + length + i])) << (8 * i);
    if (crc != Crc32(payload)) return fail("damaged (checksum)");

    // The checksum held; what follows only meets a file written by a faulty program, but it is
    // still checked field by field.
    Reader in(payload);
    RaceRecording r;
    const auto bad = [&](const char* what) { return fail(std::string("damaged (") + what + ")"); };
    if (!in.Fixed(r.seed, 8) || !in.Fixed(r.contentHash, 8) || !in.F64(r.frameSec)) return bad("header");
    if (!(r.frameSec > 0.0 && r.frameSec <= 0.25)) return bad("frame length");
    if (!in.Int(r.map, 0, Catalogue::kPlayableMaps - 1) || !in.Int(r.distance, 50, 1000) || !in.Int(r.enemies, 0, 5) ||
        !in.Int(r.level, 0, 5) || !in.Int(r.vehicle, 0, Catalogue::kVehicles - 1))
        return bad("race setup");
    for (int& part : r.partLevels)
        if (!in.Int(part, 1, 20)) return bad("part level");
    if (!in.Int(r.colorIndex, 0, Catalogue::kColors - 1) || !in.Int(r.avatar, 0, 64)) return bad("profile");
    if (!in.Text(r.playerName) || !in.F32(r.bestBefore) || r.bestBefore < 0.0f) return bad("profile");
    std::uint64_t covered = 0;
    if (!in.U(covered) || covered > kMaxFrames) return bad("advert");
    r.coveredUntilFrame = static_cast<std::uint32_t>(covered);

    std::uint64_t n = 0;
    if (!in.U(n) || n > kMaxItems) return bad("presses");
    r.presses.reserve(n);
    std::uint64_t frame = 0;
    for (std::uint64_t i = 0; i < n; ++i) {
        std::uint64_t delta, code;
        if (!in.U(delta) || !in.U(code)) return bad("presses");
        frame += delta;
        const std::uint64_t control = code & 0x7Fu;
        // The control is tested before it is cast to the enum, and a code with bits above the
        // phase bit is refused.
        if (frame > kMaxFrames || control >= static_cast<std::uint64_t>(RaceControl::Count) || code > 0xFFu)
            return bad("presses");
        r.presses.push_back({static_cast<std::uint32_t>(frame), static_cast<RaceControl>(control),
                             (code & 0x80u) ? RacePhase::Update : RacePhase::Input});
    }
    if (!in.U(n) || n > kMaxItems) return bad("ghost");
    r.ghost.reserve(n);
    std::int64_t t = 0, x = 0, y = 0, a = 0;
    for (std::uint64_t i = 0; i < n; ++i) {
        std::int64_t dt, dx, dy, da;
        if (!in.S(dt) || !in.S(dx) || !in.S(dy) || !in.S(da)) return bad("ghost");
        // A ghost runs forward in time and stays on a track of at most a few kilometres.
        constexpr std::int64_t kFar = 10'000'000;  // 100 km in cm
        // A time step of zero is allowed, so two poses may share a time.
        if (dt < 0 || dt > 3'600'000 || std::llabs(dx) > kFar || std::llabs(dy) > kFar || std::llabs(da) > 0x8000)
            return bad("ghost");
        // The mask carries the angle over the full turn: 65000 + 1036 ends at 500.
        t += dt, x += dx, y += dy, a = (a + da) & 0xFFFF;
        if (t > 3'600'000 || std::llabs(x) > kFar || std::llabs(y) > kFar) return bad("ghost");
        r.ghost.push_back({static_cast<float>(static_cast<double>(t) / 1000.0),
                           static_cast<float>(static_cast<double>(x) / kCentimetres),
                           static_cast<float>(static_cast<double>(y) / kCentimetres),
                           static_cast<float>(static_cast<double>(a) / kTurnUnits)});
    }
    // The race's length comes later in the payload, so this bounds the count by the longest race
    // allowed; the test against the real length follows once it is read.
    if (!in.U(n) || n > kMaxFrames / RaceRecording::kCheckEveryFrames + 1) return bad("checks");
    r.checks.resize(n);
    for (std::uint32_t& c : r.checks) {
        std::uint64_t v;
        if (!in.Fixed(v, 4)) return bad("checks");
        c = static_cast<std::uint32_t>(v);
    }
    std::uint64_t frames;
    // Here frame still holds the last press's frame, so the race may not end before its last press
    // or before the cover was lifted.
    if (!in.U(frames) || frames > kMaxFrames || frames < frame || frames < r.coveredUntilFrame) return bad("end");
    r.frames = static_cast<std::uint32_t>(frames);
    if (r.checks.size() > r.frames / RaceRecording::kCheckEveryFrames) return bad("checks");
    // Bytes left over in the payload mean that writer and reader disagree about the fields, so
    // they count as damage.
    if (!in.F32(r.playerTime) || r.playerTime < 0.0f || !in.Text(r.summary) || !in.AtEnd()) return bad("end");
    result.recording = std::move(r);
    return result;
}

DecodedRecording LoadRecording(const std::string& path) {
    std::string bytes, why;
    DecodedRecording result;
    switch (eng::Platform::ReadWholeFile(path, bytes, &why)) {
        case eng::Platform::ReadStatus::Ok: break;
        case eng::Platform::ReadStatus::Missing: result.error = path + ": no such file"; return result;
        case eng::Platform::ReadStatus::NotAFile: result.error = path + ": not a regular file"; return result;
        case eng::Platform::ReadStatus::Unreadable: result.error = path + ": " + why; return result;
        case eng::Platform::ReadStatus::TooBig: result.error = why; return result;  // it names the file
    }
    result = DecodeRecording(bytes);
    // The decoder knows nothing of files, so the path is put in front of its message here.
    if (!result.recording) result.error = path + ": " + result.error;
    return result;
}

// A 64-bit FNV-1a hash over the names and bytes of the track, vehicle and layout files. It works
// on raw bytes, so even a change of spacing in a JSON file gives another hash.
std::uint64_t RaceContentHash(int map) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    const auto mix = [&h](std::string_view bytes) {
        for (const char c : bytes) {
            h ^= static_cast<std::uint8_t>(c);
            h *= 0x100000001b3ull;
        }
        // A separator, so that moving bytes from one file to the next changes the hash.
        h ^= 0xFFu;
        h *= 0x100000001b3ull;
    };
    const auto file = [&](const std::string& resourcePath) {
        const std::optional<std::filesystem::path> path = eng::Resources::Resolve(resourcePath, {".json"});
        std::string bytes, why;
        if (!path || eng::Platform::ReadWholeFile(*path, bytes, &why) != eng::Platform::ReadStatus::Ok) return false;
        mix(resourcePath);
        mix(bytes);
        return true;
    };
    // Map indices start at 0 and the file names at 1, so map 0 reads Map_1. Without the track the
    // result is 0, while a vehicle or layout file that cannot be read is just left out of the
    // hash.
    if (!file("Tracks/Map_" + std::to_string(map + 1))) return 0;
    for (int v = 0; v < Catalogue::kVehicles; ++v) file("Prefabs/Vehicles/" + std::string(Catalogue::VehicleTemplateName(v)));
    file("Sprites/Vehicles/layout");
    return h;
}

std::optional<RaceRecording::Pose> GhostPoseAt(const std::vector<RaceRecording::Pose>& ghost, float t) {
    if (ghost.empty()) return std::nullopt;
    // Finds the first pose later than t, so t lies between that pose and the one before. With
    // poses at 1.0 and 1.1 s, t = 1.075 gives k = 0.75. Outside the run the nearest end pose is
    // returned whole, with its own time.
    auto it = std::upper_bound(ghost.begin(), ghost.end(), t, [](float v, const RaceRecording::Pose& p) { return v < p.timeSec; });
    if (it == ghost.begin()) return ghost.front();
    if (it == ghost.end()) return ghost.back();
    const RaceRecording::Pose& a = *(it - 1);
    const RaceRecording::Pose& b = *it;
    const float span = b.timeSec - a.timeSec;
    const float k = span > 0.0f ? (t - a.timeSec) / span : 1.0f;
    float turn = std::fmod(b.angleDeg - a.angleDeg, 360.0f);
    // Turns the shorter way: from 350 to 10 degrees the raw difference of -340 becomes 20, and
    // halfway the angle is 360. The result may therefore lie outside 0 to 360.
    if (turn > 180.0f) turn -= 360.0f;
    if (turn < -180.0f) turn += 360.0f;
    return RaceRecording::Pose{t, a.x + (b.x - a.x) * k, a.y + (b.y - a.y) * k, a.angleDeg + turn * k};
}

// Takes the first pose at or beyond x, so a car that rolls back and passes the place again is
// timed by its first passing. With 98 m at 6.0 s and 103 m at 6.1 s, x = 100 gives k = 0.4 and
// 6.04 s. A run that stops short of x has no time.
std::optional<float> GhostTimeAtX(const std::vector<RaceRecording::Pose>& ghost, float x) {
    for (std::size_t i = 0; i < ghost.size(); ++i) {
        if (ghost[i].x < x) continue;
        if (i == 0) return ghost[0].timeSec;
        const RaceRecording::Pose& a = ghost[i - 1];
        const RaceRecording::Pose& b = ghost[i];
        const float span = b.x - a.x;
        const float k = span > 0.0f ? (x - a.x) / span : 1.0f;
        return a.timeSec + (b.timeSec - a.timeSec) * k;
    }
    return std::nullopt;
}
