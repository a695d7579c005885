#pragma once
// The preference file: {"version":1,"values":{"coins":{"i":500},"bestTime":{"f":41.5},"name":{"s":"Player"}}}.
// Each value names its type so an int stays an int. Floats that JSON cannot hold (NaN, infinities)
// are written as the texts "nan", "inf" and "-inf" under "f".
//
// Reading never gives up on a file while one entry of it can still be read: a file damaged in its
// syntax (cut short, a stray byte, a literal such as NaN or 1e400, bytes that are not UTF-8, a
// nesting bomb) is searched entry by entry, and what is whole before and after the damage is kept.

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace eng::SaveFormat {

using Value = std::variant<int, float, std::string>;
using Values = std::map<std::string, Value, std::less<>>;

inline constexpr int kVersion = 1;
// A save holds about a hundred keys, a few KB. 1 MiB is hundreds of times that and still reads,
// parses and copies in milliseconds on a phone; a larger file is not a save this game wrote.
inline constexpr std::size_t kMaxFileBytes = std::size_t{1} << 20;
// The format nests three levels (the file, "values", an entry).
inline constexpr int kMaxDepth = 8;

struct Read {
    enum class Kind {
        Clean,     // every entry read
        Damaged,   // some entries read; what was lost is in why and dropped
        Unusable,  // nothing could be read
        Newer,     // a later game's save: values holds what this game understands of it
    };
    Kind kind = Kind::Clean;
    Values values;
    std::vector<std::string> dropped;  // keys of entries that are not a typed value, or given twice
    std::string why;                   // what was wrong, for the log
    long long version = kVersion;
};
Read Parse(std::string_view bytes);

// The file's bytes for values.
std::string Write(const Values& values);

}  // namespace eng::SaveFormat
