#pragma once
// A run of the real "GameScene" driven as a player drives it: stand, look,
// hold keys, wait for the enemy. Shared by the tests of the enemy's round,
// its sight, the catch and the lose screen.

#include "tests/support/EngineFixture.h"

#include "enemy/AICharacterControl.h"
#include "enemy/EnemyVision.h"
#include "enemy/LosePlayer.h"
#include "enemy/ThirdPersonCharacter.h"
#include "interaction/Inventory.h"

#include "platform/input/Input.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace gameplay {

using namespace platform;

inline constexpr float kDt = 0.02f;

struct Play {
    std::unique_ptr<Engine> e = testing_support::MakeEngine();
    int loads = 0; ///< scene loads so far, the first included

    /// A game with the given checkpoints stored, past the intro unless
    /// `introSeen` is false (a fresh game: the intro, then the hook).
    explicit Play(const std::vector<const char*>& reached = {"hookFree"}, bool introSeen = true) {
        e->AddSceneLoadedListener([this](Engine&) { ++loads; });
        if (introSeen) {
            e->prefs().SetInt("Intro", 1);
        }
        for (const char* key : reached) {
            e->prefs().SetInt(key, 1);
        }
        e->LoadSceneNow("GameScene");
        e->RunFrame(kDt);
    }

    SceneObject* Find(const std::string& path) const { return testing_support::FindPath(*e, path); }
    SceneObject& Obj(const std::string& path) const { return testing_support::ObjectAt(*e, path); }
    SceneObject& player() const { return Obj("PlayerRoot/Player/FPSController"); }
    SceneObject& enemy() const { return *e->FindWithTag("Enemy"); }
    game::AICharacterControl& brain() const { return *enemy().GetComponent<game::AICharacterControl>(); }
    game::EnemyVision& sight() const { return *enemy().GetComponent<game::EnemyVision>(); }
    game::ThirdPersonCharacter& body() const { return *enemy().GetComponent<game::ThirdPersonCharacter>(); }
    game::LosePlayer& lose() const { return *player().GetComponent<game::LosePlayer>(); }
    game::Inventory& inventory() const { return *player().GetComponent<game::Inventory>(); }
    SceneObject& loseScreen() const { return Obj("LoseCanvas/LoseScreen"); }

    /// Runs frames until `done` holds or `seconds` have passed.
    bool RunUntil(float seconds, const std::function<bool()>& done) {
        for (int i = 0; i < static_cast<int>(seconds / kDt); ++i) {
            if (done()) {
                return true;
            }
            e->RunFrame(kDt);
        }
        return done();
    }
    void Run(float seconds) { testing_support::RunSeconds(*e, seconds, kDt); }

    /// Stands the player at (x, z) on the floor.
    void Stand(float x, float z) {
        player().transform().SetPosition(Vec3(x, 0.92f, z));
        e->RunFrame(kDt);
    }
    /// Stands the player at (x, z) and turns his eyes to an object.
    void StandAndLook(float x, float z, const std::string& path) {
        Stand(x, z);
        Obj("PlayerRoot/Player/FPSController/FirstPersonCharacter/Eyes")
            .transform()
            .LookAt(Obj(path).transform().position());
        e->RunFrame(kDt);
    }
    void Hold(Key key, float seconds) {
        e->input().KeyDown(key);
        Run(seconds);
        e->input().KeyUp(key);
        e->RunFrame(kDt);
    }
    /// Waits until the enemy walks on in the hall, 2 s past its third waypoint.
    bool WaitForTheEnemyInTheHall() {
        if (!RunUntil(60.0f, [&] { return brain().WayIndex == 3; })) {
            return false;
        }
        Run(2.0f);
        return true;
    }
    /// Stands the player 3 units in front of the enemy; whether he was
    /// caught within `seconds`.
    bool StandInFrontOfTheEnemy(float seconds) {
        Vec3 f = enemy().transform().forward();
        Vec3 ahead = enemy().transform().position() + NormalizedOrZero(Vec3(f.x, 0.0f, f.z)) * 3.0f;
        Stand(ahead.x, ahead.z);
        return RunUntil(seconds, [&] { return lose().Catched; });
    }
    /// With the way out through the dug wall and the sawn cage door open,
    /// steps into the hall in front of the enemy on its round; whether he
    /// was caught within `seconds`.
    bool StepInFrontOfTheEnemy(float seconds) { return WaitForTheEnemyInTheHall() && StandInFrontOfTheEnemy(seconds); }
    /// Takes a tool or an object the player stands in reach of.
    void Take(float x, float z, const std::string& path) {
        StandAndLook(x, z, path);
        Hold(Key::E, 0.1f);
    }

    /// A finger tap at the centre of an interface element.
    void Tap(const std::string& path) {
        ScreenRect rect = Obj(path).GetComponent<RectTransform>()->screenRect();
        Vec2 at = (rect.min + rect.max) * 0.5f;
        e->input().PointerDown(1, at);
        e->RunFrame(kDt);
        e->input().PointerUp(1, at);
        e->RunFrame(kDt);
    }
    /// A lose shows an ad first and pauses the game on the ad controller's
    /// panel; the player presses its button to go on.
    void DismissAdPanels() {
        for (auto [panel, button] : {std::pair{"AdsController/PanelPause", "/Continue"},
                                     std::pair{"AdsController/PanelAdsNotLoaded", "/Close"}}) {
            SceneObject* p = Find(panel);
            if (p && p->activeInHierarchy()) {
                Tap(std::string(panel) + button);
            }
        }
    }
    /// Waits for the lose screen, going through the ad in front of it.
    bool WaitForLoseScreen(float seconds) {
        return RunUntil(seconds, [&] {
            DismissAdPanels();
            SceneObject* screen = Find("LoseCanvas/LoseScreen");
            return screen && screen->activeInHierarchy();
        });
    }
    /// The hint objects shown on the lose screen.
    std::vector<int> ShownHints() const {
        std::vector<int> shown;
        for (int i = 0; i <= 6; ++i) {
            if (Obj("LoseCanvas/LoseScreen/Hint" + std::to_string(i)).activeSelf()) {
                shown.push_back(i);
            }
        }
        return shown;
    }
    std::string HintText(int i) const {
        return Obj("LoseCanvas/LoseScreen/Hint" + std::to_string(i)).GetComponent<Text>()->text;
    }
    /// Waits for the restart after a lose: a fresh scene with time running.
    bool WaitForRestart(float seconds) {
        const int before = loads;
        return RunUntil(seconds, [&] {
            DismissAdPanels();
            SceneObject* screen = Find("LoseCanvas/LoseScreen");
            return loads > before && screen && !screen->activeSelf() && e->time().timeScale > 0.0f;
        });
    }
};

} // namespace gameplay
