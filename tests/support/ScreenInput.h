#pragma once
// A player's hands on the interface in tests: tap an interface element with
// a finger, press a key for one frame.

#include "tests/support/EngineFixture.h"

#include "platform/input/Input.h"
#include "platform/scene/Engine.h"
#include "platform/ui/RectTransform.h"

#include <gtest/gtest.h>

#include <string>

namespace testing_support {

/// A finger press and lift at the centre of an interface element.
inline void Tap(platform::Engine& e, const std::string& path, float dt = 0.02f) {
    platform::SceneObject* element = FindPath(e, path);
    ASSERT_NE(element, nullptr) << path;
    platform::ScreenRect rect = element->GetComponent<platform::RectTransform>()->screenRect();
    platform::Vec2 at = (rect.min + rect.max) * 0.5f;
    e.input().PointerDown(1, at);
    e.RunFrame(dt);
    e.input().PointerUp(1, at);
    e.RunFrame(dt);
}

/// A key pressed on one frame and released before the next.
inline void Press(platform::Engine& e, platform::Key key, float dt = 0.02f) {
    e.input().KeyDown(key);
    e.RunFrame(dt);
    e.input().KeyUp(key);
    e.RunFrame(dt);
}

} // namespace testing_support
