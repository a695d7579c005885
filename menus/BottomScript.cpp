/*
 * Fills the two footer labels once at start. The address is the last entry of the platform's list
 * that passes a strict dotted-quad test, with the loopback address standing in when no entry does.
 */
#include "menus/BottomScript.h"

#include <charconv>

#include "engine/platform/Platform.h"
#include "menus/MenuWidgets.h"
#include "state/GameController.h"

namespace {

// Four decimal parts of 0..255 separated by dots: an IPv4 address as text.
bool IsDottedQuad(const std::string& text) {
    const char* p = text.data();
    const char* end = text.data() + text.size();
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (p == end || *p != '.') return false;
            ++p;
        }
        unsigned value = 0;
        const auto [next, ec] = std::from_chars(p, end, value);
        // from_chars takes no leading blank or, for an unsigned value, minus sign. The length test
        // refuses "0001", whose value alone would pass, and the range test refuses "256".
        if (ec != std::errc{} || next == p || next - p > 3 || value > 255) return false;
        p = next;
    }
    return p == end;
}

}  // namespace

std::string BottomScript::LastIPv4(const std::vector<std::string>& addresses) {
    std::string last = "127.0.0.1";
    for (const std::string& address : addresses) {
        if (IsDottedQuad(address)) last = address;
    }
    return last;
}

std::string BottomScript::GetIPAddress() { return LastIPv4(eng::Platform::IPv4Addresses()); }

void BottomScript::OnStart() {
    menus::SetText(textIPAddress, "IP Address: " + GetIPAddress());
    menus::SetText(textVersion, GameController::APP_NAME + " - version " + eng::Platform::VersionText());
}
