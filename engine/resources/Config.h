#pragma once
// Configuration values from Resources/config.json (advert unit ids, web addresses, network
// settings), overridable from the command line with Set.
//
// Keys are dotted paths into the file's objects: "ads.bannerId" is the member "bannerId" of the
// top-level object "ads"; a top-level member whose own name is the whole key ("ads.bannerId")
// is found first. A value of the other kind converts where it can (the number 7777 reads as the
// text "7777", the text "7777" as the number); anything else reads as the fallback. A missing or
// malformed file logs once and every key reads as its fallback. Main thread only.

#include <string>
#include <string_view>

namespace eng::Config {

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
