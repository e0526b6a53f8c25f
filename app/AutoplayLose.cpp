// The escape bot's failure runs (--autoplay lose:N): after the route's steps
// up to the run's start, the run plays its own steps (the route file's
// "lose" entries) as route steps are played, out of the enemy's view; then
// it gives the enemy the cause of its lose hint and waits to be caught.
// Like the escape, a failure run only feeds the player's inputs.

#include "app/Autoplay.h"

#include "interaction/Inventory.h"
#include "interaction/PlayerViewRay.h"

#include "platform/physics/Collider.h"
#include "platform/scene/Engine.h"

#include <cmath>
#include <cstdio>

namespace app {

using platform::Key;
using platform::SceneObject;
using platform::Vec2;
using platform::Vec3;

namespace {

// How long a failure run waits, once it has given itself away, for the enemy
// to come for it.
constexpr double kWaitForTheEnemy = 150.0;

// Inside the player's home (his cell, the zone tagged "Home"): a player there
// with empty hands has nothing to hide from the enemy.
bool AtHome(platform::Engine& e, Vec3 at) {
    SceneObject* home = e.FindWithTag("Home");
    auto* zone = home ? home->GetComponent<platform::Collider>() : nullptr;
    return zone && zone->bounds().Contains(at);
}

bool HandsEmpty(const game::PlayerViewRay& ray, const game::Inventory& inv) {
    return !ray.Grabed && inv.Spoon != 1 && inv.WoodFile != 1 && inv.Screwdriver != 1 && inv.Shovel != 1 &&
           inv.Key != 1 && inv.Key1 != 1 && inv.PickAxe != 1;
}

} // namespace

// Puts down what is in the hands with G (a tool, a carried object), and
// looks whether they are empty.
bool Autoplay::Drop() {
    SceneObject* p = Player();
    auto* ray = p ? p->GetComponent<game::PlayerViewRay>() : nullptr;
    auto* inv = p ? p->GetComponent<game::Inventory>() : nullptr;
    if (!ray || !inv) {
        why_ = route_.player + " has no hands to empty";
        return false;
    }
    if (HandsEmpty(*ray, *inv)) {
        return true;
    }
    if (phaseTime_ > 0.4) {
        Tap(Key::G);
        phaseTime_ = 0.0;
    }
    why_ = "pressed G, but the hands are still full";
    return false;
}

// Waits (at `stand`, if it names one) for the enemy to come by a point and
// walk on, as a player who hears its steps come and go.
bool Autoplay::Wait(const RouteStep& s) {
    if (s.stand && !WalkTo(*s.stand, 0.3f)) {
        return false;
    }
    SceneObject* enemy = e_->FindWithTag("Enemy");
    if (!enemy) {
        return true;
    }
    if (!s.until.enemyPassed) {
        // Waits for the enemy to go back to its round (the step's until).
        why_ = "waiting for the enemy to go back to its round";
        return false;
    }
    float d = glm::length(Vec2(enemy->transform().position().x, enemy->transform().position().z) -
                          *s.until.enemyPassed);
    if (phase_ == 0 && d < 1.0f) {
        phase_ = 1; // it is there
    }
    char at[48];
    std::snprintf(at, sizeof at, "(%.1f, %.1f)", s.until.enemyPassed->x, s.until.enemyPassed->y);
    why_ = std::string(phase_ == 0 ? "waiting for the enemy to come by " : "waiting for the enemy to walk on from ") + at;
    return phase_ == 1 && d > 2.0f;
}

// What the world looks like after a restart: every object the route and
// its failure runs name, as the player sees it (shown or not).
void Autoplay::RecordShown(std::map<std::string, bool>& shown) {
    auto note = [&](const RouteStep& s) {
        std::vector<std::string> paths = s.targets;
        for (const std::string& p : {s.until.active, s.until.gone, s.until.usable}) {
            if (!p.empty()) {
                paths.push_back(p);
            }
        }
        for (const std::string& p : paths) {
            if (SceneObject* o = Object(p)) {
                shown[p] = o->activeInHierarchy();
            }
        }
    };
    for (const RouteStep& s : route_.steps) {
        note(s);
    }
    for (const LosePlan& p : route_.lose) {
        for (const RouteStep& s : p.steps) {
            note(s);
        }
    }
}

bool Autoplay::LoseAct(const LosePlan& p) {
    const std::string run = "lose:" + std::to_string(p.hint);
    // A failure run stuck on its way names its own step (1-based within the
    // run; the one after the last when giving itself away).
    auto stuck = [&](const std::string& reason) {
        outcome_.state = "stuck";
        outcome_.stuckStep = static_cast<int>(loseStep_) + 1;
        outcome_.stuckName = run + " step " + std::to_string(loseStep_ + 1) + ": " +
                             (loseStep_ < p.steps.size() ? p.steps[loseStep_].name : "give the enemy its cause");
        outcome_.reason = reason;
        mode_ = Mode::Done;
    };
    // The run's own steps first.
    if (loseStep_ < p.steps.size()) {
        const RouteStep& s = p.steps[loseStep_];
        if (stepTime_ > s.timeout) {
            stuck(why_.empty() ? "gave up after " + std::to_string(static_cast<int>(s.timeout)) + " s" : why_);
            return false;
        }
        // Away from home he hides from the enemy close by; in his cell its
        // walls hide him, and the run's steps there are short.
        SceneObject* player = Player();
        bool home = player && AtHome(*e_, player->transform().position());
        if (s.hide && s.kind != StepKind::Hang && s.kind != StepKind::Drop && !home && HideFromEnemy()) {
            return true;
        }
        careful_ = s.hide;
        if (!s.hide) {
            Hold(Key::LeftShift); // chased: he runs
        }
        if (Step(s) && mode_ == Mode::Playing) {
            if (!s.checkpoint.empty() && !Checkpoint(s.checkpoint)) {
                stuck("done, but the checkpoint \"" + s.checkpoint + "\" was not recorded");
                return false;
            }
            ++loseStep_;
            StartStep(step_);
        }
        return true;
    }

    // Then to where it gives itself away, still out of the enemy's sight
    // unless being seen is the cause.
    why_ = "not caught for lose hint " + std::to_string(p.hint);
    if (!loseThere_) {
        bool there = true;
        if (p.then == "show") {
            careful_ = false;
            there = !p.stand || WalkTo(*p.stand, 0.3f);
        } else if (p.then == "wait" && p.stand) {
            // Home with empty hands, he walks as he likes; elsewhere out of
            // the enemy's sight.
            SceneObject* player = Player();
            auto* ray = player ? player->GetComponent<game::PlayerViewRay>() : nullptr;
            auto* inv = player ? player->GetComponent<game::Inventory>() : nullptr;
            bool safe = player && ray && inv && HandsEmpty(*ray, *inv) && AtHome(*e_, player->transform().position());
            if (!safe && HideFromEnemy()) {
                return true;
            }
            careful_ = !safe;
            there = WalkTo(*p.stand, 0.3f);
        }
        if (!there) {
            if (stepTime_ > kWaitForTheEnemy) {
                stuck("cannot get to where it gives itself away: " + why_);
            }
            return true;
        }
        loseThere_ = true;
        stepTime_ = 0.0;
    }
    careful_ = false;
    if (stepTime_ > kWaitForTheEnemy) {
        stuck("waited " + std::to_string(static_cast<int>(kWaitForTheEnemy)) + " s, " + why_);
        return false;
    }
    if (p.then == "swing") {
        // Swing hard on the hook, where the enemy can see it.
        Hold(std::fmod(outcome_.gameTime, 1.6) < 0.8 ? Key::S : Key::W);
    } else if (p.then == "use") {
        SceneObject* target = Object(p.targets[0]);
        if (target && Approach(*target, p.stand, Vec3(0.0f))) {
            // Each completed hold is one more try; let go now and then.
            if (std::fmod(outcome_.gameTime, 2.5) < 1.8) {
                Hold(Key::E);
            }
        }
    }
    return true;
}

} // namespace app
