/*
 * Checks which addresses may be handed to the system's opener, and how they are handed over. The
 * first part runs a table through IsOpenableUrl. The rest puts a recording script first in line by
 * pointing PATH at a temporary folder, calls OpenUrlWithSystem, and reads back what the script was
 * given.
 */
#include "platform/system/Url.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

TEST(Url, OnlyWebAddressesAreOpenable) {
    struct Case {
        std::string url;
        bool openable;
    };
    const Case cases[] = {
        {"http://example.com", true},
        {"https://example.com/privacy?lang=en#top", true},
        {"HTTPS://EXAMPLE.COM", true},
        {"HtTp://x", true},
        {"http://x; rm -rf /", true}, // one argument to the opener, never a shell line
        {"https://x/$(reboot)`id`", true},
        {"", false},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"ftp://example.com", false},
        {"mailto:someone@example.com", false},
        {"http:/example.com", false},
        {"http://", false},
        {"https:///path", false},
        {" http://example.com", false},
        {"-http://example.com", false},
        {"example.com", false},
        {"http://example.com\n--help", false},
        {"http://example.com\r", false},
        {std::string("http://exa\0mple.com", 19), false},
        {"http://example.com\x7f", false},
        {"httpx://example.com", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::IsOpenableUrl(c.url), c.openable) << c.url;
    }
}

// Replaces xdg-open on the PATH by a script that records its arguments.
class FakeOpener : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "unhooked-url-XXXXXX").string();
        // mkdtemp writes the final name over the X's in this same string, so dir is taken from it
        // afterwards.
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        const char* path = std::getenv("PATH");
        // Copied, because the pointer from getenv may no longer hold after setenv.
        savedPath = path ? path : "";
    }
    void TearDown() override {
        ::setenv("PATH", savedPath.c_str(), 1);
        // With an error code remove_all does not throw, so a failed cleanup does not fail the
        // test.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    void InstallOpener() {
        fs::path script = dir / "xdg-open";
        // The script writes args.tmp and then renames it, so a reader that sees args sees all of
        // it. mv has its full path because PATH holds nothing but the temporary folder by then.
        std::ofstream(script) << "#!/bin/sh\n"
                              << "printf '%s\\n' \"$#\" \"$1\" > '" << (dir / "args.tmp").string() << "'\n"
                              << "/bin/mv '" << (dir / "args.tmp").string() << "' '"
                              << (dir / "args").string() << "'\n"
                              << "echo 'noise on the game output'\n";
        fs::permissions(script, fs::perms::owner_all);
    }
    // The opener runs on its own; wait (generously) for its record.
    std::string Recorded() {
        // At most 1000 waits of 10 ms, about 10 seconds. If no record appears the result is an
        // empty string, and the comparison fails.
        for (int i = 0; i < 1000 && !fs::exists(dir / "args"); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::ifstream in(dir / "args");
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    fs::path dir;
    std::string savedPath;
};

TEST_F(FakeOpener, AddressIsPassedAsOneArgument) {
    InstallOpener();
    ::setenv("PATH", dir.c_str(), 1);
    EXPECT_TRUE(platform::OpenUrlWithSystem("http://x; rm -rf /"));
    // The first line is the script's argument count: 1 shows that the spaces and the semicolon did
    // not split the address.
    EXPECT_EQ(Recorded(), "1\nhttp://x; rm -rf /\n");
}

TEST_F(FakeOpener, RefusedAddressesStartNothing) {
    InstallOpener();
    ::setenv("PATH", dir.c_str(), 1);
    for (const char* url : {"", "javascript:alert(1)", "file:///etc/passwd"}) {
        EXPECT_FALSE(platform::OpenUrlWithSystem(url)) << url;
    }
    // A real address afterwards is the only one the opener sees.
    EXPECT_TRUE(platform::OpenUrlWithSystem("https://example.com"));
    EXPECT_EQ(Recorded(), "1\nhttps://example.com\n");
}

TEST_F(FakeOpener, MissingOpenerIsReportedAsNotStarted) {
    ::setenv("PATH", dir.c_str(), 1); // a folder without xdg-open
    EXPECT_FALSE(platform::OpenUrlWithSystem("https://example.com"));
}

} // namespace
