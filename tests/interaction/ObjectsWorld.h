#pragma once
// A small prison for the action-object tests: the game manager with its
// progress store and dirt counter, the enemy on a square round, the player's
// rig, and one of each kind of usable object (tests/fixtures/objects).
// The first frame has run, so every object has looked up the player.

#include "tests/support/EngineFixture.h"

#include "enemy/AICharacterControl.h"
#include "enemy/ThirdPersonCharacter.h"
#include "flow/Save.h"
#include "interaction/ActionObject.h"
#include "interaction/Debris.h"
#include "interaction/DirtCounter.h"
#include "interaction/HideDirtArea.h"
#include "interaction/Inventory.h"
#include "interaction/PlayerViewRay.h"
#include "player/FirstPersonController.h"

#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/scene/Engine.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace objects_tests {

using testing_support::kStep;

struct World : testing_support::TestWorld {
    World() : TestWorld(testing_support::MakeEngine(UNHOOKED_CONTENT_DIR, 7), kStep) {}
    platform::SceneObject* player = nullptr; // "FPSController"
    platform::SceneObject* bodyParent = nullptr;
    game::Inventory* inv = nullptr;
    game::PlayerViewRay* ray = nullptr;
    game::FirstPersonController* fpc = nullptr;
    game::Save* save = nullptr;
    game::DirtCounter* dirt = nullptr;
    platform::SceneObject* enemy = nullptr;

    game::ActionObject& Action(std::string_view path) {
        return *Obj(path).GetComponent<game::ActionObject>();
    }
    bool ColliderOn(std::string_view path) { return Obj(path).GetComponent<platform::Collider>()->enabled(); }
    int Stored(std::string_view key) { return engine->prefs().GetInt(key, 0); }
    /// Pieces spawned from a template that are still active.
    std::vector<platform::SceneObject*> Copies(std::string_view templ) {
        std::vector<platform::SceneObject*> out;
        std::string name = std::string(templ) + "(Clone)";
        for (platform::SceneObject* c : engine->AllObjects()) {
            if (c->name() == name && c->activeInHierarchy()) {
                out.push_back(c);
            }
        }
        return out;
    }
};

template <class T> T& GetOrAdd(platform::SceneObject& o) {
    if (T* t = o.GetComponent<T>()) {
        return *t;
    }
    return o.AddComponent<T>();
}

inline World LoadWorld(std::string_view scene = "Prison.json") {
    using namespace platform;
    World w;
    w.engine->LoadSceneNow((testing_support::Fixtures() / "objects" / std::string(scene)).string());
    Engine& e = *w.engine;
    w.player = e.Find("PlayerRoot/Player/FPSController");
    if (!w.player) {
        return w;
    }
    // The body the player carries lives beside the controller, switched off
    // (the player's rig has it).
    w.bodyParent = testing_support::FindPath(e, "PlayerRoot/Player/BodyParent");
    if (!w.bodyParent) {
        return w;
    }
    w.inv = &GetOrAdd<game::Inventory>(*w.player);
    w.ray = &GetOrAdd<game::PlayerViewRay>(*w.player);
    // The look ray itself is not under test here: the tests call the action
    // objects the way it does.
    w.ray->SetEnabled(false);
    w.fpc = w.player->GetComponent<game::FirstPersonController>();
    if (SceneObject* gm = e.FindWithTag("GameManager")) {
        w.save = gm->GetComponent<game::Save>();
        w.dirt = gm->GetComponent<game::DirtCounter>();
    }
    w.enemy = e.FindWithTag("Enemy");
    w.Frames(1);
    return w;
}

} // namespace objects_tests
