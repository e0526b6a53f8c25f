#pragma once
// A display for the rendering tests: the one in DISPLAY when there is one,
// else a private Xvfb server started on a free display number (Xvfb picks it
// itself through -displayfd) and stopped at the end of the test program.
// Mesa's software renderer (llvmpipe) draws on it.

#include <string>
#include <vector>

namespace render_tests {

/// Makes sure DISPLAY names a usable X display. Returns an empty string on
/// success, else why there is none (Xvfb missing, or it did not start).
std::string EnsureDisplay();
/// True when the reason EnsureDisplay gave is that Xvfb is not installed.
bool XvfbMissing();

/// Runs a program (no shell) with the test's environment, collecting its
/// standard output and error. Returns the exit code, -1 when it did not run
/// or died from a signal.
int RunProgram(const std::string& program, const std::vector<std::string>& args,
               std::string* output = nullptr);

} // namespace render_tests

/// In a test's SetUp: skips the test when Xvfb is not installed, fails it
/// when there is no display for another reason.
#define RENDER_TESTS_REQUIRE_DISPLAY()                                                                                 \
    do {                                                                                                               \
        std::string whyNoDisplay = render_tests::EnsureDisplay();                                                      \
        if (!whyNoDisplay.empty()) {                                                                                   \
            if (render_tests::XvfbMissing()) {                                                                         \
                GTEST_SKIP() << "rendering tests need Xvfb: " << whyNoDisplay;                                         \
            }                                                                                                          \
            FAIL() << "no display: " << whyNoDisplay;                                                                  \
        }                                                                                                              \
    } while (false)
