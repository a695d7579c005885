/*
 * Translates between the map of preference values and the JSON text of a save. Write wraps each
 * value in an object whose single key is its type letter. Parse first tries a strict JSON read and
 * takes the entries through ReadEntry; when the text does not parse or its outer shape is wrong,
 * Salvage searches the raw bytes with a Cursor instead. Both ways fill the same Read, whose kind
 * tells the caller how far the result can be relied on.
 */
#include "engine/resources/SaveFormat.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

#include <nlohmann/json.hpp>

#include "engine/resources/JsonRead.h"

namespace eng::SaveFormat {
namespace {

// Reads back the words WriteFloat puts in place of a number. The match is exact, so any other text
// gives nullopt and the entry is refused.
std::optional<float> FloatFromText(std::string_view text) {
    if (text == "nan") return std::numeric_limits<float>::quiet_NaN();
    if (text == "inf") return std::numeric_limits<float>::infinity();
    if (text == "-inf") return -std::numeric_limits<float>::infinity();
    return std::nullopt;
}

// A double as the float it rounds to; beyond the float range, an infinity (a plain conversion
// would be undefined there).
float ToFloat(double v) {
    // NaN fails both comparisons and reaches the cast, which keeps it NaN.
    constexpr double kMax = std::numeric_limits<float>::max();
    if (v > kMax) return std::numeric_limits<float>::infinity();
    if (v < -kMax) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(v);
}

// JSON has no number for NaN or an infinity, and the library would write null, which ReadEntry
// refuses. As words they survive a round trip.
nlohmann::json WriteFloat(float f) {
    if (std::isnan(f)) return "nan";
    if (std::isinf(f)) return f > 0 ? "inf" : "-inf";
    // Through double: 17 significant digits bring the same float back.
    return static_cast<double>(f);
}

// One entry, {"i": 5}, {"f": 41.5} or {"s": "text"}; nullopt for anything else.
std::optional<Value> ReadEntry(const nlohmann::json& entry) {
    // With two members, as in {"i": 5, "f": 1.0}, there would be no telling which one counts, so
    // the entry is refused.
    if (!entry.is_object() || entry.size() != 1) return std::nullopt;
    // Not a structured binding to *items().begin(): that iterator is a temporary, and the key it
    // hands out dies with it.
    const auto first = entry.begin();
    const std::string& type = first.key();
    const nlohmann::json& v = first.value();
    // The library holds a parsed number without a minus sign as unsigned, and is_number_integer is
    // true for those as well, so this test comes first. 3000000000 is above the int limit of
    // 2147483647 and ends at the nullopt below instead of wrapping to a negative value; 5.0 is
    // held as a float and is refused too.
    if (type == "i" && v.is_number_unsigned()) {
        const auto wide = v.get<unsigned long long>();
        if (wide <= static_cast<unsigned long long>(std::numeric_limits<int>::max())) return static_cast<int>(wide);
    } else if (type == "i" && v.is_number_integer()) {
        const auto wide = v.get<long long>();
        if (wide >= std::numeric_limits<int>::min() && wide <= std::numeric_limits<int>::max())
            return static_cast<int>(wide);
    } else if (type == "f" && v.is_number()) {
        // A double beyond the float range is an infinity, which the readers of the key check.
        return ToFloat(v.get<double>());
    } else if (type == "f" && v.is_string()) {
        if (auto f = FloatFromText(v.get_ref<const std::string&>())) return *f;
    } else if (type == "s" && v.is_string()) {
        return v.get<std::string>();
    }
    return std::nullopt;
}

// --- The search through a damaged file -------------------------------------------------------

void AppendUtf8(std::string& out, unsigned cp) {
    // The first byte carries the length and the top bits, each further byte six more bits: U+20AC
    // becomes E2 82 AC. Callers replace surrogates beforehand, and a joined pair reaches 0x10FFFF
    // at the highest, so four bytes are enough.
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

constexpr unsigned kReplacement = 0xFFFD;

// The length of the well-formed UTF-8 character at s[i], or 0.
std::size_t Utf8Length(std::string_view s, std::size_t i) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned c = b(i);
    // C0 and C1 could only begin an overlong form and F5 upwards lies beyond U+10FFFF, so none of
    // them counts as a first byte.
    std::size_t n = c < 0x80 ? 1 : (c >= 0xC2 && c <= 0xDF) ? 2 : (c >= 0xE0 && c <= 0xEF) ? 3 : (c >= 0xF0 && c <= 0xF4) ? 4 : 0;
    if (n == 0 || i + n > s.size()) return 0;
    for (std::size_t k = 1; k < n; ++k)
        if ((b(i + k) & 0xC0) != 0x80) return 0;
    // The second byte decides the remaining bad forms: after E0 or F0 a low one is an overlong
    // form, after ED a high one is a surrogate, after F4 a high one is beyond U+10FFFF.
    if (n == 3 && ((c == 0xE0 && b(i + 1) < 0xA0) || (c == 0xED && b(i + 1) >= 0xA0))) return 0;
    if (n == 4 && ((c == 0xF0 && b(i + 1) < 0x90) || (c == 0xF4 && b(i + 1) >= 0x90))) return 0;
    return n;
}

// A reading position in bytes it does not own. After a failed read i may stand anywhere inside the
// attempt, so a caller that wants to go on starts a new Cursor from its own index.
struct Cursor {
    std::string_view s;
    std::size_t i = 0;

