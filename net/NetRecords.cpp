/*
 * Turns the replicated variables of each networked class, and the arguments of its calls, into
 * bytes and back. A Write builds a RecordWriter, which puts the change mask on the wire, and then
 * sends the fields whose bits it finds set. The matching Read gets the mask through ReadMask and
 * tests the same bits in the same order. Nothing here labels a field on the wire, so the two
 * functions of a pair must change together.
 */
#include "net/NetRecords.h"

#include "engine/network/NetworkSystem.h"

namespace NetRecords {
namespace {

// The delta's mask goes out once, before the first changed variable; with nothing changed it
// goes out alone. An initial record has no mask.
class RecordWriter {
public:
    RecordWriter(eng::NetWriter& w, std::uint32_t mask, bool initial) : m_W(w), m_Mask(mask), m_Initial(initial) {
        if (!initial) m_W.PackedUInt(mask);
    }
    // An initial record counts every bit as set whatever the mask says, so each field goes out
    // even when the caller passes 0.
    bool Has(std::uint32_t bit) const { return m_Initial || (m_Mask & bit); }
    eng::NetWriter& W() { return m_W; }
    // A delta with mask 0 has already put that mask on the wire, yet this answers false: the
    // result tells whether variables went out, not whether bytes did.
    bool Wrote() const { return m_Initial || m_Mask != 0; }

private:
    eng::NetWriter& m_W;
    std::uint32_t m_Mask;
    bool m_Initial;
};

// Reading: the mask (every bit for an initial record), refused when it has bits the class
// does not know.
bool ReadMask(eng::NetReader& in, std::uint32_t all, std::uint32_t& mask, bool initial) {
    if (initial) {
        // No mask is on the wire here; filling in every bit lets the field tests in Read serve
        // both kinds of record.
        mask = all;
        return true;
    }
    // With all = 15, a mask of 16 gives 16 & ~15 = 16 and is refused, since no field read would
    // consume what that bit announces. The conditional covers the whole && expression, so a failed
    // mask read ends in Fail() too.
    return in.PackedUInt(mask) && (mask & ~all) == 0 ? true : in.Fail();
}

bool ReadInt(eng::NetReader& in, int& out) {
    std::int32_t v = 0;
    if (!in.PackedInt(v)) return false;
    out = v;
    return true;
}

}  // namespace

void RegisterClasses() {
    eng::NetworkCalls::RegisterClass(kVehicleControllerClass);
    eng::NetworkCalls::RegisterClass(kLobbyPlayerClass);
}

// --- VehicleController ----------------------------------------------------------------------

bool Write(eng::NetWriter& w, const VehicleControllerRecord& r, std::uint32_t mask, bool initial) {
    // This must come before the first field, because the constructor sends the mask. A delta's
    // mask must stay within kAll, or the Read on the other side refuses the record.
    RecordWriter out(w, mask, initial);
    if (out.Has(r.kMovementBit)) w.Float(r.movement);
    if (out.Has(r.kRotationBit)) w.Float(r.rotation);
    return out.Wrote();
}

bool Read(eng::NetReader& in, VehicleControllerRecord& r, std::uint32_t& mask, bool initial) {
    // Fields are read into a copy, so a failure halfway leaves r as it was, and fields whose bits
    // are clear keep their present values. The mask has no such protection: it may already be set
    // when this returns false.
    VehicleControllerRecord v = r;
    if (!ReadMask(in, r.kAll, mask, initial)) return false;
    if ((mask & r.kMovementBit) && !in.Float(v.movement)) return false;
    if ((mask & r.kRotationBit) && !in.Float(v.rotation)) return false;
    r = v;
    return true;
}

// --- PlayerInfo -----------------------------------------------------------------------------

bool Write(eng::NetWriter& w, const PlayerInfoRecord& r, std::uint32_t mask, bool initial) {
    RecordWriter out(w, mask, initial);
    // A delta with mask 5 sends the 5, then rank (1) and colour (4), and nothing for the other six
    // fields.
    if (out.Has(r.kRankBit)) w.PackedInt(r.playerRank);
    if (out.Has(r.kAvatarBit)) w.PackedInt(r.playerAvatar);
    if (out.Has(r.kColorBit)) w.Colour(r.playerColor);
    if (out.Has(r.kIdBit)) w.String(r.playerId);
    if (out.Has(r.kNameBit)) w.String(r.playerName);
    if (out.Has(r.kTimeBit)) w.Float(r.playerTime);
    if (out.Has(r.kDistanceBit)) w.Float(r.playerDistance);
    if (out.Has(r.kFinishBit)) w.Bool(r.isPlayerFinish);
    return out.Wrote();
}

bool Read(eng::NetReader& in, PlayerInfoRecord& r, std::uint32_t& mask, bool initial) {
    PlayerInfoRecord v = r;
    if (!ReadMask(in, r.kAll, mask, initial)) return false;
    if ((mask & r.kRankBit) && !ReadInt(in, v.playerRank)) return false;
    if ((mask & r.kAvatarBit) && !ReadInt(in, v.playerAvatar)) return false;
    if ((mask & r.kColorBit) && !in.Colour(v.playerColor)) return false;
    if ((mask & r.kIdBit) && !in.String(v.playerId)) return false;
    if ((mask & r.kNameBit) && !in.String(v.playerName)) return false;
    if ((mask & r.kTimeBit) && !in.Float(v.playerTime)) return false;
    if ((mask & r.kDistanceBit) && !in.Float(v.playerDistance)) return false;
    if ((mask & r.kFinishBit) && !in.Bool(v.isPlayerFinish)) return false;
    // Reached only once every announced field was read; v is not used again, so its strings can be
    // moved.
    r = std::move(v);
    return true;
}

// --- GameManagerOnline ----------------------------------------------------------------------

bool Write(eng::NetWriter& w, const GameManagerOnlineRecord& r, std::uint32_t mask, bool initial) {
    RecordWriter out(w, mask, initial);
    if (out.Has(r.kServerTimeBit)) w.Float(r.serverTime);
    return out.Wrote();
}

bool Read(eng::NetReader& in, GameManagerOnlineRecord& r, std::uint32_t& mask, bool initial) {
    GameManagerOnlineRecord v = r;
    if (!ReadMask(in, r.kAll, mask, initial)) return false;
    if ((mask & r.kServerTimeBit) && !in.Float(v.serverTime)) return false;
    r = v;
    return true;
}

// --- MenuUIOnline ---------------------------------------------------------------------------

bool Write(eng::NetWriter& w, const MenuUIOnlineRecord& r, std::uint32_t mask, bool initial) {
    RecordWriter out(w, mask, initial);
    // Mask 10 is 2 + 8, so the total of enemies and then the map index follow it.
    if (out.Has(r.kMapDistanceBit)) w.PackedInt(r.iMapDistance);
    if (out.Has(r.kTotalEnemiesBit)) w.PackedInt(r.iTotalEnemies);
    if (out.Has(r.kEnemyLevelBit)) w.PackedInt(r.iEnemyLevel);
    if (out.Has(r.kMapIdxBit)) w.PackedInt(r.iMapIdx);
    return out.Wrote();
}

bool Read(eng::NetReader& in, MenuUIOnlineRecord& r, std::uint32_t& mask, bool initial) {
    MenuUIOnlineRecord v = r;
    if (!ReadMask(in, r.kAll, mask, initial)) return false;
    if ((mask & r.kMapDistanceBit) && !ReadInt(in, v.iMapDistance)) return false;
    if ((mask & r.kTotalEnemiesBit) && !ReadInt(in, v.iTotalEnemies)) return false;
    if ((mask & r.kEnemyLevelBit) && !ReadInt(in, v.iEnemyLevel)) return false;
    if ((mask & r.kMapIdxBit) && !ReadInt(in, v.iMapIdx)) return false;
    r = v;
    return true;
}

// --- LobbyPlayer ----------------------------------------------------------------------------

bool Write(eng::NetWriter& w, const LobbyPlayerRecord& r, std::uint32_t mask, bool initial) {
    RecordWriter out(w, mask, initial);
    // The bits belong to this record alone: the name is 1 here but 16 in PlayerInfoRecord, so a
    // mask means nothing without its record type.
    if (out.Has(r.kNameBit)) w.String(r.playerName);
    if (out.Has(r.kColorBit)) w.Colour(r.playerColor);
    if (out.Has(r.kAvatarBit)) w.PackedInt(r.playerAvatar);
    if (out.Has(r.kIdBit)) w.String(r.playerId);
    return out.Wrote();
}

bool Read(eng::NetReader& in, LobbyPlayerRecord& r, std::uint32_t& mask, bool initial) {
    LobbyPlayerRecord v = r;
    if (!ReadMask(in, r.kAll, mask, initial)) return false;
    if ((mask & r.kNameBit) && !in.String(v.playerName)) return false;
    if ((mask & r.kColorBit) && !in.Colour(v.playerColor)) return false;
    if ((mask & r.kAvatarBit) && !ReadInt(in, v.playerAvatar)) return false;
    if ((mask & r.kIdBit) && !in.String(v.playerId)) return false;
    r = std::move(v);
    return true;
}

// --- Call arguments -------------------------------------------------------------------------

void WriteAvatarArgs(eng::NetWriter& w, int avatar) { w.PackedInt(avatar); }
bool ReadAvatarArgs(eng::NetReader& in, int& avatar) { return ReadInt(in, avatar); }

void WriteTextArgs(eng::NetWriter& w, const std::string& text) { w.String(text); }
bool ReadTextArgs(eng::NetReader& in, std::string& text) { return in.String(text); }

void WriteVehicleArgs(eng::NetWriter& w, const std::string& playerId, const std::string& vehicleId) {
    w.String(playerId);
    w.String(vehicleId);
}
bool ReadVehicleArgs(eng::NetReader& in, std::string& playerId, std::string& vehicleId) {
    // The && stops at the first failure, so playerId may already be changed when vehicleId fails;
    // use the two only after true.
    return in.String(playerId) && in.String(vehicleId);
}

void WriteCountdownArgs(eng::NetWriter& w, int seconds) { w.PackedInt(seconds); }
bool ReadCountdownArgs(eng::NetReader& in, int& seconds) { return ReadInt(in, seconds); }

}  // namespace NetRecords
