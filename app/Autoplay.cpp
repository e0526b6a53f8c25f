#include "app/Autoplay.h"

#include "app/AppOptions.h"
#include "app/EnemyForecast.h"

#include "interaction/PlayerViewRay.h"
#include "player/FirstPersonController.h"

#include "platform/graphics/Screen.h"
#include "platform/nav/Navigation.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/scene/Engine.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace app {

using platform::Engine;
using platform::Key;
using platform::SceneObject;
using platform::Vec2;
using platform::Vec3;

namespace {

constexpr std::array<const char*, 15> kCheckpointKeys = {
    "hookFree",   "coverBody", "diggedWall", "getWoodFile", "screwDriver",
    "sawedDoor",  "getShovel", "screwCage",  "digedFloor",  "getKey1",
    "doorOpened", "pickAxe",   "digedSafe",  "getKey2",     "boltDroped"};

// The player's pace when the bot plans a way out of the enemy's sight (he
// runs the long ways, faster than this).
constexpr float kPace = 2.0f;
// His pace across the open hall, running all the way while the enemy looks
// elsewhere (he runs at 6; turns and doors slow him).
constexpr float kRunPace = 4.0f;

// A target that has not once been usable in this long never will be.
constexpr double kNeverUsable = 10.0;

constexpr float kPi = 3.14159265f;
float Degrees(float radians) {
    return radians * 180.0f / kPi;
}
float Wrap(float deg) {
    while (deg > 180.0f) {
        deg -= 360.0f;
    }
    while (deg < -180.0f) {
        deg += 360.0f;
    }
    return deg;
}
float YawOf(Vec3 d) {
    return Degrees(std::atan2(d.x, d.z));
}
float PitchOf(Vec3 d) {
    return Degrees(std::asin(std::clamp(-d.y, -1.0f, 1.0f)));
}
Vec2 Flat(Vec3 v) {
    return {v.x, v.z};
}
// A direction on the floor turned by `radians` (counter-clockwise seen from above).
Vec2 Turned(Vec2 d, float radians) {
    return {d.x * std::cos(radians) - d.y * std::sin(radians), d.x * std::sin(radians) + d.y * std::cos(radians)};
}

bool IsUsableTag(const std::string& tag) {
    return tag == "Throwing" || tag == "ActionObject" || tag == "Tools" || tag == "GrabedDirt" ||
           tag == "PasswordButton";
}

bool Within(const SceneObject* inner, const SceneObject& outer) {
    for (const platform::Transform* t = inner ? &inner->transform() : nullptr; t; t = t->parent()) {
        if (&t->object() == &outer) {
            return true;
        }
    }
    return false;
}

// Where the eyes should rest on an object: the middle of its collider when it
// has one (a shovel lying in a crate, a door), else its position.
Vec3 AimPoint(SceneObject& o) {
    if (auto* c = o.GetComponent<platform::Collider>()) {
        return c->bounds().center;
    }
    if (auto* c = o.GetComponentInChildren<platform::Collider>(true)) {
        return c->bounds().center;
    }
    return o.transform().position();
}

std::string Describe(const Vec2& p) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "(%.1f, %.1f)", p.x, p.y);
    return buf;
}

} // namespace

// ---------------------------------------------------------------------------

nlohmann::json AutoplayOutcome::ToJson() const {
    nlohmann::json j;
    j["state"] = state;
    j["gameTime"] = gameTime;
    j["checkpoints"] = nlohmann::json::array();
    for (const Checkpoint& c : checkpoints) {
        j["checkpoints"].push_back({{"key", c.key}, {"gameTime", c.gameTime}});
    }
    j["catches"] = nlohmann::json::array();
    for (const Catch& c : catches) {
        j["catches"].push_back({{"hint", c.hint}, {"text", c.text}, {"gameTime", c.gameTime}});
    }
    j["restarts"] = nlohmann::json::array();
    for (const Restart& r : restarts) {
        j["restarts"].push_back({{"gameTime", r.gameTime},
                                 {"player", {r.player.x, r.player.y, r.player.z}},
                                 {"free", r.free},
                                 {"checkpoints", r.checkpoints},
                                 {"shown", r.shown}});
    }
    if (state == "stuck") {
        j["stuck"] = {{"step", stuckStep}, {"name", stuckName}, {"reason", reason}};
    } else if (!reason.empty()) {
        j["reason"] = reason;
    }
    return j;
}

Autoplay::Autoplay(Route route, std::optional<int> loseHint) : route_(std::move(route)), loseHint_(loseHint) {
    trace_ = std::getenv("UNHOOKED_AUTOPLAY_TRACE") != nullptr;
    if (trace_) {
        traceEvery_ = std::max(1, std::atoi(std::getenv("UNHOOKED_AUTOPLAY_TRACE")));
        traceEvery_ = traceEvery_ == 1 ? 60 : traceEvery_;
    }
    if (loseHint_) {
        losePlan_ = route_.LoseFor(*loseHint_);
        if (!losePlan_) {
            throw platform::ContentError(route_.file.string() + ": no failure run for lose hint " +
                                         std::to_string(*loseHint_));
        }
    }
}

Autoplay::~Autoplay() = default;

// --- What the player sees. ----------------------------------------------------

SceneObject* Autoplay::Object(const std::string& path) {
    std::string_view rest(path);
    std::size_t slash = rest.find('/');
    std::string_view first = rest.substr(0, slash);
    for (SceneObject* root : e_->roots()) {
        if (root->destroyRequested() || root->name() != first) {
            continue;
        }
        if (slash == std::string_view::npos) {
            return root;
        }
        if (platform::Transform* t = root->transform().Find(rest.substr(slash + 1))) {
            return &t->object();
        }
    }
    return nullptr;
}

SceneObject* Autoplay::Player() {
    return Object(route_.player);
}

SceneObject* Autoplay::Eyes() {
    SceneObject* p = Player();
    auto* ray = p ? p->GetComponent<game::PlayerViewRay>() : nullptr;
    return ray ? ray->Ray : nullptr;
}

// What the look ray rests on, as the action hint on screen tells.
SceneObject* Autoplay::LookedAt() {
    SceneObject* p = Player();
    auto* ray = p ? p->GetComponent<game::PlayerViewRay>() : nullptr;
    if (!ray) {
        return nullptr;
    }
    for (SceneObject* o : {ray->ActionObject, ray->Tool, ray->Dirt, ray->PasswordButton}) {
        if (o) {
            return o;
        }
    }
    return ray->throwing && !ray->Grabed ? ray->Throwing : nullptr;
}

bool Autoplay::RestsOn(SceneObject& target) {
    SceneObject* seen = LookedAt();
    return seen && (Within(seen, target) || Within(&target, *seen));
}

bool Autoplay::OnAnyOf(const std::vector<SceneObject*>& objects) {
    return std::any_of(objects.begin(), objects.end(), [&](SceneObject* o) { return RestsOn(*o); });
}

bool Autoplay::Usable(SceneObject& o) const {
    if (!o.activeInHierarchy() || o.destroyRequested() || !IsUsableTag(o.tag())) {
        return false;
    }
    auto* c = o.GetComponent<platform::Collider>();
    return !c || c->enabled();
}

bool Autoplay::Checkpoint(const std::string& key) const {
    return e_->prefs().GetInt(key, 0) == 1;
}

// Loose pieces of the given names lying about (not hidden, not carried).
std::vector<SceneObject*> Autoplay::Pieces(const std::vector<std::string>& names) {
    std::vector<SceneObject*> out;
    for (SceneObject* root : e_->roots()) {
        if (root->destroyRequested() || !root->activeInHierarchy()) {
            continue;
        }
        for (const std::string& n : names) {
            std::size_t slash = n.find('/');
            if (root->name() != n.substr(0, slash)) {
                continue;
            }
            SceneObject* piece = root;
            if (slash != std::string::npos) {
                platform::Transform* t = root->transform().Find(n.substr(slash + 1));
                piece = t ? &t->object() : nullptr;
            }
            if (piece && Usable(*piece)) {
                out.push_back(piece);
            }
        }
    }
    return out;
}

