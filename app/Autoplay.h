#pragma once
// The escape bot: a player that plays the route (app/Route.h) through the
// same inputs a person has. Before every frame it looks at the world as a
// player sees it (where things are, what the look ray rests on, what is on
// screen, where the enemy is, as one hears it) and feeds the input layer:
// keys, mouse motion and pointer presses. It never moves objects, calls
// behaviours or writes the preference store.
//
// It walks along paths of the navigation mesh the enemy uses, turns the
// view with mouse motion until the look ray rests on its target, holds E for
// as long as an action needs, and waits in a hideout while the enemy is
// near. A step it cannot finish ends the run as "stuck at step K" with the
// reason; a catch is noted (with the lose hint shown) and the bot goes on
// from the last checkpoint after the restart.

#include "app/Route.h"

#include "platform/input/Input.h"
#include "platform/math/Math.h"

#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform {
class Engine;
class SceneObject;
} // namespace platform

namespace app {

class EnemyForecast;

struct AutoplayOutcome {
    struct Checkpoint {
        std::string key;
        double gameTime = 0.0;
    };
    struct Catch {
        int hint = -1;
        std::string text;
        double gameTime = 0.0;
    };
    struct Restart {
        double gameTime = 0.0;
        platform::Vec3 player{0.0f};
        bool free = false;                    ///< the player walks (not on the hook)
        std::vector<std::string> checkpoints; ///< stored when the game came back
        /// The objects the route names (targets, what steps wait for) that
        /// are in the scene, and whether each shows (is active).
        std::map<std::string, bool> shown;
    };
    std::vector<Checkpoint> checkpoints; ///< in the order they were recorded
    std::vector<Catch> catches;
    std::vector<Restart> restarts;
    /// "playing", "escaped", "caught" (a failure run's catch, or too many), "stuck".
    std::string state = "playing";
    int stuckStep = 0; ///< 1-based; with "stuck"
    std::string stuckName;
    std::string reason;
    double gameTime = 0.0;

    nlohmann::json ToJson() const;
};

struct AppOptions;

/// Game time the bot plays at most in a headless run (without --seconds or --frames).
constexpr double kAutoplaySeconds = 1800.0;

class Autoplay {
public:
    /// `loseHint`: a failure run that plays until it is caught for the cause
    /// of that lose hint (the route's "lose" plan for it must exist).
    explicit Autoplay(Route route, std::optional<int> loseHint = std::nullopt);
    ~Autoplay();

    /// Call before each frame: reads what the last frame left and feeds the
    /// input of the next one.
    void Feed(platform::Engine& engine, float dt);

    bool finished() const { return outcome_.state != "playing"; }
    /// The run is over (out of time, or the window closed): a bot still
    /// playing says where it was.
    void Finish();
    /// 0 when the bot did what it was asked (escaped; in a failure run,
    /// caught for its hint), 1 otherwise.
    int exitCode() const;
    /// "escape" or "lose:N".
    std::string mode() const { return loseHint_ ? "lose:" + std::to_string(*loseHint_) : "escape"; }
    const AutoplayOutcome& outcome() const { return outcome_; }
    const Route& route() const { return route_; }

    /// How many catches an escape run survives before it gives up.
    static constexpr int kMaxCatches = 3;
    /// How long (game time) the bot waits out of the enemy's sight for one step before it gives up.
    static constexpr double kMaxHidden = 150.0;

private:
    enum class Mode { Playing, Caught, Restarting, Done };

    // --- What the player sees. --------------------------------------------
    platform::SceneObject* Object(const std::string& path);
    platform::SceneObject* Player();
    platform::SceneObject* Eyes();
    platform::SceneObject* LookedAt();
    bool RestsOn(platform::SceneObject& target);
    bool Usable(platform::SceneObject& o) const;
    bool OnAnyOf(const std::vector<platform::SceneObject*>& objects);
    bool Checkpoint(const std::string& key) const;
    std::vector<platform::SceneObject*> Pieces(const std::vector<std::string>& names);
    static platform::SceneObject* Nearest(const std::vector<platform::SceneObject*>& objects,
                                          platform::Vec3 at);
    bool EnemyNear();
    std::string ReadCode(platform::SceneObject& note);
    bool InEnemysView(platform::Vec3 at);
    bool ClearSight(platform::Vec3 eyes, platform::Vec3 at);
    void ForecastEnemy();
    std::vector<platform::Vec3> PatrolPositions();
    void ChooseHideouts(const std::vector<platform::Vec3>& waypoints);
    float Danger(platform::Vec2 at);
    bool KeepHidden(platform::Vec2 goal, float within);
    float WaySlack(platform::Vec2 here);
    bool Seen(platform::Vec2 at, float from, float to);
    float PlannedLength(platform::Vec2 from) const;
    bool WayClearAt(platform::Vec2 here, float depart, float pace = 2.0f);
    bool EscapeFrom(platform::Vec2 from, float after);
    bool EvidenceInComingView();

