/*
 * Decides whether a web address may be opened and hands it to xdg-open in a separate process. The
 * check comes before any process is made, and a failed start is logged and returned as false. The
 * caller, a short-lived child and the opener share one pipe: an errno value read from it means the
 * start failed, and end of file without data is taken as success.
 */
#include "platform/system/Url.h"

#include "platform/system/Log.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace platform {
namespace {

// Only `text` is folded to lower case, so `prefix` must be given in lower case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) {
        return false;
    }
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
        if (c != prefix[i]) {
            return false;
        }
    }
    return true;
}

// In the opener's process: never returns. Reports a failed start through
// `report` (closed on a successful exec).
[[noreturn]] void RunOpener(const std::string& url, int report) {
    int devNull = ::open("/dev/null", O_RDWR);
    if (devNull >= 0) {
        ::dup2(devNull, STDIN_FILENO);
        ::dup2(devNull, STDOUT_FILENO);
        ::dup2(devNull, STDERR_FILENO);
    }
    char program[] = "xdg-open";
    char* argv[] = {program, const_cast<char*>(url.c_str()), nullptr};
    ::execvp(program, argv);
    // Reached only when exec failed; errno is kept before another call can change it.
    int err = errno;
    [[maybe_unused]] ssize_t n = ::write(report, &err, sizeof err);
    ::_exit(127);
}

} // namespace

bool IsOpenableUrl(std::string_view url) {
    size_t rest = 0;
    if (StartsWithNoCase(url, "https://")) {
        rest = 8;
    } else if (StartsWithNoCase(url, "http://")) {
        rest = 7;
    } else {
        return false;
    }
    if (rest >= url.size() || url[rest] == '/' || url[rest] == '?' || url[rest] == '#') {
        return false; // no host
    }
    for (char c : url) {
        // Where char is signed, bytes from 0x80 up (UTF-8 text) are negative and would pass for
        // control characters without the cast.
        auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f) {
            return false;
        }
    }
    return true;
}

bool OpenUrlWithSystem(const std::string& url) {
    if (url.empty()) {
        return false;
    }
    if (!IsOpenableUrl(url)) {
        Log::Warning("OpenUrl: refused to open \"" + url + "\": only http and https addresses are opened");
        return false;
    }
    // The opener runs as a grandchild, so that it is never left as a zombie
    // of the game: the child starts it and leaves at once. A pipe closed on
    // exec tells whether it started.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        Log::Warning(std::string("OpenUrl: cannot start the opener: ") + std::strerror(errno));
        return false;
    }
    pid_t child = ::fork();
    if (child == 0) {
        ::close(report[0]);
        ::setsid();
        pid_t opener = ::fork();
        if (opener == 0) {
            RunOpener(url, report[1]);
        }
        if (opener < 0) {
            int err = errno;
            [[maybe_unused]] ssize_t n = ::write(report[1], &err, sizeof err);
        }
        ::_exit(0);
    }
    ::close(report[1]);
    if (child < 0) {
        int err = errno;
        ::close(report[0]);
        Log::Warning(std::string("OpenUrl: cannot start the opener: ") + std::strerror(err));
        return false;
    }
    // Reaps the child, which exits right after its own fork, so this does not wait for the opener.
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    int err = 0;
    ssize_t got = 0;
    // Blocks until an error arrives or every write end is closed: the caller's above, the child's
    // by its exit, the opener's by exec. Had the caller kept its own end open, a successful start
    // would hang here.
    do {
        got = ::read(report[0], &err, sizeof err);
    } while (got < 0 && errno == EINTR);
    ::close(report[0]);
    if (got > 0) {
        Log::Warning(std::string("OpenUrl: cannot start xdg-open: ") + std::strerror(err));
        return false;
    }
    return true;
}

} // namespace platform