// Whether the enemy, if it looked, could see a place: near enough, in front
// of it, nothing in between. A player keeps track of where it is and which
// way it faces by its steps, its voice and a glance.
bool Autoplay::InEnemysView(Vec3 at) {
    SceneObject* enemy = e_->FindWithTag("Enemy");
    if (!enemy || !enemy->activeInHierarchy()) {
        return false;
    }
    Vec3 eyes = enemy->transform().position() + Vec3(0.0f, 1.6f, 0.0f);
    Vec3 to = Vec3(at.x, eyes.y, at.z) - eyes;
    float d = glm::length(to);
    // Close by, it may turn round any moment.
    if (d < 3.0f) {
        return true;
    }
    if (d > route_.enemyNear) {
        return false;
    }
    // Its head sweeps from side to side as it walks: all in front of it; and
    // while it stands (at the end of a leg of its round) it may turn any way.
    Vec3 f = enemy->transform().forward();
    float angle = std::abs(Wrap(YawOf(to) - YawOf(f)));
    bool standing = enemyStill_ > 0.3;
    if (angle > (standing ? 140.0f : 85.0f) || (standing && angle > 85.0f && d > 10.5f)) {
        return false;
    }
    return ClearSight(eyes, Vec3(at.x, 0.0f, at.z));
}

// Whether nothing solid lies between the enemy's eyes and a player standing
// at `at` (on the floor): to his head, his sides and his knees (its many
// rays find any gap).
bool Autoplay::ClearSight(Vec3 eyes, Vec3 at) {
    auto& physics = e_->Require<platform::PhysicsWorld>();
    SceneObject* p = Player();
    Vec3 to = Vec3(at.x, eyes.y, at.z) - eyes;
    if (glm::length(to) < 1e-3f) {
        return true;
    }
    Vec3 side = glm::normalize(glm::cross(to, Vec3(0.0f, 1.0f, 0.0f))) * 0.3f;
    for (Vec3 offset : {Vec3(0.0f, 1.55f, 0.0f), Vec3(0.0f, 1.2f, 0.0f) + side, Vec3(0.0f, 1.2f, 0.0f) - side,
                        Vec3(0.0f, 0.7f, 0.0f)}) {
        Vec3 target = Vec3(at.x, 0.0f, at.z) + offset;
        Vec3 ray = target - eyes;
        float len = glm::length(ray);
        // Bars and grilles hide nobody.
        bool blocked = false;
        for (const platform::RaycastHit& hit : physics.RaycastAll(eyes, ray, len)) {
            if ((p && hit.object == p) || hit.distance > len - 0.6f) {
                break;
            }
            bool through =
                std::any_of(route_.seeThrough.begin(), route_.seeThrough.end(), [&](const std::string& path) {
                    SceneObject* o = Object(path);
                    return o && Within(hit.object, *o);
                });
            if (!through) {
                blocked = true;
                break;
            }
        }
        if (!blocked) {
            return true;
        }
    }
    return false;
}

bool Autoplay::EnemyNear() {
    SceneObject* p = Player();
    if (!p) {
        return false;
    }
    if (InEnemysView(p->transform().position())) {
        clearFor_ = 0.0;
        return true;
    }
    clearFor_ += dt_;
    return hiding_ && clearFor_ < 1.5;
}

// The code scratched on the wall, one figure per digit: either a tally
// ("Digit0Stroke0", "Digit0Stroke1"...) or the strokes of a figure as on a
// clock's display ("Digit0/A" top, "B" upper right, "C" lower right, "D"
// bottom, "E" lower left, "F" upper left, "G" middle). Empty if unreadable.
std::string Autoplay::ReadCode(SceneObject& note) {
    static const std::pair<const char*, char> kFigures[] = {
        {"ABCDEF", '0'}, {"BC", '1'},     {"ABDEG", '2'}, {"ABCDG", '3'},   {"BCFG", '4'},
        {"ACDFG", '5'},  {"ACDEFG", '6'}, {"ABC", '7'},   {"ABCDEFG", '8'}, {"ABCDFG", '9'},
    };
    std::string code;
    for (int digit = 0; digit < 10; ++digit) {
        std::string d = "Digit" + std::to_string(digit);
        int tally = 0;
        while (note.transform().Find(d + "Stroke" + std::to_string(tally))) {
            ++tally;
        }
        if (tally > 0) {
            code += static_cast<char>('0' + std::min(tally, 9));
            continue;
        }
        platform::Transform* figure = note.transform().Find(d);
        if (!figure) {
            break;
        }
        std::string strokes;
        for (char k : std::string("ABCDEFG")) {
            platform::Transform* stroke = figure->Find(std::string(1, k));
            if (stroke && stroke->object().activeInHierarchy()) {
                strokes += k;
            }
        }
        char found = '?';
        for (auto [shape, c] : kFigures) {
            if (strokes == shape) {
                found = c;
            }
        }
        if (found == '?') {
            return "";
        }
        code += found;
    }
    return code;
}

// --- What the player does. -----------------------------------------------------

// Walks up to the code scratched on the wall, a step in front of it on the
// side of `from` (where the keypad is), and looks at it; true once the eyes
// rest on it with nothing in between, when it can be read.
bool Autoplay::LookAtNote(SceneObject& note, std::optional<Vec2> from) {
    SceneObject* p = Player();
    SceneObject* eyes = Eyes();
    if (!p || !eyes) {
        return false;
    }
    // The middle of its figures.
    Vec3 centre(0.0f);
    int figures = 0;
    for (int i = 0; i < note.transform().childCount(); ++i) {
        centre += note.transform().child(i).position();
        ++figures;
    }
    centre = figures > 0 ? centre / static_cast<float>(figures) : note.transform().position();
    Vec2 toward = (from ? *from : Flat(p->transform().position())) - Flat(centre);
    toward = glm::length(toward) > 1e-3f ? toward / glm::length(toward) : Vec2(1.0f, 0.0f);
    Vec2 spot = Flat(centre) + toward * 1.1f;
    why_ = "cannot get to " + Describe(spot) + " to read " + note.path();
    if (!WalkTo(spot, 0.3f) || !Aim(centre, 2.0f)) {
        return false;
    }
    Vec3 from3 = eyes->transform().position();
    Vec3 ray = centre - from3;
    float len = glm::length(ray);
    auto hit = e_->Require<platform::PhysicsWorld>().Raycast(from3, ray, len);
    if (hit && hit->distance < len - 0.15f && !Within(hit->object, note)) {
        why_ = "something stands between the eyes and " + note.path() + " (" + hit->object->path() + ")";
        return false;
    }
    return true;
}

bool Autoplay::Aim(Vec3 at, float toleranceDeg) {
    SceneObject* eyes = Eyes();
    if (!eyes) {
        return false;
    }
    Vec3 from = eyes->transform().position();
    Vec3 want = at - from;
    if (glm::length(want) < 1e-4f) {
        return true;
    }
    want = glm::normalize(want);
    Vec3 now = eyes->transform().forward();
    float dyaw = Wrap(YawOf(want) - YawOf(now));
    float dpitch = PitchOf(want) - PitchOf(now);
    // The mouse turns the view by its sensitivity; a player turns by what he
    // sees, so the bot aims by the error it sees too, frame after frame.
    constexpr float kDegreesPerPixel = 0.2f;
    Vec2 pixels(dyaw / kDegreesPerPixel * 0.7f, -dpitch / kDegreesPerPixel * 0.7f);
    pixels = glm::clamp(pixels, Vec2(-300.0f), Vec2(300.0f));
    mouse_ += pixels;
    return std::abs(dyaw) < toleranceDeg && std::abs(dpitch) < toleranceDeg;
}

bool Autoplay::WalkTo(Vec2 goal, float within) {
    if (careful_ && forecast_ && KeepHidden(goal, within)) {
        return false;
    }
    return Go(goal, within);
}

