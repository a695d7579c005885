#pragma once
// Platform services behind one small interface: the parts of the game that differ between a
// desktop and a phone. Everything that is only true of one operating system lives in this folder.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace eng::Platform {

std::string HostName();
// The device's IPv4 addresses as dotted text, loopback excluded when others exist.
std::vector<std::string> IPv4Addresses();
// The subnet broadcast address of each IPv4 interface that is up and not loopback; may be empty.
std::vector<std::string> IPv4BroadcastAddresses();
// Opens a web address in the user's browser; false when it could not. Only http and https.
bool OpenURL(std::string_view url);
// true keeps the screen awake; false hands it back to the system setting.
void KeepScreenAwake(bool keepAwake);
bool IsScreenKeptAwake();
// "0.1.0", from the project version.
std::string VersionText();
// Today on the device's calendar, in its local time zone.
struct CalendarDate {
    int year = 1970;
    int month = 1;  // 1..12
    int day = 1;    // 1..31
};
CalendarDate LocalDate();
// Monotonic wall-clock seconds, for pacing frames.
double WallSeconds();
// Sleeps until WallSeconds() reaches untilSec (returns at once when it has). A plain sleep: it may
// wake a little late, never spins, and the frame schedule absorbs the difference.
void SleepUntil(double untilSec);
// CPU seconds this process has used (all threads), and its peak resident memory in MiB.
double ProcessCpuSeconds();
double PeakResidentMiB();
// Cores this process may run on (its affinity mask where the system has one), at least 1.
int UsableCores();
// Whether drawing can go to a GPU. On a desktop without a GPU device the only GL is a software
// one, which costs more than our own rasteriser and drags a shader compiler into memory.
bool HasGpu();
// Ends the application at the end of the frame.
void Quit();
// Opens the font library on a thread of its own (it brings a dozen libraries of its own), so that
// a window's first text does not wait for it. Once; calls after the first do nothing.
void OpenFontLibraryEarly();
// Ends the process at once with exitCode: the C and C++ streams are flushed and the at_quick_exit
// handlers run, but no destructor does (no static one, no object still alive on any stack).
[[noreturn]] void ExitNow(int exitCode);
// The per-user folder for saves ($XDG_DATA_HOME/crestrun or ~/.local/share/crestrun).
std::filesystem::path UserDataFolder();

// true for "http://host..." and "https://host..." (scheme in any case) without spaces or control
// characters: the only addresses OpenURL hands on.
bool IsWebAddress(std::string_view url);
// Replaces what OpenURL hands an accepted address to (SDL_OpenURL by default); tests pass a
// recorder so no browser opens. An empty function restores the default.
void SetUrlOpener(std::function<bool(std::string_view url)> opener);

// The folder that holds the running program; empty when the system cannot tell.
std::filesystem::path ProgramFolder();
// Files that must not be lost (atomic writes, locks, setting damaged files aside): Files.h.

}  // namespace eng::Platform
