/*
 * Gives the rendering tests an X display and runs programs on it. The first EnsureDisplay call
 * decides for the whole process: it keeps a DISPLAY already set, or starts an Xvfb child, reads
 * the number it picked through a pipe and puts that in the environment. RunProgram passes the
 * environment on, so EnsureDisplay has to come before a program that draws.
 */
#include "tests/render/XvfbDisplay.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace render_tests {

namespace {

// Set by StartXvfb alone; it separates an absent server, which skips tests, from one that failed
// to start.
bool gMissing = false;

std::string FindXvfb() {
    for (const char* dir : {"/usr/bin", "/usr/local/bin", "/bin"}) {
        std::filesystem::path p = std::filesystem::path(dir) / "Xvfb";
        if (access(p.c_str(), X_OK) == 0) {
            return p.string();
        }
    }
    return {};
}

// The server we started; stopped when the test program ends.
struct XvfbServer {
    pid_t pid = -1;
    ~XvfbServer() {
        // The guard matters: kill with pid -1 would signal every process the user may signal.
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};
XvfbServer gServer;

std::string StartXvfb() {
    std::string xvfb = FindXvfb();
    if (xvfb.empty()) {
        gMissing = true;
        return "Xvfb is not installed (Debian package xvfb)";
    }
    int fds[2];
    if (pipe(fds) != 0) {
        return "cannot make a pipe for Xvfb";
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    // The pipe's write end becomes descriptor 3, the number given to -displayfd below.
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> args = {xvfb, "-displayfd",   "3",         "-screen",
                                     "0",  "1920x1080x24", "-nolisten", "tcp"};
    std::vector<char*> argv;
    for (std::string& a : args) {
        // argv points into the strings of args, which must stay unchanged until the spawn.
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, xvfb.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // With the parent's copy closed, a server that dies ends the pipe and read returns 0, instead
    // of the loop waiting out its deadline.
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        return "cannot start Xvfb";
    }
    // Xvfb writes the display number it chose once it accepts clients.
    std::string number;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{fds[0], POLLIN, 0};
        // Waits in slices of 200 ms so the deadline is checked again; "42" and a newline make
        // DISPLAY ":42".
        if (poll(&p, 1, 200) > 0) {
            char c = 0;
            ssize_t n = read(fds[0], &c, 1);
            if (n <= 0 || c == '\n') {
                break;
            }
            number += c;
        }
    }
    close(fds[0]);
    if (number.empty()) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        return "Xvfb did not start";
    }
    setenv("DISPLAY", (":" + number).c_str(), 1);
    // Handed over only on success; the failure path above has already reaped its child.
    gServer.pid = pid;
    return {};
}

} // namespace

std::string EnsureDisplay() {
    // The static runs the lambda once, so a failure is remembered too and not retried.
    static const std::string why = [] {
        // Mesa's software rasteriser, the same on every machine.
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
        const char* display = std::getenv("DISPLAY");
        if (display && *display) {
            return std::string();
        }
        return StartXvfb();
    }();
    return why;
}

bool XvfbMissing() {
    return gMissing;
}

// Output goes to a temporary file, not a pipe, so a program that prints a lot cannot block while
// the parent waits for its exit.
int RunProgram(const std::string& program, const std::vector<std::string>& args, std::string* output) {
    char pattern[] = "/tmp/unhooked-render-XXXXXX";
    int fd = mkstemp(pattern);
    if (fd < 0) {
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fd, 1);
    posix_spawn_file_actions_adddup2(&actions, fd, 2);
    std::vector<std::string> all = {program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (rc == 0) {
        // A signal can interrupt the wait, which is then simply repeated.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    if (output) {
        output->clear();
        // The child shares this file offset and left it after its output, so reading starts with a
        // rewind.
        lseek(fd, 0, SEEK_SET);
        char buf[4096];
        ssize_t n = 0;
        while ((n = read(fd, buf, sizeof buf)) > 0) {
            output->append(buf, static_cast<std::size_t>(n));
        }
    }
    close(fd);
    unlink(pattern);
    if (rc != 0 || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

} // namespace render_tests