bool Autoplay::Go(Vec2 goal, float within) {
    SceneObject* p = Player();
    SceneObject* eyes = Eyes();
    if (!p || !eyes) {
        return false;
    }
    Vec3 pos = p->transform().position();
    Vec2 here = Flat(pos);
    if (glm::length(goal - here) < within) {
        Duck(*p, Vec2(0.0f)); // stands up if he came through a low opening crouched
        return true;
    }
    Vec2 next = NextWaypoint(here, goal);
    Vec3 eye = eyes->transform().position();
    Aim(Vec3(next.x, eye.y, next.y), 180.0f);
    // Not a step into the enemy's view: wait where it cannot see.
    if (careful_ && !forecast_) {
        Vec2 dir = next - here;
        float len = glm::length(dir);
        Vec2 ahead = len > 1e-3f ? here + dir / len * std::min(len, 1.5f) : here;
        if (InEnemysView(Vec3(ahead.x, 0.0f, ahead.y))) {
            why_ = "waiting for the enemy to look away";
            return false;
        }
    }
    Vec2 d = next - here;
    Duck(*p, d);
    Vec3 f = eyes->transform().forward();
    float err = std::abs(Wrap(Degrees(std::atan2(d.x, d.y)) - YawOf(f)));
    if (err < 30.0f) {
        Hold(Key::W);
        // A long way ahead: run.
        if (forecast_ && glm::length(goal - here) > 2.0f && glm::length(d) > 1.2f && err < 12.0f &&
            p->transform().localScale().y > 0.9f) {
            Hold(Key::LeftShift);
        }
    }
    // A player who walks into something without moving steps aside, one
    // way and then the other, and tries a jump.
    if (sidestep_ > 0.0) {
        sidestep_ -= dt_;
        Hold(sidestepLeft_ ? Key::A : Key::D);
        Hold(Key::S);
    } else if (glm::length(here - Flat(lastPos_)) < 0.002f && err < 30.0f) {
        stillTime_ += dt_;
        if (stillTime_ > 0.7) {
            Tap(Key::Space);
            sidestep_ = 0.4;
            sidestepLeft_ = !sidestepLeft_;
            stillTime_ = 0.0;
        }
    } else {
        stillTime_ = 0.0;
    }
    return false;
}

// The next point to walk to on the way from `here` to `goal`: along the
// navigation mesh, and through the route's passages where the mesh does not
// join two places (a shortest way over mesh legs and passages).
Vec2 Autoplay::NextWaypoint(Vec2 here, Vec2 goal) {
    // The way is planned a few times a second; in between the player walks
    // on to the point he was heading for.
    if (planAge_ < 0.25 && glm::length(goal - planGoal_) < 0.1f && glm::length(planNext_ - here) > 0.35f &&
        planSerial_ == sceneSerial_) {
        planAge_ += dt_;
        return planNext_;
    }
    planAge_ = 0.0;
    planGoal_ = goal;
    planSerial_ = sceneSerial_;
    planNext_ = PlanWay(here, goal);
    return planNext_;
}

Vec2 Autoplay::PlanWay(Vec2 here, Vec2 goal) {
    auto& nav = e_->Require<platform::Navigation>();
    SceneObject* p = Player();
    float y = p ? p->transform().position().y - 0.9f : 0.0f;
    // The doors shut now, as the player sees them.
    std::vector<const Door*> shut;
    for (const Door& d : route_.doors) {
        SceneObject* o = Object(d.object);
        auto* c = o ? o->GetComponent<platform::Collider>() : nullptr;
        if (o && o->activeInHierarchy() && (!c || c->enabled()) &&
            glm::length(Flat(o->transform().position()) - d.at) < 0.4f) {
            shut.push_back(&d);
        }
    }
    auto throughShutDoor = [&](Vec2 from, const std::vector<Vec2>& corners) {
        for (Vec2 c : corners) {
            for (const Door* d : shut) {
                // The distance from the door to the segment from..c.
                Vec2 seg = c - from;
                float t = glm::dot(seg, seg) > 1e-6f
                              ? std::clamp(glm::dot(d->at - from, seg) / glm::dot(seg, seg), 0.0f, 1.0f)
                              : 0.0f;
                if (glm::length(from + seg * t - d->at) < d->radius) {
                    return true;
                }
            }
            from = c;
        }
        return false;
    };
    // One leg along the mesh: its corners, or nothing when the mesh does not join the two.
    auto leg = [&](Vec2 a, Vec2 b) -> std::optional<std::vector<Vec2>> {
        auto from = nav.SamplePosition(Vec3(a.x, y, a.y), 1.0f);
        auto to = nav.SamplePosition(Vec3(b.x, y, b.y), 1.0f);
        if (!from || !to) {
            return std::nullopt;
        }
        platform::NavPath path = nav.CalculatePath(*from, *to);
        if (path.corners.empty() || path.partial ||
            glm::length(Flat(path.corners.back()) - Flat(*to)) > 0.3f) {
            return std::nullopt;
        }
        std::vector<Vec2> out;
        for (const Vec3& c : path.corners) {
            out.push_back(Flat(c));
        }
        out.back() = b;
        if (throughShutDoor(a, out)) {
            return std::nullopt;
        }
        return out;
    };
    auto length = [&](Vec2 from, const std::vector<Vec2>& corners) {
        float l = 0.0f;
        for (Vec2 c : corners) {
            l += glm::length(c - from);
            from = c;
        }
        return l;
    };
    // Points: 0 here, 1 goal, then both ends of each passage.
    std::vector<Vec2> points = {here, goal};
    for (const Passage& ps : route_.passages) {
        points.push_back(ps.from);
        points.push_back(ps.to);
    }
    const std::size_t n = points.size();
    constexpr float kNone = std::numeric_limits<float>::infinity();
    std::vector<float> dist(n, kNone);
    std::vector<std::size_t> prev(n, n);
    std::vector<bool> done(n, false);
    std::vector<std::vector<float>> edge(n, std::vector<float>(n, kNone));
    std::vector<std::vector<std::vector<Vec2>>> corners(n, std::vector<std::vector<Vec2>>(n));
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < n; ++j) {
            if (i == j || j == 0 || i == 1) {
                continue;
            }
            if (auto c = leg(points[i], points[j])) {
                edge[i][j] = length(points[i], *c);
                corners[i][j] = std::move(*c);
            }
        }
    }
    for (std::size_t k = 0; k < route_.passages.size(); ++k) {
        const std::string& door = route_.passages[k].door;
        if (!door.empty() &&
            std::any_of(shut.begin(), shut.end(), [&](const Door* d) { return d->name == door; })) {
            continue;
        }
        std::size_t a = 2 + 2 * k;
        std::size_t b = a + 1;
        float l = glm::length(points[b] - points[a]);
        edge[a][b] = edge[b][a] = l;
        corners[a][b] = {points[b]};
        corners[b][a] = {points[a]};
    }
    dist[0] = 0.0f;
    for (std::size_t round = 0; round < n; ++round) {
        std::size_t u = n;
        for (std::size_t i = 0; i < n; ++i) {
            if (!done[i] && dist[i] < kNone && (u == n || dist[i] < dist[u])) {
                u = i;
            }
        }
        if (u == n) {
            break;
        }
        done[u] = true;
        for (std::size_t v = 0; v < n; ++v) {
            if (edge[u][v] < kNone && dist[u] + edge[u][v] < dist[v]) {
                dist[v] = dist[u] + edge[u][v];
                prev[v] = u;
            }
        }
    }
    if (dist[1] == kNone) {
        // No way known: straight at it, as a lost player would.
        plannedPath_ = {goal};
        return goal;
    }
    std::vector<std::size_t> chain = {1};
    while (chain.back() != 0) {
        chain.push_back(prev[chain.back()]);
    }
    std::reverse(chain.begin(), chain.end());
    plannedPath_.clear();
    for (std::size_t k = 0; k + 1 < chain.size(); ++k) {
        const std::vector<Vec2>& c = corners[chain[k]][chain[k + 1]];
        plannedPath_.insert(plannedPath_.end(), c.begin(), c.end());
    }
    // The first hop that leads somewhere not already reached; aim past a
    // corner close by, so that the capsule does not rub on the wall end the
    // path bends round.
    for (std::size_t k = 0; k + 1 < chain.size(); ++k) {
        std::size_t u = chain[k];
        std::size_t v = chain[k + 1];
        if (glm::length(points[v] - here) < 0.35f && v != 1) {
            continue;
        }
        // At the mouth of a passage: straight through it.
        bool entersPassage = v >= 2 && k + 2 < chain.size() && chain[k + 2] == (v % 2 == 0 ? v + 1 : v - 1);
        if (entersPassage && glm::length(points[v] - here) < 1.0f) {
            continue;
        }
        const std::vector<Vec2>& c = corners[u][v];
        for (std::size_t i = 0; i < c.size(); ++i) {
            if (glm::length(c[i] - here) > 0.6f || i + 1 == c.size()) {
                return c[i];
            }
        }
    }
    return goal;
}

// Seconds until the enemy, going on with its round, could see a player
// standing at `at` (the forecast's worst case).
float Autoplay::Danger(Vec2 at) {
    float d = forecast_->Danger(Vec3(at.x, 0.0f, at.y), [this](Vec3 eyes, Vec3 p) { return ClearSight(eyes, p); });
    return std::max(0.0f, d - static_cast<float>(forecastAge_));
}

