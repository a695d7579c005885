// Platform services that can be checked without a display: web links, folders, addresses.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cstdlib>
#include <optional>

#include "engine/platform/Platform.h"
#include "resources/TempFolder.h"

namespace {

namespace Platform = eng::Platform;

TEST(OpenURL, OnlyWebAddressesReachTheOpener) {
    // Stands in for the system's opener and records what gets through, so no browser starts. The
    // lambda holds a reference to this vector.
    std::vector<std::string> opened;
    Platform::SetUrlOpener([&](std::string_view url) {
        opened.emplace_back(url);
        return true;
    });
    crest_test::LogRecorder log;
    // Other schemes, addresses without a host, and spaces or control characters, which could break
    // a command line. Each refusal must log exactly one error, hence the count below.
    const char* refused[] = {
        "file:///etc/passwd",
        "javascript:alert(1)",
        "JavaScript://%0Aalert(1)",
        "",
        "http://",
        "https:///no-host",
        "ftp://example.com/file",
        "httpx://example.com",
        "/usr/bin/xterm",
        "https://example.com/a b",
        "https://example.com/\n--new-window",
        "https://example.com/\x01",
    };
    for (const char* url : refused) {
        SCOPED_TRACE(url);
        EXPECT_FALSE(Platform::OpenURL(url));
    }
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(log.errors.size(), std::size(refused));

    // The scheme is matched in any letter case, but the address is handed on unchanged.
    for (const char* url : {"https://example.com/crestrun/store", "HTTP://EXAMPLE.COM/?q=1&x=%20"}) {
        SCOPED_TRACE(url);
        EXPECT_TRUE(Platform::OpenURL(url));
        ASSERT_FALSE(opened.empty());
        EXPECT_EQ(opened.back(), url);
    }
    // Has to come before the vector goes out of scope, as the opener would otherwise keep a
    // dangling reference.
    Platform::SetUrlOpener({});
}

// Sets an environment variable for one scope and puts the old value back.
class ScopedEnv {
public:
    // The old value is copied first, because the pointer from getenv may not survive setenv. A
    // null value removes the variable, and an empty m_Old records that it was not set, which
    // differs from set but empty.
    ScopedEnv(const char* name, const char* value) : m_Name(name) {
        if (const char* old = std::getenv(name)) m_Old = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (m_Old)
            setenv(m_Name, m_Old->c_str(), 1);
        else
            unsetenv(m_Name);
    }

private:
    // Kept as a pointer and not copied, so the name must outlive the object; the tests pass
    // literals.
    const char* m_Name;
    std::optional<std::string> m_Old;
};

TEST(UserDataFolder, FollowsXdgDataHomeThenHome) {
    // Declared before the inner scopes, so it holds for all three cases and is restored last.
    ScopedEnv home("HOME", "/home/racer");
    {
        ScopedEnv xdg("XDG_DATA_HOME", "/data/xdg");
        EXPECT_EQ(Platform::UserDataFolder(), std::filesystem::path("/data/xdg/crestrun"));
    }
    {
        ScopedEnv xdg("XDG_DATA_HOME", "relative/is/ignored");
        EXPECT_EQ(Platform::UserDataFolder(), std::filesystem::path("/home/racer/.local/share/crestrun"));
    }
    ScopedEnv xdg("XDG_DATA_HOME", nullptr);
    EXPECT_EQ(Platform::UserDataFolder(), std::filesystem::path("/home/racer/.local/share/crestrun"));
}

TEST(PlatformServices, WorkWithoutVideo) {
    Platform::KeepScreenAwake(true);
    EXPECT_TRUE(Platform::IsScreenKeptAwake());
    Platform::KeepScreenAwake(false);
    EXPECT_FALSE(Platform::IsScreenKeptAwake());

    EXPECT_FALSE(Platform::HostName().empty());
    const auto addresses = Platform::IPv4Addresses();
    ASSERT_FALSE(addresses.empty());
    for (const auto& a : addresses) {
        in_addr parsed{};
        // inet_pton returns 1 just for a well-formed dotted address, 0 for any other text.
        EXPECT_EQ(inet_pton(AF_INET, a.c_str(), &parsed), 1) << a;
    }
    // The build passes the project version in; without it the text would be the placeholder.
    EXPECT_NE(Platform::VersionText(), "0.0.0");
}

}  // namespace
