#pragma once
// A small room for the look ray's tests: the player with its look ray and
// item counters in the middle, and a ring of usable things around its eyes
// 1.5 units away (tools, throwables, dirt heaps, action objects, code
// buttons), each 20 degrees apart, plus a wall, an out-of-reach chest and a
// tool on a layer the ray ignores. The scene is loaded; no frame has run.

#include "tests/support/EngineFixture.h"

#include "flow/Save.h"
#include "interaction/ActionObject.h"
#include "interaction/Inventory.h"
#include "interaction/PlayerViewRay.h"
#include "interaction/ToolSounds.h"
#include "player/FirstPersonController.h"

#include "platform/anim/AnimationLibrary.h"
#include "platform/anim/Animator.h"
#include "platform/input/Input.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Engine.h"
#include "platform/ui/Slider.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace lookray_tests {

/// A frame length that is exact in binary, so hold timers hit whole seconds.
constexpr float kFrame = 1.0f / 64.0f;

struct Room {
    std::unique_ptr<platform::Engine> engine;
    platform::SceneObject* player = nullptr;
    game::PlayerViewRay* ray = nullptr;
    game::FirstPersonController* fpc = nullptr;
    game::Inventory* inv = nullptr;
    game::Save* save = nullptr;
    platform::SceneObject* eyes = nullptr;

    platform::Engine& e() { return *engine; }
    platform::Input& input() { return engine->input(); }
    platform::SceneObject& Obj(const std::string& path) {
        platform::SceneObject* o = nullptr;
        if (platform::Transform* t = FindAnywhere(path)) {
            o = &t->object();
        }
        EXPECT_NE(o, nullptr) << "no object " << path;
        return *o;
    }
    void Frames(int n) { testing_support::RunFrames(*engine, n, kFrame); }
    void Seconds(float s) { Frames(static_cast<int>(s / kFrame + 0.5f)); }

    /// Turns the eyes to the object and runs one frame, so the ray rests on it.
    void Aim(const std::string& path) {
        eyes->transform().LookAt(Obj(path).transform().position());
        Frames(1);
    }
    /// Turns the eyes without running a frame.
    void Turn(const std::string& path) { eyes->transform().LookAt(Obj(path).transform().position()); }

    void Press(platform::Key k) {
        input().KeyDown(k);
        Frames(1);
    }
    void Release(platform::Key k) {
        input().KeyUp(k);
        Frames(1);
    }
    void Tap(platform::Key k) {
        Press(k);
        Release(k);
    }
    /// Aims at a tool and takes it with key E.
    void Take(const std::string& path) {
        Aim(path);
        Tap(platform::Key::E);
    }

    game::ActionObject& Action(const std::string& path) {
        return *Obj(path).GetComponent<game::ActionObject>();
    }
    platform::Animator& ToolHolder() { return *Obj("ToolsPoint").GetComponent<platform::Animator>(); }
    platform::SceneObject& Slider() { return Obj("GameManager/TimerSlider"); }
    float SliderValue() { return Slider().GetComponent<platform::Slider>()->value(); }
    bool HeadAction() { return Obj("Head").GetComponent<platform::Animator>()->GetBool("Action"); }

private:
    static platform::Transform* FindBelow(platform::Transform& t, const std::string& name) {
        for (int i = 0; i < t.childCount(); ++i) {
            platform::Transform& c = t.child(i);
            if (c.object().name() == name) {
                return &c;
            }
            if (platform::Transform* below = FindBelow(c, name)) {
                return below;
            }
        }
        return nullptr;
    }
    platform::Transform* FindAnywhere(const std::string& path) {
        if (platform::SceneObject* o = engine->Find(path)) {
            return &o->transform();
        }
        // Inactive objects: the first part of the path names an object
        // anywhere in the scene, the rest is a path below it.
        const std::size_t slash = path.find('/');
        const std::string first = path.substr(0, slash);
        for (platform::SceneObject* root : engine->roots()) {
            platform::Transform* start =
                root->name() == first ? &root->transform() : FindBelow(root->transform(), first);
            if (!start) {
                continue;
            }
            if (slash == std::string::npos) {
                return start;
            }
            if (platform::Transform* t = start->Find(path.substr(slash + 1))) {
                return t;
            }
        }
        return nullptr;
    }
};

/// Loads the room in the given control mode.
inline Room LoadRoom(bool pcControls) {
    Room r;
    r.engine = testing_support::MakeEngine();
    r.engine->Require<platform::AnimationLibrary>().SetRoot(testing_support::Fixtures() / "lookray" / "anim");
    r.engine->LoadSceneNow((testing_support::Fixtures() / "lookray" / "Room.json").string());
    r.player = r.engine->Find("PlayerRoot/Player/FPSController");
    r.ray = r.player->GetComponent<game::PlayerViewRay>();
    r.fpc = r.player->GetComponent<game::FirstPersonController>();
    r.inv = r.player->GetComponent<game::Inventory>();
    r.save = r.engine->Find("GameManager")->GetComponent<game::Save>();
    r.eyes = r.engine->Find("PlayerRoot/Player/FPSController/Eyes");
    r.fpc->PcControls = pcControls;
    return r;
}

} // namespace lookray_tests