// How much time the way planned last, from `here`, leaves to spare before
// the enemy could see the player on it (seconds; below 0: seen on the way).
float Autoplay::WaySlack(Vec2 here) {
    float walked = 0.0f;
    float slack = EnemyForecast::kHorizon;
    Vec2 from = here;
    for (Vec2 c : plannedPath_) {
        float len = glm::length(c - from);
        for (float s = 0.5f; s < len + 0.5f; s += 0.5f) {
            float at = std::min(s, len);
            slack = std::min(slack, Danger(from + (c - from) * (at / std::max(len, 1e-4f))) - (walked + at) / kPace);
        }
        walked += len;
        from = c;
    }
    return slack;
}

// The length of the way planned last, from `from`.
float Autoplay::PlannedLength(Vec2 from) const {
    float l = 0.0f;
    for (Vec2 c : plannedPath_) {
        l += glm::length(c - from);
        from = c;
    }
    return l;
}

// Whether the enemy could see a player standing at `at` some time between
// `from` and `to` seconds from now.
bool Autoplay::Seen(Vec2 at, float from, float to) {
    auto age = static_cast<float>(forecastAge_);
    return forecast_->Seen(Vec3(at.x, 0.0f, at.y), from + age, to + age,
                           [this](Vec3 eyes, Vec3 p) { return ClearSight(eyes, p); });
}

// Whether the way planned last, from `here`, stays out of the enemy's view
// when the player sets out `depart` seconds from now.
bool Autoplay::WayClearAt(Vec2 here, float depart, float pace) {
    float walked = 0.0f;
    Vec2 from = here;
    for (Vec2 c : plannedPath_) {
        float len = glm::length(c - from);
        for (float s = 0.5f; s < len + 0.5f; s += 0.5f) {
            float at = std::min(s, len);
            float t = depart + (walked + at) / pace;
            if (Seen(from + (c - from) * (at / std::max(len, 1e-4f)), t - 0.3f, t + 0.7f)) {
                return false;
            }
        }
        walked += len;
        from = c;
    }
    return true;
}

