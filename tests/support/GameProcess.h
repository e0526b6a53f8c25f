#pragma once
// Runs the unhooked executable as a user does, for the end-to-end tests.

#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace testing_support {

struct GameResult {
    int code = -1;   ///< the exit code (-1: did not exit normally)
    std::string out; ///< standard output and error together
};

/// Runs a command line that the tests write themselves.
inline GameResult RunCommand(const std::string& command) {
    std::string cmd = command + " 2>&1";
    GameResult r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) {
        return r;
    }
    std::array<char, 4096> buf{};
    std::size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) {
        r.out.append(buf.data(), n);
    }
    int status = pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

/// Runs the game with arguments that the tests write themselves.
inline GameResult RunGame(const std::string& args) {
    return RunCommand(std::string(UNHOOKED_BINARY) + " " + args);
}

} // namespace testing_support
