#pragma once
// Behaviours that only tests use: they write every hook they receive into a
// shared journal, so that tests can read back the order of things.

#include "platform/reflect/Reflect.h"
#include "platform/scene/Engine.h"

#include <string>
#include <vector>

namespace testing_support {

/// The hooks seen, as "label:hook" lines.
std::vector<std::string>& Journal();

class HookRecorder : public platform::Behaviour {
public:
    std::string label;
    platform::Ref<platform::SceneObject> buddy;
    int calls = 0;

    void onCreated() override { Journal().push_back(label + ":created"); }
    void onEnabled() override { Journal().push_back(label + ":enabled"); }
    void onDisabled() override { Journal().push_back(label + ":disabled"); }
    void onFirstFrame() override { Journal().push_back(label + ":first"); }
    void onFrame() override { Journal().push_back(label + ":frame"); }
    void onDestroyed() override { Journal().push_back(label + ":destroyed"); }

    void Ping() {
        ++calls;
        Journal().push_back(label + ":Ping");
    }
    void Add(int n) { calls += n; }
    platform::Routine Blink();

    static void Reflect(platform::TypeBuilder<HookRecorder>& t);
};

/// Activates `target` from inside its own creation hook.
class ActivateOnCreate : public platform::Behaviour {
public:
    std::string label;
    platform::Ref<platform::SceneObject> target;
    void onCreated() override;
    static void Reflect(platform::TypeBuilder<ActivateOnCreate>& t);
};

/// Records like HookRecorder, with a creation priority that puts it first.
class PriorityRecorder : public platform::Behaviour {
public:
    std::string label;
    void onCreated() override { Journal().push_back(label + ":created"); }
    void onFirstFrame() override { Journal().push_back(label + ":first"); }
    static void Reflect(platform::TypeBuilder<PriorityRecorder>& t);
};

} // namespace testing_support
