#pragma once
// The escape as data: the route file (content/routes/*.json) that the escape
// bot plays. Each step names what the player does, the objects it is done
// to, and the checkpoint it should record; a change of the level changes the
// route file, not the bot. docs/command-line.md describes the format.

#include "platform/math/Math.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace app {

/// What a step asks of the player.
enum class StepKind {
    Hang,     ///< swing on the hook until the hanging start lets go (targets: body, hook holder)
    Take,     ///< press E on a tool or throwable until it is in the hands
    Use,      ///< hold E on an action object until it is done
    Gather,   ///< press E on every loose piece of a name (loose bolts)
    HideDirt, ///< carry every dirt piece of a name to a hiding area (targets: the area)
    Code,     ///< read the code scratched on the wall and press it on the keypad (targets: note, keypad)
    Throw,    ///< throw what is carried at a target (hold G towards it)
    WaitFor,  ///< wait until an object shows up and lies still (targets: its name)
    Walk,     ///< walk to a target
    Drop,     ///< put down what is in the hands (G)
    Wait,     ///< wait where he is (or at `stand`) until its `until` holds
};

/// When a step counts as done, besides its checkpoint.
struct StepUntil {
    std::string active;   ///< this object is active
    std::string gone;     ///< this object is inactive or destroyed
    std::string usable;   ///< this object carries a usable tag and an enabled collider
    int blows = 0;        ///< this many completed holds
    int pieces = 0;       ///< this many of the step's pieces lie about
    /// The enemy has come by this point (x, z) and walked on (a wait only).
    std::optional<platform::Vec2> enemyPassed;
    /// The enemy walks its round again, heading for one of its waypoints
    /// (it has done looking round where the pickaxe's blows called it).
    bool patrolling = false;
};

struct RouteStep {
    int index = 0; ///< 1-based, as "stuck at step K" names it
    std::string name;
    StepKind kind = StepKind::Use;
    std::vector<std::string> targets;
    std::string checkpoint;
    /// Where to stand (x, z) to do it; else next to the target.
    std::optional<platform::Vec2> stand;
    /// Where on the target to look, added to its position.
    platform::Vec3 aimOffset{0.0f};
    /// The names of the pieces a Gather or HideDirt step deals with.
    std::vector<std::string> pieces;
    StepUntil until;
    /// A tool taken before a restart is not in the hands after it: a Take
    /// step with "again" is played once more after a restart, while this
    /// checkpoint is not stored yet ("always": until the end).
    std::string again;
    /// Seconds of game time before the bot gives up (stuck).
    float timeout = 90.0f;
    /// About how long the work at the spot takes (holds, presses), seconds:
    /// the bot goes out only when the enemy will not see it for that long.
    float time = 2.0f;
    /// In a failure run's own steps: false when the step is done in the
    /// enemy's face (it runs, and neither hides nor waits for it to look away).
    bool hide = true;
    /// The step is done out in the open hall, which the enemy's round sees
    /// nearly all of: no hideout is ever sure to be reached again in time,
    /// so the bot sets out when the run there (at a run's pace) and the
    /// work fall in a gap of the round, without asking for a way back.
    bool open = false;
};

/// A failure run: play the route up to a step, then the run's own steps,
/// then give the enemy the cause of one lose hint.
struct LosePlan {
    int hint = 0;
    /// Steps of the route played first (1-based index of the last one; 0: none).
    int after = 0;
    /// Steps of the route to skip on the way (1-based indices).
    std::vector<int> skip;
    /// The run's own steps, played after the route's as route steps are
    /// (out of the enemy's view); their indices count from 1 within the run.
    std::vector<RouteStep> steps;
    /// What then gives the player away: "wait" (stay, or wait at `stand`),
    /// "show" (walk to `stand` in the enemy's view and wait), "swing" (swing
    /// hard on the hook), "use" (hold E on `targets[0]` again and again).
    std::string then = "wait";
    std::vector<std::string> targets;
    std::optional<platform::Vec2> stand;
};

/// A way between two parts of the navigation mesh that the mesh does not
/// join, because the enemy cannot take it (a low hole the player crawls through).
struct Passage {
    std::string name;
    platform::Vec2 from{0.0f};
    platform::Vec2 to{0.0f};
    /// The door on the way (a name in `doors`): the passage is open only
    /// while the door is.
    std::string door;
};

/// A door the player sees open or shut. A way along the mesh that passes
/// within `radius` of `at` is shut while the door is: while `object` is
/// active, its collider enabled and it stands within 0.4 of `at` (a sliding
/// door that has slid aside is open).
struct Door {
    std::string name;
    std::string object;
    platform::Vec2 at{0.0f};
    float radius = 0.6f;
};

/// Hideouts that are reached only once a checkpoint is stored (the corners
/// beside a door inside the room it opens).
struct LaterHideouts {
    std::string checkpoint;
    std::vector<platform::Vec2> at;
};

struct Route {
    std::filesystem::path file;
    /// The first-person player object.
    std::string player;
    /// On-screen buttons that are pressed whenever they show (ad panels).
    std::vector<std::string> dismiss;
    /// The win screen and the lose screen (its hints are its children "Hint0".."Hint6").
    std::string winScreen;
    std::string loseScreen;
    /// Objects the enemy sees through (bars, grilles): they hide nobody.
    std::vector<std::string> seeThrough;
    /// Places (x, z) to wait at while the enemy is near.
    std::vector<platform::Vec2> hideouts;
    /// More of them, each list once its checkpoint is stored.
    std::vector<LaterHideouts> hideoutsAfter;
    /// The enemy counts as near inside this distance (how far it sees).
    float enemyNear = 5.0f;
    /// The enemy's round as a player learns it by watching: the waypoints
    /// it walks between (object paths; the one it heads for shows active)
    /// and how fast it walks.
    std::vector<std::string> patrol;
    float enemyWalk = 1.1f;
    /// How far its sight reaches, from just in front of its face.
    float enemySight = 10.0f;
    std::vector<Passage> passages;
    std::vector<Door> doors;
    std::vector<RouteStep> steps;
    std::vector<LosePlan> lose;

    const LosePlan* LoseFor(int hint) const;
};

/// Reads a route file. Throws platform::ContentError naming the file and the
/// step ("route.json: step 3 (dig the wall): unknown kind \"dgi\"").
Route LoadRoute(const std::filesystem::path& file);

/// The default route of the content folder: content/routes/escape.json.
std::filesystem::path DefaultRouteFile(const std::filesystem::path& contentDir);

} // namespace app