    void SkipSpace() {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) ++i;
    }
    bool Eat(char c) {
        SkipSpace();
        if (i >= s.size() || s[i] != c) return false;
        ++i;
        return true;
    }
    std::optional<unsigned> Hex4() {
        if (i + 4 > s.size()) return std::nullopt;
        unsigned v = 0;
        const auto [end, ec] = std::from_chars(s.data() + i, s.data() + i + 4, v, 16);
        // from_chars stops at the first character that is no hex digit, so "12G4" ends early and
        // is refused. i moves only on success.
        if (ec != std::errc{} || end != s.data() + i + 4) return std::nullopt;
        i += 4;
        return v;
    }
    // A JSON string at i; bytes that are not UTF-8 become U+FFFD. nullopt at a line break or a
    // control character, which no string of the writer holds: the damage is there.
    std::optional<std::string> String() {
        SkipSpace();
        if (i >= s.size() || s[i] != '"') return std::nullopt;
        ++i;
        std::string out;
        while (i < s.size()) {
            const unsigned char c = static_cast<unsigned char>(s[i]);
            if (c == '"') {
                ++i;
                return out;
            }
            if (c < 0x20) return std::nullopt;
            if (c == '\\') {
                if (++i >= s.size()) return std::nullopt;
                const char e = s[i++];
                switch (e) {
                    case '"': out += '"'; break;
                    case '\\': out += '\\'; break;
                    case '/': out += '/'; break;
                    case 'b': out += '\b'; break;
                    case 'f': out += '\f'; break;
                    case 'n': out += '\n'; break;
                    case 'r': out += '\r'; break;
                    case 't': out += '\t'; break;
                    case 'u': {
                        std::optional<unsigned> cp = Hex4();
                        if (!cp) return std::nullopt;
                        if (*cp >= 0xD800 && *cp < 0xDC00 && i + 1 < s.size() && s[i] == '\\' && s[i + 1] == 'u') {
                            i += 2;
                            const std::optional<unsigned> low = Hex4();
                            if (low && *low >= 0xDC00 && *low < 0xE000)
                                cp = 0x10000 + ((*cp - 0xD800) << 10) + (*low - 0xDC00);
                            else
                                cp = kReplacement;
                        } else if (*cp >= 0xD800 && *cp < 0xE000) {
                            // Half a pair on its own has no UTF-8 form.
                            cp = kReplacement;
                        }
                        AppendUtf8(out, *cp);
                        break;
                    }
                    default: return std::nullopt;
                }
                continue;
            }
            const std::size_t n = Utf8Length(s, i);
            if (n == 0) {
                AppendUtf8(out, kReplacement);
                // Only the bad byte is skipped, so a sound character right behind it is kept.
                ++i;
            } else {
                out.append(s.substr(i, n));
                i += n;
            }
        }
        // The bytes ran out before the closing quote, as in a file cut short.
        return std::nullopt;
    }
    // A bare token: a number, or a word such as NaN or Infinity.
    std::string_view Token() {
        SkipSpace();
        const std::size_t start = i;
        while (i < s.size() && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '-' || s[i] == '+' || s[i] == '.'))
            ++i;
        // May be empty, when i stands at a brace or quote; callers must check for that.
        return s.substr(start, i - start);
    }
};

