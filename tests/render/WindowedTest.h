#pragma once
// A test fixture that draws off screen in a hidden window of W x H pixels on
// the test display (Xvfb when there is no other). The window lives for the
// whole test suite; each test gets a fresh renderer and target. Without
// Xvfb installed the tests are skipped; with Xvfb that fails to start they fail.

#include "platform/render/Renderer.h"
#include "platform/window/Window.h"
#include "tests/render/XvfbDisplay.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace render_tests {

template <int W, int H> class WindowedTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string why = EnsureDisplay();
        if (!why.empty()) {
            skipReason_ = why;
            return;
        }
        platform::WindowOptions o;
        o.hidden = true;
        o.vsync = false;
        o.width = W;
        o.height = H;
        window_ = new platform::Window(o);
    }
    static void TearDownTestSuite() {
        delete window_;
        window_ = nullptr;
    }
    void SetUp() override {
        if (!window_) {
            if (XvfbMissing()) {
                GTEST_SKIP() << skipReason_;
            }
            FAIL() << "no display: " << skipReason_;
        }
        renderer_ = std::make_unique<platform::Renderer>();
        target_ = std::make_unique<platform::OffscreenTarget>(W, H);
    }

    static inline platform::Window* window_ = nullptr;
    static inline std::string skipReason_;
    std::unique_ptr<platform::Renderer> renderer_;
    std::unique_ptr<platform::OffscreenTarget> target_;
};

} // namespace render_tests
