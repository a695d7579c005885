#pragma once
// Configuration values from Resources/config.json (advert unit ids, web addresses, network
// settings), overridable from the command line with Set.
//
// Keys are dotted paths into the file's objects: "ads.bannerId" is the member "bannerId" of the
// top-level object "ads"; a top-level member whose own name is the whole key ("ads.bannerId")
// is found first. A value of the other kind converts where it can (the number 7777 reads as the
// text "7777", the text "7777" as the number); anything else reads as the fallback. A missing or
// malformed file logs once and every key reads as its fallback. Main thread only.
//
// The typed keys below are the way in for new code: a key, its default and its range in one place.

#include <string>
#include <string_view>
#include <vector>

namespace eng::Config {

// Typed keys: each is declared once by the code that owns it, with its built-in default and what
// a good value is, e.g.
//   constexpr Config::IntKey kPort{"network.port", 7777, 1, 65535};
//   const int port = Config::Get(kPort);
// A value of the wrong kind or outside the range reads as the default (Check says why), so a
// damaged file never reaches the game.
struct IntKey {
    std::string_view path;
    int fallback;
    int min;
    int max;
};
struct TextKey {
    std::string_view path;
    std::string_view fallback;
    // Empty: any text. Otherwise a good value passes, and expected says what one looks like.
    bool (*isValid)(std::string_view value) = nullptr;
    std::string_view expected = {};
};
int Get(const IntKey& key);
std::string Get(const TextKey& key);

// Reads config.json now: the game does this once at start. false when the file is missing or is
// not a JSON object (one log line says so); every key then reads as its built-in default.
bool Load();
// What is wrong with the file for these keys, one message per problem, each naming the file and
// the key: a value of the wrong kind or range, or a key none of them knows (a typo). Overrides
// are not checked; the command line checks its own.
std::vector<std::string> Check(const std::vector<IntKey>& ints, const std::vector<TextKey>& texts);

// Reads config.json from the resource root on first use.
std::string GetString(std::string_view key, std::string_view fallback = {});
int GetInt(std::string_view key, int fallback = 0);
// Overrides key for the rest of the run; an override wins over the file and survives Reload.
void Set(std::string_view key, std::string_view value);
// Reads the file again on next use (after the resource root changed).
void Reload();
// Drops every override (tests).
void ClearOverrides();

}  // namespace eng::Config