std::optional<float> FloatFromToken(std::string_view token) {
    // from_chars takes no leading plus.
    if (!token.empty() && token[0] == '+') token.remove_prefix(1);
    double v = 0;
    const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), v);
    if (end != token.data() + token.size() || token.empty()) return std::nullopt;
    // from_chars leaves v unchanged here, so the text has to tell which end of the range was
    // passed. A minus behind the e means too small; one at the front is the sign: -1e400 gives
    // minus infinity.
    if (ec == std::errc::result_out_of_range) {
        // 1e400 is an infinity, 1e-400 a zero.
        const bool tiny = token.find_first_of("eE") != std::string_view::npos &&
                          token.find('-', token.find_first_of("eE")) != std::string_view::npos;
        const bool negative = token[0] == '-';
        if (tiny) return negative ? -0.0f : 0.0f;
        return negative ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
    }
    if (ec != std::errc{}) return std::nullopt;
    return ToFloat(v);
}

// An entry "key": {"t": value} starting at c.i; on success c.i is past it.
std::optional<std::pair<std::string, Value>> MatchEntry(Cursor& c) {
    // Succeeds only on a complete entry with one known type letter and its closing brace. The
    // brace matters: without it, {"i": 12 cut off from 1234 would pass as 12.
    std::optional<std::string> key = c.String();
    if (!key || !c.Eat(':') || !c.Eat('{')) return std::nullopt;
    const std::optional<std::string> type = c.String();
    if (!type || (*type != "i" && *type != "f" && *type != "s") || !c.Eat(':')) return std::nullopt;
    c.SkipSpace();
    std::optional<Value> value;
    if (c.i < c.s.size() && c.s[c.i] == '"') {
        const std::optional<std::string> text = c.String();
        if (!text) return std::nullopt;
        // A quoted value under "i" leaves value empty, and the check at the end refuses it.
        if (*type == "s") value = *text;
        if (*type == "f")
            if (const auto f = FloatFromText(*text)) value = *f;
    } else {
        const std::string_view token = c.Token();
        if (*type == "i") {
            int v = 0;
            // The whole token must be an int: 12.5 stops at the dot and 3000000000 is out of
            // range, so both are refused, as in ReadEntry.
            const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), v);
            if (!token.empty() && ec == std::errc{} && end == token.data() + token.size()) value = v;
        } else if (*type == "f") {
            if (const auto f = FloatFromToken(token)) value = *f;
            // JSON has no such words, but a hand edit or another writer may use them.
            else if (token == "NaN" || token == "nan") value = std::numeric_limits<float>::quiet_NaN();
            else if (token == "Infinity") value = std::numeric_limits<float>::infinity();
            else if (token == "-Infinity") value = -std::numeric_limits<float>::infinity();
        }
    }
    if (!value || !c.Eat('}')) return std::nullopt;
    return std::pair{std::move(*key), std::move(*value)};
}

// Works on the raw bytes, so that a version can be found even when the JSON around it does not
// parse.
std::optional<long long> FindVersion(std::string_view bytes) {
    const std::size_t at = bytes.find("\"version\"");
    if (at == std::string_view::npos) return std::nullopt;
    // 9 is the length of "version" with its two quotes.
    Cursor c{bytes, at + 9};
    if (!c.Eat(':')) return std::nullopt;
    const std::string_view token = c.Token();
    long long v = 0;
    const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), v);
    if (token.empty() || ec != std::errc{} || end != token.data() + token.size()) return std::nullopt;
    return v;
}

// Every whole entry of a damaged file, in one pass; a key given twice keeps its last entry, as a
// sound file would, and is named among the dropped.
void Salvage(std::string_view bytes, Read& out) {
    for (std::size_t i = 0; i < bytes.size();) {
        // A quote behind a backslash belongs to the inside of a text and cannot open a key.
        if (bytes[i] != '"' || (i > 0 && bytes[i - 1] == '\\')) {
            ++i;
            continue;
        }
        Cursor c{bytes, i};
        if (auto entry = MatchEntry(c)) {
            if (out.values.count(entry->first)) out.dropped.push_back(entry->first + " (given twice)");
            out.values.insert_or_assign(std::move(entry->first), std::move(entry->second));
            // Going on behind the entry keeps its own text from being searched, so a stored text
            // that looks like an entry is not taken for one.
            i = c.i;
        } else {
            // Moves one byte only, because a good entry may begin inside the failed attempt: at
            // "values": {"coins": {"i": 5}} the match from "values" fails on the type "coins", and
            // a later step finds "coins" itself.
            ++i;
        }
    }
}

}  // namespace

