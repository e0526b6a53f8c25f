#pragma once
// What the escape bot knows of the enemy's round, as a player learns it by
// watching: the waypoints it walks between, that it stands a while at each
// (2 to 6 s, it cannot tell how long), how fast it walks, how far it sees
// and how wide its look sweeps. From where the enemy is now and where it
// heads, the forecast tells how soon it could see a place, in the worst of
// the waits it may make; the bot goes out only when a job fits before that.

#include "platform/math/Math.h"

#include <functional>
#include <unordered_map>
#include <vector>

namespace platform {
class Navigation;
}

namespace app {

class EnemyForecast {
public:
    struct Sight {
        float range = 10.5f;     ///< how far it sees (world units)
        float walking = 80.0f;   ///< half the width of its look while it walks (degrees)
        float standing = 95.0f;  ///< while it stands and looks round
        float close = 2.5f;      ///< this close it notices the player whichever way it faces
        float eyes = 1.6f;       ///< height of its eyes
        float ahead = 0.45f;     ///< how far in front of its feet its sight starts
    };
    /// Whether nothing solid lies between the enemy's eyes and a player standing at `at`.
    using ClearView = std::function<bool(platform::Vec3 eyes, platform::Vec3 at)>;

    /// How far ahead the forecast looks (seconds).
    static constexpr float kHorizon = 45.0f;

    EnemyForecast(std::vector<platform::Vec3> waypoints, float walkSpeed, float waitMin, float waitMax,
                  Sight sight);

    /// Where the enemy is and faces now, and the waypoint it heads for
    /// (-1: it stands still, none shows). Call a few times a second.
    void Observe(platform::Vec3 at, platform::Vec3 forward, int heading, double now,
                 platform::Navigation& nav);
    /// Seconds until the enemy could first see a player standing at `at`
    /// (0: it may see him now; kHorizon: not within the forecast).
    float Danger(platform::Vec3 at, const ClearView& clear);
    /// Whether the enemy could see a player standing at `at` at some time
    /// between `from` and `to` seconds from the observation.
    bool Seen(platform::Vec3 at, float from, float to, const ClearView& clear);
    /// The level changed (a door opened, a wall fell): views are seen anew.
    void Forget();

private:
    struct Pose {
        platform::Vec3 at{0.0f};
        platform::Vec2 faces[2]{};
        int facing = 1;
        bool standing = false;
    };
    struct Event {
        float time = 0.0f;
        int pose = 0;
    };
    void BuildRing(platform::Navigation& nav);
    /// Poses every half unit along a walk from `from` to waypoint `to`,
    /// turning from `was`; appended to `poses`.
    void Walk(std::vector<Pose>& poses, platform::Vec3 from, std::size_t to, platform::Vec2 was,
              platform::Navigation& nav, std::vector<int>& out, std::vector<float>& at);
    bool Sees(const Pose& p, platform::Vec3 at, const ClearView& clear) const;
    bool PoseSees(int pose, long long place, platform::Vec3 at, const ClearView& clear);
    /// A timeline: the present poses `first` until `firstEnd`, then the round
    /// from waypoint `next` (standing there first, if `standFirst`) with waits of `wait`.
    void Plan(const std::vector<int>& first, const std::vector<float>& firstTimes, float firstEnd,
              std::size_t next, float wait, bool standFirst);

    std::vector<platform::Vec3> waypoints_;
    float speed_;
    float waitMin_;
    float waitMax_;
    Sight sight_;

    bool ringBuilt_ = false;
    std::vector<Pose> ring_; // the round's poses, the same every lap
    struct Leg {
        std::vector<int> poses; // into ring_
        std::vector<float> times;
        float length = 0.0f;
        int stand = 0; // the pose standing at the waypoint it ends at
    };
    std::vector<Leg> legs_; // leg i: from waypoint i to i + 1
    std::vector<Pose> now_; // the present leg's poses, anew at each observation
    std::vector<std::vector<Event>> timelines_;

    int lastHeading_ = -1;
    int lastReached_ = -1;
    double stoodSince_ = 0.0;

    std::unordered_map<long long, bool> ringSeen_; // (pose, place) of ring poses
    std::unordered_map<long long, bool> nowSeen_;  // of the present poses
    std::unordered_map<long long, float> danger_;  // place -> seconds, this observation
};

} // namespace app
