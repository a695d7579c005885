#pragma once
// Reading JSON from files a player or a hostile edit may have changed: bounded in size and in
// nesting before anything is built from it, without recursion, and with messages that never print
// a whole value.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/platform/Files.h"

namespace eng::Json {

struct Bounds {
    std::size_t maxBytes;
    int maxDepth;
};
// Content files nest 6 levels at most (a vehicle's parts); 32 leaves room for new content while
// every walk over a document stays shallow.
inline constexpr Bounds kContent{Platform::kMaxContentFileBytes, 32};

// How deeply text nests its lists and objects, counted in one pass without recursion (strings
// and, where allowed, comments skipped); counting stops once past limit.
int NestingDepth(std::string_view text, int limit, bool comments);

struct Parsed {
    nlohmann::json value;               // discarded when why is set
    std::string why;                    // not empty: not read ("nested deeper than 32 levels", ...)
    std::vector<std::string> duplicates;  // keys that appear twice in one object (the last one counts)
};
// Parses text within bounds; never throws.
Parsed Parse(std::string_view text, const Bounds& bounds, bool comments = true);

// Reads file through Platform::ReadInputFile and parses it; why names the file.
Parsed ReadFile(const std::filesystem::path& file, const Bounds& bounds = kContent);

// A value as a message shows it: a number, true/false/null, or a text of at most 40 characters
// as written; lists and objects by their kind and size ("a list of 3", "an object of 2").
std::string Brief(const nlohmann::json& value);

}  // namespace eng::Json