Read Parse(std::string_view bytes) {
    Read out;
    const Json::Parsed parsed = Json::Parse(bytes, {kMaxFileBytes, kMaxDepth}, /*comments=*/false);
    const nlohmann::json& root = parsed.value;
    // The contains tests must come first: root is const, and [] on a const object requires the key
    // to exist.
    if (parsed.why.empty() && root.is_object() && root.contains("version") && root.contains("values")) {
        const nlohmann::json& version = root["version"];
        const nlohmann::json& values = root["values"];
        // The type test guards get, which throws when the version is, say, a text.
        const bool known = version.is_number_integer() && version.get<long long>() == kVersion;
        const bool newer = version.is_number_integer() && version.get<long long>() > kVersion;
        if ((known || newer) && values.is_object()) {
            for (auto it = values.begin(); it != values.end(); ++it) {
                // A bad entry costs only itself; its key is noted and the loop goes on.
                if (auto value = ReadEntry(it.value()))
                    out.values.emplace(it.key(), std::move(*value));
                else
                    out.dropped.push_back(it.key());
            }
            if (newer) {
                out.kind = Read::Kind::Newer;
                out.version = version.get<long long>();
                // Entries this game cannot read are to be expected in a newer save, so they are
                // not reported as losses.
                out.dropped.clear();
                return out;
            }
            // The value of a repeated key stays in values, but the repeat alone is enough to make
            // the file Damaged.
            for (const std::string& key : parsed.duplicates) out.dropped.push_back(key + " (given twice)");
            if (!out.dropped.empty()) {
                out.kind = Read::Kind::Damaged;
                out.why = "bad entries";
            }
            return out;
        }
        out.values.clear();
        out.dropped.clear();
        // Reached by a version below kVersion or one that is no integer, as well as by values of
        // the wrong type. The entries may still be sound, so the search below gets its turn.
        out.why = !values.is_object() ? "values is not an object" : "unknown version " + Json::Brief(version);
    } else {
        out.why = !parsed.why.empty()                                  ? parsed.why
                  : root.is_object()                                  ? "no version and values"
                                                                      : "not an object";
    }
    if (bytes.empty()) out.why = "empty file";
    const std::optional<long long> version = FindVersion(bytes);
    Salvage(bytes, out);
    // Tested before the damage verdict, so a newer save that is also broken still counts as Newer,
    // even when no entry was found.
    if (version && *version > kVersion) {
        out.kind = Read::Kind::Newer;
        out.version = *version;
        out.dropped.clear();
        return out;
    }
    // A single recovered entry makes the file Damaged rather than Unusable.
    out.kind = out.values.empty() ? Read::Kind::Unusable : Read::Kind::Damaged;
    return out;
}

std::string Write(const Values& values) {
    // Starts as an object because a default json is null: an empty map would then be written as
    // "values": null, which Parse does not accept.
    nlohmann::json entries = nlohmann::json::object();
    // The double braces matter: a list of pairs that begin with a text becomes an object, {"i":
    // 5}, while single braces would give the array ["i", 5].
    for (const auto& [key, value] : values) {
        if (const int* i = std::get_if<int>(&value))
            entries[key] = {{"i", *i}};
        else if (const float* f = std::get_if<float>(&value))
            entries[key] = {{"f", WriteFloat(*f)}};
        else
            entries[key] = {{"s", std::get<std::string>(value)}};
    }
    const nlohmann::json root = {{"version", kVersion}, {"values", std::move(entries)}};
    // Texts typed by a player may not be valid UTF-8; replace bad bytes rather than throw.
    return root.dump(1, '\t', false, nlohmann::json::error_handler_t::replace) + "\n";
}

}  // namespace eng::SaveFormat
