#pragma once
// Platform services behind one small interface: the parts of the game that differ between a
// desktop and a phone.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace eng::Platform {

std::string HostName();
// The device's IPv4 addresses as dotted text, loopback excluded when others exist.
std::vector<std::string> IPv4Addresses();
// Opens a web address in the user's browser; false when it could not. Only http and https.
bool OpenURL(std::string_view url);
// true keeps the screen awake; false hands it back to the system setting.
void KeepScreenAwake(bool keepAwake);
bool IsScreenKeptAwake();
// "0.1.0", from the project version.
std::string VersionText();
// Ends the application at the end of the frame.
void Quit();
// The per-user folder for saves ($XDG_DATA_HOME/crestrun or ~/.local/share/crestrun).
std::filesystem::path UserDataFolder();

}  // namespace eng::Platform