    // --- What the player does. ---------------------------------------------
    void Hold(platform::Key key) { wanted_.insert(key); }
    void Tap(platform::Key key) { taps_.insert(key); }
    /// Turns the view towards a point; true once the eyes point at it.
    bool Aim(platform::Vec3 at, float toleranceDeg = 2.0f);
    /// Walks towards (x, z); true once there.
    bool WalkTo(platform::Vec2 goal, float within = 0.25f);
    bool Go(platform::Vec2 goal, float within);
    void Duck(platform::SceneObject& player, platform::Vec2 heading);
    platform::Vec2 NextWaypoint(platform::Vec2 here, platform::Vec2 goal);
    platform::Vec2 PlanWay(platform::Vec2 here, platform::Vec2 goal);
    /// Walks next to a target and looks at it; true when the look ray rests on it.
    bool Approach(platform::SceneObject& target, std::optional<platform::Vec2> stand,
                  platform::Vec3 aimOffset);
    bool LookAtNote(platform::SceneObject& note, std::optional<platform::Vec2> from);
    bool PressButton(const std::string& path);
    void Flush();

    // --- The route. --------------------------------------------------------
    void Observe();
    void Play();
    bool Step(const RouteStep& s);   // true when done
    bool LoseAct(const LosePlan& p); // true while giving the enemy its cause
    bool Drop();                     // true once the hands are empty
    bool Wait(const RouteStep& s);   // true once what it waits for has happened
    bool HideFromEnemy();            // true while hiding from the enemy close by
    void RecordShown(std::map<std::string, bool>& shown);
    void StartStep(std::size_t i);
    void NextStep();
    void Resume();
    void Stuck(const std::string& reason);
    std::size_t ResumeStep() const;

    Route route_;
    std::optional<int> loseHint_;
    const LosePlan* losePlan_ = nullptr;
    AutoplayOutcome outcome_;

    platform::Engine* e_ = nullptr;
    float dt_ = 0.0f;
    std::uint64_t sceneSerial_ = 0; // scene loads seen, read from loads_ before each frame
    std::shared_ptr<std::uint64_t> loads_ = std::make_shared<std::uint64_t>(0);
    std::set<platform::Key> held_;
    std::set<platform::Key> wanted_;
    std::set<platform::Key> taps_;
    platform::Vec2 mouse_{0.0f};

    Mode mode_ = Mode::Playing;
    std::size_t step_ = 0;
    bool stepStarted_ = false;
    double stepTime_ = 0.0;  // game time spent on the current step
    double hiddenTime_ = 0.0; // of it, out of the enemy's sight
    double phaseTime_ = 0.0; // game time in the current phase of the step
    int phase_ = 0;
    int blows_ = 0;
    std::string why_; // what the step waits for, for the stuck message
    std::string code_;
    std::size_t codeAt_ = 0;
    platform::SceneObject* piece_ = nullptr;
    bool hiding_ = false; // waiting in a hideout for the enemy to pass
    double lastLook_ = 0.0;
    platform::Vec3 lastPos_{0.0f};
    double stillTime_ = 0.0;
    double sidestep_ = 0.0;
    double crouchWait_ = 0.0;
    double clearFor_ = 0.0;
    double enemyStill_ = 0.0; // how long the enemy has stood where it is
    platform::Vec3 lastEnemy_{0.0f};
    const platform::SceneObject* approachTarget_ = nullptr;
    platform::Vec2 approachDir_{1.0f, 0.0f};
    double blockedFor_ = 0.0;          // aimed at the target, the look ray on something else
    bool stoop_ = false;               // crouched at the target to look at it from below what is in the way
    std::vector<std::size_t> replays_; // Take steps to play again after a restart
    bool replaying_ = false;
    std::size_t resumeAt_ = 0;
    double planAge_ = 1e9;
    platform::Vec2 planGoal_{0.0f};
    platform::Vec2 planNext_{0.0f};
    std::uint64_t planSerial_ = 0;
    bool careful_ = false; // walks keep out of the enemy's view
    bool inTheOpen_ = false; // the step is done in the open hall (RouteStep::open)
    bool sidestepLeft_ = false;
    double tapCooldown_ = 0.0;
    double caughtAt_ = 0.0;
    bool sawLoseScreen_ = false;
    int buttonFrames_ = 0;
    std::uint64_t lastSerial_ = 0;
    platform::Vec3 lastBody_{0.0f};
    bool wasFilling_ = false;
    bool everUsable_ = false;
    std::size_t loseStep_ = 0; // the failure run's own step being played
    bool loseThere_ = false;   // the failure run stands where it gives itself away
    std::unique_ptr<EnemyForecast> forecast_;
    std::uint64_t forecastSerial_ = 0;
    double forecastAge_ = 0.0;
    std::size_t forecastCheckpoints_ = 0;
    std::vector<platform::Vec2> plannedPath_; // the way to the goal planned last
    float workTime_ = 2.0f;
    std::optional<platform::Vec2> hideout_;
    std::vector<platform::Vec2> hideouts_; // the route's, less those by the enemy's waypoints
    std::unordered_map<long long, bool> escapes_; // EscapeFrom's answers since the last observation
    double hideoutAge_ = 0.0;
    bool trace_ = false; // UNHOOKED_AUTOPLAY_TRACE: a line a second on standard error
    int traceEvery_ = 60; // UNHOOKED_AUTOPLAY_TRACE=N (above 1): a line every N frames
};

/// The bot of --autoplay with its route (--route, else the content's
/// routes/escape.json); null without --autoplay. Throws ContentError.
std::unique_ptr<Autoplay> MakeAutoplay(const AppOptions& options, platform::Engine& engine);

} // namespace app