// Whether there is a way from `from` to a hideout unseen, setting out
// `after` seconds from now or later, while `from` itself stays out of view
// in between (a player at the shovel's box waits for the storeroom's door
// to be out of view again). The two nearest hideouts that stay out of view
// a while are tried.
bool Autoplay::EscapeFrom(Vec2 from, float after) {
    if (hideouts_.empty()) {
        return true;
    }
    // Asked every frame; the answer holds until the next observation of the enemy.
    long long key = (static_cast<long long>(std::lround(from.x * 4.0f) + 100000) << 40) |
                    (static_cast<long long>(std::lround(from.y * 4.0f) + 100000) << 16) |
                    static_cast<long long>(std::lround(after * 2.0f) + 1000);
    if (auto it = escapes_.find(key); it != escapes_.end()) {
        return it->second;
    }
    bool& found = escapes_[key];
    found = false;
    std::vector<std::pair<float, Vec2>> near;
    for (const Vec2& h : hideouts_) {
        near.push_back({glm::length(h - from), h});
    }
    std::sort(near.begin(), near.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Vec2> planned = plannedPath_;
    int tried = 0;
    for (std::size_t i = 0; i < near.size() && tried < 2 && !found; ++i) {
        Vec2 h = near[i].second;
        if (Danger(h) < after + 4.0f) {
            continue;
        }
        ++tried;
        PlanWay(from, h);
        float walk = PlannedLength(from) / kPace;
        for (float d = after; d < after + 25.0f && !found; d += 0.5f) {
            if (d > after && Seen(from, after, d)) {
                break;
            }
            found = WayClearAt(from, d) && !Seen(h, d + walk, d + walk + 5.0f);
        }
    }
    plannedPath_ = planned;
    return found;
}

// Whether dirt lies about as evidence (two pieces or more, one carried
// included) where the enemy, going on with its round, will look. Hiding then
// only waits for the alarm: clearing the pieces is the way out.
bool Autoplay::EvidenceInComingView() {
    if (step_ >= route_.steps.size() || route_.steps[step_].kind != StepKind::HideDirt) {
        return false;
    }
    SceneObject* p = Player();
    auto* ray = p ? p->GetComponent<game::PlayerViewRay>() : nullptr;
    std::vector<SceneObject*> pieces = Pieces(route_.steps[step_].pieces);
    if (pieces.size() + (ray && ray->DirtGrabed ? 1 : 0) < 2) {
        return false;
    }
    return std::any_of(pieces.begin(), pieces.end(),
                       [&](SceneObject* d) { return Danger(Flat(d->transform().position())) < EnemyForecast::kHorizon; });
}

// Whether to keep out of the enemy's sight instead of walking to `goal` and
// working there now: the way there, the work (the step's time) and the way
// back to a hideout must all fit before the enemy, going on with its round,
// could see the player. Meanwhile the bot waits where it is out of view, or
// walks to the hideout that stays out of view the longest.
bool Autoplay::KeepHidden(Vec2 goal, float within) {
    SceneObject* p = Player();
    if (!p) {
        return false;
    }
    Vec2 here = Flat(p->transform().position());
    bool safe = true;
    if (inTheOpen_) {
        // Out in the open hall no way back to a hideout is ever sure: only
        // the run there and the work must fall in a gap of the round, and
        // at work only the next moment.
        if (glm::length(goal - here) < within + 0.3f) {
            safe = !Seen(here, 0.0f, 0.5f);
        } else {
            NextWaypoint(here, goal);
            float arrive = PlannedLength(here) / kRunPace;
            safe = WayClearAt(here, 0.0f, kRunPace) && !Seen(goal, arrive - 0.3f, arrive + workTime_ + 0.5f);
        }
    } else if (EvidenceInComingView()) {
        // Only the next moment must stay out of its view: the dirt goes first.
        safe = !Seen(here, 0.0f, 0.5f) && !Seen(goal, 0.0f, 0.5f);
    } else if (glm::length(goal - here) < within + 0.3f) {
        // At work: on while there is time to get away.
        float work = hiding_ ? workTime_ + 1.0f : 0.0f;
        safe = !Seen(here, 0.0f, work + 0.5f) && EscapeFrom(here, work);
    } else {
        NextWaypoint(here, goal);
        float walked = PlannedLength(here);
        float done = walked / kPace + workTime_;
        safe = WaySlack(here) > 0.7f && !Seen(goal, walked / kPace - 0.5f, done + 1.0f) && EscapeFrom(goal, done);
    }
    if (safe) {
        hiding_ = false;
        return false;
    }
    hiding_ = true;
    // Where to wait: the hideout out of view the longest, counting the way
    // there (of those out of view all the forecast long, the nearest); here,
    // if here is as good.
    if (hideoutAge_ > 0.5 || !hideout_) {
        hideoutAge_ = 0.0;
        hideout_.reset();
        std::vector<std::pair<float, Vec2>> ranked;
        for (const Vec2& h : hideouts_) {
            float dist = glm::length(h - here);
            ranked.push_back({std::min(Danger(h) - dist / kPace, EnemyForecast::kHorizon - 5.0f) - dist * 0.05f, h});
        }
        std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        // Here counts like a hideout: while there is a way away unseen.
        float stay = EscapeFrom(here, 0.0f) ? std::min(Danger(here), EnemyForecast::kHorizon - 5.0f) : 0.0f;
        // The best of them counting the way there: how long it stays out of
        // view, and how much time the way leaves to spare.
        std::vector<Vec2> planned = plannedPath_;
        float best = stay;
        for (std::size_t i = 0; i < ranked.size() && i < 6; ++i) {
            if (ranked[i].first <= best) {
                break;
            }
            PlanWay(here, ranked[i].second);
            float value = std::min(ranked[i].first, WaySlack(here) + 3.0f);
            if (value > best) {
                best = value;
                hideout_ = ranked[i].second;
            }
        }
        plannedPath_ = planned;
        if (!hideout_) {
            hideout_ = here;
        }
    }
    why_ = "keeping out of the enemy's sight until it has walked on";
    if (hideout_) {
        Go(*hideout_, 0.3f);
    }
    return true;
}

// Where the waypoints of the enemy's round are (those in the scene).
std::vector<Vec3> Autoplay::PatrolPositions() {
    std::vector<Vec3> waypoints;
    for (const std::string& path : route_.patrol) {
        if (SceneObject* w = Object(path)) {
            waypoints.push_back(w->transform().position());
        }
    }
    return waypoints;
}

// The route's hideouts the player can use now: those behind a door count
// once its checkpoint is stored; a corner by one of the enemy's waypoints is
// no hideout, as it stands there looking round.
void Autoplay::ChooseHideouts(const std::vector<Vec3>& waypoints) {
    std::vector<Vec2> places = route_.hideouts;
    for (const LaterHideouts& later : route_.hideoutsAfter) {
        if (Checkpoint(later.checkpoint)) {
            places.insert(places.end(), later.at.begin(), later.at.end());
        }
    }
    hideouts_.clear();
    for (const Vec2& h : places) {
        if (std::none_of(waypoints.begin(), waypoints.end(),
                         [&](Vec3 w) { return glm::length(Flat(w) - h) < 3.0f; })) {
            hideouts_.push_back(h);
        }
    }
}

void Autoplay::ForecastEnemy() {
    // A failure run goes to be seen: it keeps the plain rule (hide while the enemy is close by).
    if (route_.patrol.empty() || loseHint_) {
        return;
    }
    SceneObject* enemy = e_->FindWithTag("Enemy");
    if (!enemy) {
        return;
    }
    if (!forecast_ || forecastSerial_ != sceneSerial_) {
        std::vector<Vec3> waypoints = PatrolPositions();
        if (waypoints.size() != route_.patrol.size()) {
            return;
        }
        EnemyForecast::Sight sight;
        sight.range = route_.enemySight;
        ChooseHideouts(waypoints);
        forecast_ = std::make_unique<EnemyForecast>(std::move(waypoints), route_.enemyWalk, 2.0f, 6.0f, sight);
        forecastSerial_ = sceneSerial_;
        forecastAge_ = 1e9;
    }
    forecastAge_ += dt_;
    if (forecastAge_ < 0.25) {
        return;
    }
    forecastAge_ = 0.0;
    escapes_.clear();
    if (outcome_.checkpoints.size() != forecastCheckpoints_) {
        // The level opened up somewhere: its views are new, and so may be
        // its hideouts (behind a door now open).
        forecastCheckpoints_ = outcome_.checkpoints.size();
        forecast_->Forget();
        ChooseHideouts(PatrolPositions());
    }
    int heading = -1;
    for (std::size_t i = 0; i < route_.patrol.size(); ++i) {
        SceneObject* w = Object(route_.patrol[i]);
        if (w && w->activeInHierarchy()) {
            heading = static_cast<int>(i);
            break;
        }
    }
    forecast_->Observe(enemy->transform().position(), enemy->transform().forward(), heading, outcome_.gameTime,
                       e_->Require<platform::Navigation>());
}

// A low opening ahead (a lintel at head height, the way free at the knees):
// crouch through it; stand up again once the head is clear.
void Autoplay::Duck(SceneObject& player, Vec2 heading) {
    if (crouchWait_ > 0.0) {
        crouchWait_ -= dt_;
        return;
    }
    auto& physics = e_->Require<platform::PhysicsWorld>();
    Vec3 feet = player.transform().position();
    bool crouched = player.transform().localScale().y < 0.9f;
    feet.y -= crouched ? 0.28f : 0.92f;
    // Under a low ceiling the game refuses to stand him up until he is out
    // from under it, which may be only once he has stopped: then he stands
    // up as soon as the game lets him.
    if (glm::length(heading) < 1e-3f) {
        auto* controller = player.GetComponent<game::FirstPersonController>();
        if (crouched != stoop_ && (stoop_ || (controller && !controller->crouchLimiter))) {
            Tap(Key::LeftControl);
            crouchWait_ = 0.3;
        }
        return;
    }
    Vec3 dir = glm::normalize(Vec3(heading.x, 0.0f, heading.y));
    bool headBlocked = physics.Raycast(feet + Vec3(0.0f, 1.7f, 0.0f), dir, 1.0f).has_value();
    bool kneesFree = !physics.Raycast(feet + Vec3(0.0f, 0.5f, 0.0f), dir, 1.0f).has_value();
    if (!crouched && headBlocked && kneesFree) {
        Tap(Key::LeftControl);
        crouchWait_ = 0.3;
    } else if (crouched && !headBlocked &&
               !physics.Raycast(feet + Vec3(0.0f, 0.3f, 0.0f), Vec3(0.0f, 1.0f, 0.0f), 1.7f).has_value()) {
        Tap(Key::LeftControl);
        crouchWait_ = 0.3;
    }
}

bool Autoplay::Approach(SceneObject& target, std::optional<Vec2> stand, Vec3 aimOffset) {
    SceneObject* p = Player();
    if (!p) {
        return false;
    }
    Vec3 aim = AimPoint(target) + aimOffset;
    Vec2 here = Flat(p->transform().position());
    Vec2 goal;
    float within = 0.25f;
    if (stand) {
        goal = *stand;
    } else {
        // Next to the target, on the side the player comes from, kept while he walks up to it;
        // something else in the way of the eyes: another side.
        Vec2 t = Flat(aim);
        if (approachTarget_ != &target) {
            approachTarget_ = &target;
            stoop_ = false;
            Vec2 d = here - t;
            approachDir_ = glm::length(d) > 1e-3f ? d / glm::length(d) : Vec2(1.0f, 0.0f);
            blockedFor_ = 0.0;
        }
        if (blockedFor_ > 1.5) {
            approachDir_ = Turned(approachDir_, 1.0f);
            blockedFor_ = 0.0;
        }
        // Close enough that the look ray (2 units from the eyes) reaches a
        // piece lying on the floor.
        float off = aim.y < 0.4f ? 0.55f : 0.8f;
        // A side where the player can stand (a bolt that fell against the
        // shovel's box is reached from the box's outside, not from within it).
        auto& nav = e_->Require<platform::Navigation>();
        for (int k = 0; k < 6; ++k) {
            Vec2 g = t + approachDir_ * off;
            auto on = nav.SamplePosition(Vec3(g.x, 0.0f, g.y), 0.5f);
            if (on && glm::length(Flat(*on) - g) < 0.1f) {
                break;
            }
            approachDir_ = Turned(approachDir_, 1.0f);
        }
        goal = t + approachDir_ * off;
        float len = glm::length(here - t);
        within = 0.35f;
        if (len < off + 0.4f && len > off - 0.3f &&
            glm::dot(glm::normalize(here - t + Vec2(1e-4f)), approachDir_) > 0.7f) {
            goal = here;
        }
    }
    if (!WalkTo(goal, within)) {
        why_ = "cannot get to " + target.path() + " (walking to " + Describe(goal) + ", at " +
               Describe(here) + ")";
        return false;
    }
    bool aimed = Aim(aim, 3.0f);
    if (RestsOn(target)) {
        blockedFor_ = 0.0;
        return true;
    }
    if (aimed) {
        blockedFor_ += dt_;
        // Something in front of a thing on the floor (a loose bolt below the
        // wall cage's next bolt): crouched, the eyes look at it from under that.
        if (!stoop_ && !stand && aim.y < 0.4f && blockedFor_ > 0.5) {
            stoop_ = true;
            blockedFor_ = 0.0;
        }
        SceneObject* seen = LookedAt();
        why_ = "the look ray does not rest on " + target.path() +
               (seen ? " (it rests on " + seen->path() + ")" : " (nothing usable under it)");
    }
    return false;
}

bool Autoplay::PressButton(const std::string& path) {
    SceneObject* b = Object(path);
    if (!b || !b->activeInHierarchy()) {
        return false;
    }
    auto* rect = b->GetComponent<platform::RectTransform>();
    if (!rect) {
        return false;
    }
    platform::ScreenRect r = rect->screenRect();
    Vec2 at = (r.min + r.max) * 0.5f;
    platform::Input& in = e_->input();
    // A left click there, as the window reports it: button and pointer 0.
    in.MousePosition(at);
    in.MouseButtonDown(platform::MouseButton::Left);
    in.PointerDown(0, at);
    in.MouseButtonUp(platform::MouseButton::Left);
    in.PointerUp(0, at);
    return true;
}

void Autoplay::Flush() {
    platform::Input& in = e_->input();
    for (auto it = held_.begin(); it != held_.end();) {
        if (!wanted_.count(*it)) {
            in.KeyUp(*it);
            it = held_.erase(it);
        } else {
            ++it;
        }
    }
    for (Key k : wanted_) {
        if (!held_.count(k)) {
            in.KeyDown(k);
            held_.insert(k);
        }
    }
    for (Key k : taps_) {
        if (!held_.count(k)) {
            in.KeyDown(k);
            in.KeyUp(k);
        }
    }
    // Whole pixels, as a mouse reports them; the rest waits for the next frame.
    Vec2 whole(std::trunc(mouse_.x), std::trunc(mouse_.y));
    if (whole.x != 0.0f || whole.y != 0.0f) {
        in.MouseMotion(whole);
    }
    mouse_ -= whole;
    wanted_.clear();
    taps_.clear();
}

// --- The route. ----------------------------------------------------------------

std::size_t Autoplay::ResumeStep() const {
    // After a restart: the step after the last one whose checkpoint is stored.
    std::size_t last = route_.steps.size();
    if (losePlan_) {
        last = std::min<std::size_t>(last, static_cast<std::size_t>(losePlan_->after));
    }
    std::size_t resume = 0;
    for (std::size_t i = 0; i < last; ++i) {
        const std::string& cp = route_.steps[i].checkpoint;
        if (!cp.empty() && Checkpoint(cp)) {
            resume = i + 1;
        }
    }
    return resume;
}

void Autoplay::StartStep(std::size_t i) {
    step_ = i;
    stepStarted_ = false;
    stepTime_ = 0.0;
    hiddenTime_ = 0.0;
    phaseTime_ = 0.0;
    phase_ = 0;
    blows_ = 0;
    why_.clear();
    code_.clear();
    codeAt_ = 0;
    piece_ = nullptr;
    everUsable_ = false;
    stoop_ = false;
}

// Goes on after a (re)start: tools to take again first, then the step after
// the last stored checkpoint.
void Autoplay::Resume() {
    resumeAt_ = ResumeStep();
    replays_.clear();
    for (std::size_t i = 0; i < resumeAt_; ++i) {
        const RouteStep& s = route_.steps[i];
        if (s.kind == StepKind::Take && !s.again.empty() && (s.again == "always" || !Checkpoint(s.again))) {
            replays_.push_back(i);
        }
    }
    replaying_ = false;
    if (replays_.empty()) {
        StartStep(resumeAt_);
    } else {
        StartStep(replays_.front());
        replays_.erase(replays_.begin());
        replaying_ = true;
    }
}

void Autoplay::NextStep() {
    if (!replays_.empty()) {
        std::size_t i = replays_.front();
        replays_.erase(replays_.begin());
        StartStep(i);
        replaying_ = true;
        return;
    }
    if (replaying_) {
        replaying_ = false;
        StartStep(resumeAt_);
        return;
    }
    std::size_t next = step_ + 1;
    while (losePlan_ && next < route_.steps.size() &&
           std::find(losePlan_->skip.begin(), losePlan_->skip.end(), static_cast<int>(next + 1)) !=
               losePlan_->skip.end()) {
        ++next;
    }
    StartStep(next);
}

void Autoplay::Stuck(const std::string& reason) {
    outcome_.state = "stuck";
    const RouteStep& s = route_.steps[std::min(step_, route_.steps.size() - 1)];
    outcome_.stuckStep = s.index;
    outcome_.stuckName = s.name;
    outcome_.reason = reason;
    mode_ = Mode::Done;
}

void Autoplay::Observe() {
    for (const char* key : kCheckpointKeys) {
        bool known = std::any_of(outcome_.checkpoints.begin(), outcome_.checkpoints.end(),
                                 [&](const AutoplayOutcome::Checkpoint& c) { return c.key == key; });
        if (!known && Checkpoint(key)) {
            outcome_.checkpoints.push_back({key, outcome_.gameTime});
        }
    }
    SceneObject* win = route_.winScreen.empty() ? nullptr : Object(route_.winScreen);
    if (win && win->activeInHierarchy()) {
        outcome_.state = "escaped";
        mode_ = Mode::Done;
        return;
    }
    SceneObject* lose = route_.loseScreen.empty() ? nullptr : Object(route_.loseScreen);
    if (lose && lose->activeInHierarchy() && mode_ == Mode::Playing) {
        AutoplayOutcome::Catch c;
        c.gameTime = outcome_.gameTime;
        for (int i = 0; i < 7; ++i) {
            platform::Transform* h = lose->transform().Find("Hint" + std::to_string(i));
            if (h && h->object().activeInHierarchy()) {
                c.hint = i;
                auto* text = h->object().GetComponentInChildren<platform::Text>();
                c.text = text ? text->text : "";
                break;
            }
        }
        outcome_.catches.push_back(c);
        mode_ = Mode::Caught;
        caughtAt_ = outcome_.gameTime;
        hiding_ = false;
    }
}

void Autoplay::Feed(Engine& engine, float dt) {
    if (e_ != &engine) {
        e_ = &engine;
        // The count outlives the bot: the engine keeps its listeners, and a
        // demo's bot may go before the engine does.
        e_->AddSceneLoadedListener([loads = loads_](Engine&) { ++*loads; });
    }
    sceneSerial_ = *loads_;
    dt_ = engine.time().deltaTime;
    (void)dt;
    if (engine.time().frameCount > 0) {
        outcome_.gameTime += dt_;
        hideoutAge_ += dt_;
        // Time spent out of the enemy's sight does not count against a step;
        // it has a limit of its own.
        bool hidden = hiding_ && forecast_;
        stepTime_ += hidden ? 0.0 : dt_;
        hiddenTime_ += hidden ? dt_ : 0.0;
        phaseTime_ += dt_;
    }
    if (mode_ == Mode::Done) {
        Flush();
        return;
    }
    std::uint64_t serial = sceneSerial_;
    Observe();
    if (mode_ == Mode::Done) {
        Flush();
        return;
    }
    // The ad panels and other screens in the way: press their buttons.
    if (buttonFrames_ > 0) {
        --buttonFrames_;
    } else {
        for (const std::string& b : route_.dismiss) {
            if (PressButton(b)) {
                buttonFrames_ = 3;
                break;
            }
        }
    }
    if (mode_ == Mode::Caught) {
        // The game restarts by itself after the lose screen.
        if (serial != lastSerial_) {
            mode_ = Mode::Restarting;
        } else if (outcome_.gameTime - caughtAt_ > 30.0) {
            outcome_.state = "caught";
            outcome_.reason = "the game did not restart after the catch";
            mode_ = Mode::Done;
        }
    }
    if (mode_ == Mode::Restarting) {
        SceneObject* p = Player();
        SceneObject* lose = route_.loseScreen.empty() ? nullptr : Object(route_.loseScreen);
        // Back in the game (on the hook, or free at the last checkpoint).
        if (p && engine.time().timeScale > 0.0f && !(lose && lose->activeInHierarchy())) {
            AutoplayOutcome::Restart r;
            r.gameTime = outcome_.gameTime;
            r.player = p->transform().position();
            r.free = p->activeInHierarchy();
            for (const char* key : kCheckpointKeys) {
                if (Checkpoint(key)) {
                    r.checkpoints.push_back(key);
                }
            }
            RecordShown(r.shown);
            outcome_.restarts.push_back(r);
            const auto& c = outcome_.catches.back();
            if (losePlan_) {
                outcome_.state = "caught";
                if (c.hint != losePlan_->hint) {
                    outcome_.reason = "caught for lose hint " + std::to_string(c.hint) + ", not " +
                                      std::to_string(losePlan_->hint);
                }
                mode_ = Mode::Done;
            } else if (static_cast<int>(outcome_.catches.size()) >= kMaxCatches) {
                outcome_.state = "caught";
                outcome_.reason = "caught " + std::to_string(outcome_.catches.size()) + " times";
                mode_ = Mode::Done;
            } else {
                mode_ = Mode::Playing;
                Resume();
            }
        }
    }
    if (serial != lastSerial_) {
        lastSerial_ = serial;
        piece_ = nullptr;
        stepStarted_ = false;
    }
    if (SceneObject* enemy = e_->FindWithTag("Enemy")) {
        Vec3 at = enemy->transform().position();
        enemyStill_ = glm::length(Flat(at) - Flat(lastEnemy_)) < 0.005f ? enemyStill_ + dt_ : 0.0;
        lastEnemy_ = at;
    }
    ForecastEnemy();
    if (mode_ == Mode::Playing) {
        Play();
    }
    if (trace_ && engine.time().frameCount % traceEvery_ == 0) {
        SceneObject* p = Player();
        Vec3 at = p ? p->transform().position() : Vec3(0.0f);
        SceneObject* seen = LookedAt();
        SceneObject* enemy = e_->FindWithTag("Enemy");
        Vec3 ep = enemy ? enemy->transform().position() : Vec3(0.0f);
        auto* ray = p ? p->GetComponent<game::PlayerViewRay>() : nullptr;
        std::fprintf(stderr,
                     "[bot %.2f] mode %d step %zu enemy (%.1f %.1f) at (%.2f %.2f %.2f) keys %zu%s%s scale %.1f "
                     "sees %s: %s\n",
                     outcome_.gameTime, static_cast<int>(mode_), step_ + 1, ep.x, ep.z, at.x, at.y, at.z,
                     wanted_.size(), wanted_.count(Key::E) ? " E" : "",
                     ray && ray->Grabed ? (ray->DirtGrabed ? " carries dirt" : " carries") : "",
                     engine.time().timeScale, seen ? seen->path().c_str() : "-", why_.c_str());
    }
    if (SceneObject* p = Player()) {
        lastPos_ = p->transform().position();
    }
    Flush();
}

void Autoplay::Play() {
    if (!stepStarted_) {
        stepStarted_ = true;
        if (step_ == 0 && outcome_.gameTime == 0.0) {
            Resume();
            stepStarted_ = true;
        }
    }
    std::size_t last = losePlan_ ? static_cast<std::size_t>(losePlan_->after) : route_.steps.size();
    if (step_ >= last && !replaying_) {
        if (losePlan_) {
            LoseAct(*losePlan_);
            return;
        }
        outcome_.state = "stuck";
        outcome_.stuckStep = static_cast<int>(route_.steps.size());
        outcome_.stuckName = route_.steps.back().name;
        outcome_.reason = "the route is over but the win screen did not show";
        mode_ = Mode::Done;
        return;
    }
    const RouteStep& s = route_.steps[step_];
    // A tool fetched again after a restart is fetched the way the step it
    // is needed for is played.
    inTheOpen_ = route_.steps[replaying_ ? std::min(resumeAt_, route_.steps.size() - 1) : step_].open;
    // The enemy close by: wait in a hideout until it has gone (a failure
    // run too, on its way to giving the enemy its cause).
    careful_ = true;
    if (stepTime_ > s.timeout) {
        Stuck(why_.empty() ? "gave up after " + std::to_string(static_cast<int>(s.timeout)) + " s" : why_);
        return;
    }
    workTime_ = s.time;
    // Without a forecast of the enemy's round: hide while it is close by.
    if (!forecast_ && s.kind != StepKind::Hang && HideFromEnemy()) {
        return;
    }
    careful_ = true;
    if (stepTime_ > s.timeout) {
        Stuck(why_.empty() ? "gave up after " + std::to_string(static_cast<int>(s.timeout)) + " s" : why_);
        return;
    }
    if (hiddenTime_ > kMaxHidden) {
        Stuck("kept out of the enemy's sight for " + std::to_string(static_cast<int>(kMaxHidden)) +
              " s: its round never left time for this step");
        return;
    }
    if (Step(s)) {
        if (!s.checkpoint.empty() && !Checkpoint(s.checkpoint) && !replaying_) {
            why_ = "done, but the checkpoint \"" + s.checkpoint + "\" was not recorded";
            if (phase_ != 99) {
                phase_ = 99;
                phaseTime_ = 0.0;
            } else if (phaseTime_ > 2.0) {
                Stuck(why_);
            }
            return;
        }
        NextStep();
    }
}

// The enemy close by: to the nearest hideout out of its sight, and wait
// there until it has gone; true while hiding.
bool Autoplay::HideFromEnemy() {
    if (route_.hideouts.empty() || !EnemyNear()) {
        hiding_ = false;
        return false;
    }
    SceneObject* p = Player();
    Vec2 here = Flat(p->transform().position());
    std::optional<Vec2> best;
    for (const Vec2& h : route_.hideouts) {
        if (!InEnemysView(Vec3(h.x, 0.0f, h.y)) && (!best || glm::length(h - here) < glm::length(*best - here))) {
            best = h;
        }
    }
    hiding_ = true;
    why_ = "hiding from the enemy";
    careful_ = false; // away from it, whatever it may see on the way
    if (best) {
        WalkTo(*best, 0.4f);
    }
    return true;
}

// The one of `objects` nearest to `at` (the first of equals); `objects` is not empty.
SceneObject* Autoplay::Nearest(const std::vector<SceneObject*>& objects, Vec3 at) {
    SceneObject* best = objects.front();
    for (SceneObject* o : objects) {
        if (glm::length(o->transform().position() - at) < glm::length(best->transform().position() - at)) {
            best = o;
        }
    }
    return best;
}

bool Autoplay::Step(const RouteStep& s) {
    // A step that names its checkpoint is done once it is recorded.
    if (!s.checkpoint.empty() && Checkpoint(s.checkpoint) && s.kind != StepKind::Gather &&
        s.kind != StepKind::HideDirt && !replaying_) {
        return true;
    }
    auto until = [&]() {
        if (!s.until.active.empty()) {
            SceneObject* o = Object(s.until.active);
            if (o && o->activeInHierarchy()) {
                return true;
            }
        }
        if (!s.until.gone.empty()) {
            SceneObject* o = Object(s.until.gone);
            if (!o || !o->activeInHierarchy()) {
                return true;
            }
        }
        if (!s.until.usable.empty()) {
            SceneObject* o = Object(s.until.usable);
            if (o && Usable(*o)) {
                return true;
            }
        }
        if (s.until.pieces > 0 && static_cast<int>(Pieces(s.pieces).size()) >= s.until.pieces) {
            return true;
        }
        if (s.until.patrolling && std::any_of(route_.patrol.begin(), route_.patrol.end(), [&](const std::string& w) {
                SceneObject* o = Object(w);
                return o && o->activeInHierarchy();
            })) {
            return true;
        }
        return s.until.blows > 0 && blows_ >= s.until.blows;
    };
    bool hasUntil = !s.until.active.empty() || !s.until.gone.empty() || !s.until.usable.empty() ||
                    s.until.blows > 0 || s.until.pieces > 0 || s.until.patrolling;
    if (hasUntil && until()) {
        return true;
    }
    SceneObject* target = s.targets.empty() ? nullptr : Object(s.targets[0]);
    auto missing = [&](const std::string& what) {
        why_ = what + " is not in the scene";
        if (stepTime_ > kNeverUsable) {
            Stuck(why_);
        }
        return false;
    };

    switch (s.kind) {
    case StepKind::Hang: {
        SceneObject* body = target;
        SceneObject* p = Player();
        if (p && p->activeInHierarchy() && (!body || !body->activeInHierarchy())) {
            return true;
        }
        if (!body) {
            return missing(s.targets[0]);
        }
        if (!body->activeInHierarchy()) {
            why_ = "waiting for the hanging start (the intro is playing)";
            return false;
        }
        // Lean towards the hook holder with S and hold it there; should the
        // body never settle against the holder, pump the swing instead. A
        // body swinging in the enemy's view gives the player away: keep still
        // while it looks into the cell.
        if (careful_ && InEnemysView(body->transform().position())) {
            why_ = "keeping still on the hook while the enemy looks";
            return false;
        }
        if (phaseTime_ < 20.0) {
            Hold(Key::S);
        } else {
            Hold(std::fmod(phaseTime_, 2.0) < 1.0 ? Key::S : Key::W);
        }
        why_ = "the hanging start did not let go of the player";
        return false;
    }
    case StepKind::Take: {
        // The first of the targets that lies there to be taken (a tool taken
        // before a restart lies ready again in another place).
        SceneObject* lying = nullptr;
        for (const std::string& t : s.targets) {
            SceneObject* o = Object(t);
            if (!o) {
                // A tool let go of lies loose in the level, no longer where it was placed.
                o = Object(t.substr(t.rfind('/') + 1));
            }
            if (o && Usable(*o)) {
                lying = o;
                break;
            }
        }
        if (!lying) {
            // A taken tool goes into the hand, away from where it lay; a tool
            // taken up again is already in the hands when it lies nowhere.
            if (everUsable_ || s.checkpoint.empty()) {
                return !hasUntil;
            }
            if (!target) {
                return missing(s.targets[0]);
            }
            why_ = target->path() + " cannot be taken (tag \"" + target->tag() + "\", " +
                   (target->activeInHierarchy() ? "active" : "inactive") + ")";
            if (stepTime_ > kNeverUsable) {
                Stuck(why_);
            }
            return false;
        }
        everUsable_ = true;
        if (Approach(*lying, s.stand, s.aimOffset) && phaseTime_ > 0.3) {
            Tap(Key::E);
            phaseTime_ = 0.0;
            why_ = "pressed E on " + lying->path() + ", but it was not taken";
        }
        return false;
    }
    case StepKind::Use: {
        if (!target) {
            return missing(s.targets[0]);
        }
        SceneObject* slider = Object("GameManager/TimerSlider");
        bool holding = held_.count(Key::E) > 0;
        bool filling = slider && slider->activeInHierarchy();
        if (!hasUntil && s.checkpoint.empty() && !Usable(*target)) {
            return true;
        }
        if (phase_ == 2) {
            // A completed hold: let go, the arms recover, then again.
            if (phaseTime_ > 0.6) {
                phase_ = 0;
                phaseTime_ = 0.0;
            }
            return false;
        }
        if (!Usable(*target)) {
            why_ = target->path() + " cannot be used (tag \"" + target->tag() + "\", " +
                   (target->activeInHierarchy() ? "active" : "inactive") + ")";
            if (stepTime_ > kNeverUsable && !everUsable_) {
                Stuck(why_);
            }
            return false;
        }
        everUsable_ = true;
        bool on = Approach(*target, s.stand, s.aimOffset);
        if (holding && wasFilling_ && !filling) {
            ++blows_;
            phase_ = 2;
            phaseTime_ = 0.0;
            wasFilling_ = false;
            return hasUntil && until();
        }
        wasFilling_ = filling;
        if (on) {
            Hold(Key::E);
            if (!holding) {
                phaseTime_ = 0.0;
            } else if (!filling && phaseTime_ > 1.0) {
                why_ = "holding E on " + target->path() +
                       " starts nothing (a tool missing, or not available yet)";
                phase_ = 2;
                phaseTime_ = -1.0;
            }
        }
        return false;
    }
    case StepKind::Gather: {
        std::vector<SceneObject*> pieces = Pieces(s.pieces);
        if (pieces.empty()) {
            return true;
        }
        SceneObject* p = Player();
        if (!piece_ || std::find(pieces.begin(), pieces.end(), piece_) == pieces.end()) {
            piece_ = Nearest(pieces, p->transform().position());
            phaseTime_ = 0.0;
        }
        if (Approach(*piece_, std::nullopt, Vec3(0.0f)) || OnAnyOf(pieces)) {
            Hold(Key::E);
        }
        Vec3 at = piece_->transform().position();
        char where[64];
        std::snprintf(where, sizeof where, " (the nearest at %.2f, %.2f, %.2f)", at.x, at.y, at.z);
        why_ = std::to_string(pieces.size()) + " " + s.pieces[0] + " still lying about" + where;
        return false;
    }
    case StepKind::HideDirt: {
        SceneObject* p = Player();
        auto* ray = p ? p->GetComponent<game::PlayerViewRay>() : nullptr;
        if (!ray) {
            return missing(route_.player);
        }
        if (ray->DirtGrabed) {
            if (!target) {
                return missing(s.targets[0]);
            }
            if (Approach(*target, s.stand, s.aimOffset)) {
                Hold(Key::E);
            }
            why_ = "carrying dirt, but cannot hide it at " + s.targets[0] + ": " + why_;
            return false;
        }
        std::vector<SceneObject*> pieces = Pieces(s.pieces);
        if (pieces.empty()) {
            return true;
        }
        if (!target) {
            return missing(s.targets[0] + " (where to hide " + std::to_string(pieces.size()) +
                           " pieces of dirt)");
        }
        if (!piece_ || std::find(pieces.begin(), pieces.end(), piece_) == pieces.end()) {
            piece_ = Nearest(pieces, p->transform().position());
        }
        if ((Approach(*piece_, std::nullopt, Vec3(0.0f)) || OnAnyOf(pieces)) && phaseTime_ > 0.3) {
            Tap(Key::E);
            phaseTime_ = 0.0;
        }
        return false;
    }
    case StepKind::Code: {
        SceneObject* note = target;
        SceneObject* pad = Object(s.targets[1]);
        if (!note) {
            return missing(s.targets[0]);
        }
        if (!pad) {
            return missing(s.targets[1]);
        }
        if (code_.empty()) {
            if (!LookAtNote(*note, s.stand)) {
                return false;
            }
            code_ = ReadCode(*note);
            if (code_.empty()) {
                why_ = "no code on " + note->path();
                return false;
            }
            codeAt_ = 0;
        }
        if (codeAt_ >= code_.size()) {
            // All pressed: the safe takes a moment; then the code again.
            if (phaseTime_ > 3.0) {
                why_ = "the code " + code_ + " did not open it";
                codeAt_ = 0;
            }
            return !hasUntil;
        }
        platform::Transform* b = pad->transform().Find(std::string("Btn") + code_[codeAt_]);
        if (!b) {
            return missing(pad->path() + "/Btn" + code_[codeAt_]);
        }
        if (phase_ == 1) {
            if (phaseTime_ > 0.15) {
                phase_ = 0;
                ++codeAt_;
                phaseTime_ = 0.0;
            }
            return false;
        }
        if (Approach(b->object(), s.stand, s.aimOffset)) {
            Tap(Key::E);
            phase_ = 1;
            phaseTime_ = 0.0;
        }
        return false;
    }
    case StepKind::Throw: {
        if (!target) {
            return missing(s.targets[0]);
        }
        SceneObject* p = Player();
        Vec2 here = Flat(p->transform().position());
        if (phase_ == 1) {
            // The enemy comes running to where it broke and looks round
            // there: out of its way to the hideout nearest the throw.
            if (!hideouts_.empty() && s.stand) {
                Vec2 best = hideouts_.front();
                for (const Vec2& h : hideouts_) {
                    if (glm::length(h - *s.stand) < glm::length(best - *s.stand)) {
                        best = h;
                    }
                }
                Go(best, 0.3f);
            }
            return !hasUntil || until();
        }
        if (s.stand && !WalkTo(*s.stand, 0.3f)) {
            why_ = "cannot get to " + Describe(*s.stand) + " to throw";
            return false;
        }
        (void)here;
        if (Aim(AimPoint(*target) + s.aimOffset, 2.0f) && phaseTime_ > 0.3) {
            Tap(Key::G);
            phase_ = 1;
            phaseTime_ = 0.0;
        }
        why_ = "threw at " + target->path() + ", nothing happened";
        return false;
    }
    case StepKind::WaitFor: {
        if (target && target->activeInHierarchy()) {
            Vec3 now = target->transform().position();
            if (glm::length(now - lastBody_) < 0.002f) {
                if (phaseTime_ > 0.5) {
                    return true;
                }
            } else {
                phaseTime_ = 0.0;
            }
            lastBody_ = now;
        }
        why_ = s.targets[0] + " never showed up";
        return false;
    }
    case StepKind::Drop:
        return Drop();
    case StepKind::Wait:
        return Wait(s);
    case StepKind::Walk: {
        if (!target) {
            return missing(s.targets[0]);
        }
        Vec2 goal = s.stand ? *s.stand : Flat(target->transform().position());
        if (WalkTo(goal, 0.3f)) {
            return !hasUntil;
        }
        why_ = "cannot walk to " + target->path();
        return false;
    }
    }
    return false;
}

void Autoplay::Finish() {
    if (outcome_.state != "playing") {
        return;
    }
    outcome_.state = "stuck";
    const RouteStep& s = route_.steps[std::min(step_, route_.steps.size() - 1)];
    outcome_.stuckStep = s.index;
    outcome_.stuckName = s.name;
    outcome_.reason = "out of time" + (why_.empty() ? std::string() : ": " + why_);
}

int Autoplay::exitCode() const {
    if (loseHint_) {
        return outcome_.state == "caught" && outcome_.reason.empty() ? 0 : 1;
    }
    return outcome_.state == "escaped" ? 0 : 1;
}

std::unique_ptr<Autoplay> MakeAutoplay(const AppOptions& options, Engine& engine) {
    if (!options.autoplay) {
        return nullptr;
    }
    std::filesystem::path file =
        options.route.empty() ? DefaultRouteFile(engine.contentDir()) : std::filesystem::path(options.route);
    return std::make_unique<Autoplay>(LoadRoute(file), AutoplayLoseHint(options));
}

} // namespace app
