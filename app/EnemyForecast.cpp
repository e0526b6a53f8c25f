/*
 * Predicts when an enemy that walks a ring of waypoints could see a given point. Observe takes in
 * where the enemy is now and lays out several timelines of timed poses up to kHorizon, one for
 * each guess at how long it waits and, if need be, where it goes first. Seen and Danger then
 * search those timelines and ask Sees about the poses. The poses of the ring are built once and
 * shared, those that start from the present position are made anew by each Observe, and sight
 * answers are cached per pose and place.
 */
#include "app/EnemyForecast.h"

#include "platform/nav/Navigation.h"

#include <algorithm>
#include <cmath>

namespace app {

using platform::Vec2;
using platform::Vec3;

namespace {

constexpr float kStep = 0.5f;    // poses this far apart along a walk
constexpr float kTurning = 1.5f; // it turns from its old heading over this much of a new walk

Vec2 Flat(Vec3 v) {
    return {v.x, v.z};
}

// The fallback keeps a length near zero from being divided by, as when two corners of a path
// coincide.
Vec2 Direction(Vec2 d, Vec2 otherwise) {
    float l = glm::length(d);
    return l > 1e-4f ? d / l : otherwise;
}

// Numbers the quarter-unit square a point lies in, for use as a cache key: an x of 1.3 gives
// floor(5.2) = 5, so 100005, the same as every x from 1.25 up to 1.5. The offset keeps the numbers
// positive for coordinates down to -25000, and z must stay below 2^20 so as not to run into x.
// Height is left out, so points one above the other share a key.
long long Place(Vec3 at) {
    auto cell = [](float v) { return static_cast<long long>(std::floor(v * 4.0f)) + 100000; };
    return (cell(at.x) << 20) | cell(at.z);
}

} // namespace

EnemyForecast::EnemyForecast(std::vector<Vec3> waypoints, float walkSpeed, float waitMin, float waitMax,
                             Sight sight)
    : waypoints_(std::move(waypoints)), speed_(walkSpeed), waitMin_(waitMin), waitMax_(waitMax), sight_(sight) {}

// The cached answers come from the caller's view test, which is not part of their keys. They have
// to be dropped whenever that test could answer differently for the same points. Ring and
// timelines stay, as they do not depend on it.
void EnemyForecast::Forget() {
    ringSeen_.clear();
    nowSeen_.clear();
    danger_.clear();
}

// Appends the poses of one walk to poses, their indexes to out and their times in seconds to at.
// The times get one entry more than the indexes, the arrival, which callers must pop before they
// pair the two lists.
void EnemyForecast::Walk(std::vector<Pose>& poses, Vec3 from, std::size_t to, Vec2 was, platform::Navigation& nav,
                         std::vector<int>& out, std::vector<float>& at) {
    std::vector<Vec3> corners;
    auto a = nav.SamplePosition(from, 1.0f);
    auto b = nav.SamplePosition(waypoints_[to], 1.0f);
    if (a && b) {
        platform::NavPath path = nav.CalculatePath(*a, *b);
        corners = path.corners;
    }
    // With no path to follow, a straight line stands in, so that there is still a walk to
    // forecast.
    if (corners.empty()) {
        corners = {from, waypoints_[to]};
    }
    corners.front() = from;
    corners.back() = waypoints_[to];
    float walked = 0.0f;
    Vec2 heading = was;
    auto add = [&](Vec3 p, Vec2 dir) {
        Pose pose;
        pose.at = p;
        pose.faces[0] = dir;
        pose.facing = 1;
        // Early in a walk it may still be turning, so the pose looks both ways if the new
        // direction is more than about 11 degrees off the old one (the cosine of that is 0.98).
        if (walked < kTurning && glm::dot(dir, was) < 0.98f) {
            pose.faces[1] = was;
            pose.facing = 2;
        }
        out.push_back(static_cast<int>(poses.size()));
        at.push_back(walked / speed_);
        poses.push_back(pose);
    };
    for (std::size_t i = 0; i + 1 < corners.size(); ++i) {
        Vec3 p = corners[i];
        Vec3 q = corners[i + 1];
        float len = glm::length(Flat(q - p));
        heading = Direction(Flat(q - p), heading);
        for (float s = 0.0f; s < len; s += kStep) {
            walked += (s > 0.0f ? kStep : 0.0f);
            add(p + (q - p) * (s / std::max(len, 1e-4f)), heading);
        }
        // Adds what is left after the last pose, so that walked is the full length at each corner.
        // For 1.2 the poses lie at 0, 0.5 and 1.0, and 0.2 remains. For exactly 1.0 they lie at 0
        // and 0.5; without the small subtraction the floor would count two steps and lose the last
        // 0.5.
        walked += len - std::floor(std::max(len - 1e-4f, 0.0f) / kStep) * kStep;
    }
    // A walk of no length yields no pose in the loop. One is added here because callers take the
    // first or last index without looking.
    if (out.empty()) {
        add(from, was);
    }
    at.push_back(walked / speed_); // the arrival
}

void EnemyForecast::BuildRing(platform::Navigation& nav) {
    ringBuilt_ = true;
    const std::size_t n = waypoints_.size();
    legs_.assign(n, Leg{});
    // Leg i runs from waypoint i to the next, and its stand is the wait at the far end. The
    // heading it starts with is that of the straight line from the waypoint before; adding n first
    // keeps the index from going below zero when i is 0.
    for (std::size_t i = 0; i < n; ++i) {
        Vec3 from = waypoints_[i];
        Vec3 prev = waypoints_[(i + n - 1) % n];
        Vec2 was = Direction(Flat(from - prev), Vec2(0.0f, 1.0f));
        Leg& leg = legs_[i];
        Walk(ring_, from, (i + 1) % n, was, nav, leg.poses, leg.times);
        // This length is a time in seconds, the arrival taken off the end of the list.
        leg.length = leg.times.back();
        leg.times.pop_back();
        Pose stand;
        stand.at = waypoints_[(i + 1) % n];
        stand.faces[0] = ring_[leg.poses.back()].faces[0];
        stand.standing = true;
        leg.stand = static_cast<int>(ring_.size());
        ring_.push_back(stand);
    }
}

// Builds one timeline: the given opening, then round the ring with the same wait at each stop
// until kHorizon is reached. With standFirst the enemy arrives at waypoint next at firstEnd and
// waits there; without it the opening already holds that wait, and the leg starts at once. Events
// come out in order of time, which Seen and Danger rely on.
void EnemyForecast::Plan(const std::vector<int>& first, const std::vector<float>& firstTimes, float firstEnd,
                         std::size_t next, float wait, bool standFirst) {
    std::vector<Event> events;
    for (std::size_t i = 0; i < first.size(); ++i) {
        events.push_back({firstTimes[i], first[i]});
    }
    const std::size_t n = waypoints_.size();
    float t = firstEnd;
    std::size_t k = next;
    while (t < kHorizon && n > 0) {
        if (standFirst) {
            // Leg i ends at waypoint i + 1, so the stand at k belongs to the leg before. With four
            // waypoints and k = 0 that is leg 3.
            events.push_back({t, legs_[(k + n - 1) % n].stand});
            t += wait;
        }
        standFirst = true;
        const Leg& leg = legs_[k];
        for (std::size_t i = 0; i < leg.poses.size(); ++i) {
            events.push_back({t + leg.times[i], leg.poses[i]});
        }
        t += leg.length;
        k = (k + 1) % n;
    }
    timelines_.push_back(std::move(events));
}

void EnemyForecast::Observe(Vec3 at, Vec3 forward, int heading, double now, platform::Navigation& nav) {
    if (waypoints_.empty()) {
        return;
    }
    if (!ringBuilt_) {
        BuildRing(nav);
    }
    // Going from a waypoint to none means it has just arrived there, so its wait is counted from
    // now. This shows only in the change between two calls, so the enemy must be observed while it
    // still walks.
    if (heading < 0 && lastHeading_ >= 0) {
        lastReached_ = lastHeading_;
        stoodSince_ = now;
    }
    lastHeading_ = heading;
    now_.clear();
    // The numbers of present poses are used again on each call, so their old answers would belong
    // to other poses. ringSeen_ is kept, since the ring does not change.
    nowSeen_.clear();
    danger_.clear();
    timelines_.clear();
    Vec2 faces = Direction(Flat(forward), Vec2(0.0f, 1.0f));
    // Present poses are numbered below 0: -1 - index into now_.
    auto present = [](std::vector<int> ids) {
        for (int& i : ids) {
            i = -1 - i;
        }
        return ids;
    };
    // The real wait is not known, so the shortest, the middle and the longest are each played
    // through: 2 to 6 seconds gives 2, 4 and 6.
    const float waits[3] = {waitMin_, 0.5f * (waitMin_ + waitMax_), waitMax_};
    if (heading >= 0) {
        std::vector<int> ids;
        std::vector<float> times;
        Walk(now_, at, static_cast<std::size_t>(heading), faces, nav, ids, times);
        // Where it is now, it looks the way it faces as well.
        now_[ids.front()].faces[1] = faces;
        now_[ids.front()].facing = 2;
        float arrive = times.back();
        times.pop_back();
        // Renumbered only after the first index has been used on now_ above: 0 becomes -1, 1
        // becomes -2.
        ids = present(ids);
        for (float w : waits) {
            Plan(ids, times, arrive, static_cast<std::size_t>(heading), w, true);
        }
        return;
    }
    Pose stand;
    stand.at = at;
    stand.faces[0] = faces;
    stand.standing = true;
    now_.push_back(stand);
    if (lastReached_ >= 0) {
        for (float w : waits) {
            // Takes off the time already stood: after 3 seconds, waits of 2, 4 and 6 leave 0, 1
            // and 3.
            float left = std::max(0.0f, w - static_cast<float>(now - stoodSince_));
            // The round goes on from the waypoint it stands at.
            Plan({-1}, {0.0f}, left, static_cast<std::size_t>(lastReached_), w, false);
        }
        return;
    }
    // It has not shown where it goes yet: any waypoint may be the next.
    for (std::size_t j = 0; j < waypoints_.size(); ++j) {
        std::vector<int> ids;
        std::vector<float> times;
        Walk(now_, at, j, faces, nav, ids, times);
        float arrive = times.back();
        times.pop_back();
        ids = present(ids);
        for (float w : waits) {
            std::vector<int> first = {-1};
            std::vector<float> firstTimes = {0.0f};
            for (std::size_t i = 0; i < ids.size(); ++i) {
                first.push_back(ids[i]);
                // It stands for w first, so the whole walk is moved back by that much. Pose -1 is
                // the stand put into now_ before the loop.
                firstTimes.push_back(w + times[i]);
            }
            Plan(first, firstTimes, w + arrive, j, w, true);
        }
    }
}

bool EnemyForecast::Sees(const Pose& p, Vec3 at, const ClearView& clear) const {
    // Its sight starts a little in front of its face.
    Vec3 eyes = p.at + Vec3(p.faces[0].x, 0.0f, p.faces[0].y) * sight_.ahead + Vec3(0.0f, sight_.eyes, 0.0f);
    Vec2 to = Flat(at - eyes);
    float d = glm::length(to);
    if (d > sight_.range) {
        return false;
    }
    // Nearer than this it notices a player on whatever side he is, and the division by d below is
    // skipped. Farther off, the direction must lie within the angle of one of its headings; a
    // larger cosine means a smaller angle, so 60 degrees asks for at least 0.5.
    if (d >= sight_.close) {
        float half = std::cos(glm::radians(p.standing ? sight_.standing : sight_.walking));
        Vec2 dir = to / d;
        bool inFront = false;
        for (int i = 0; i < p.facing; ++i) {
            inFront = inFront || glm::dot(dir, p.faces[i]) >= half;
        }
        if (!inFront) {
            return false;
        }
    }
    return clear(eyes, at);
}

bool EnemyForecast::PoseSees(int pose, long long place, Vec3 at, const ClearView& clear) {
    auto& cache = pose >= 0 ? ringSeen_ : nowSeen_;
    // The offset keeps the key positive for the negative numbers of present poses, and the shift
    // leaves the low 42 bits to the place. The first point asked about in a square answers for the
    // whole square.
    long long key = (static_cast<long long>(pose + 1000000) << 42) | place;
    if (auto it = cache.find(key); it != cache.end()) {
        return it->second;
    }
    const Pose& p = pose >= 0 ? ring_[static_cast<std::size_t>(pose)] : now_[static_cast<std::size_t>(-1 - pose)];
    bool s = Sees(p, at, clear);
    cache[key] = s;
    return s;
}

bool EnemyForecast::Seen(Vec3 at, float from, float to, const ClearView& clear) {
    long long place = Place(at);
    for (const std::vector<Event>& events : timelines_) {
        for (std::size_t i = 0; i < events.size(); ++i) {
            // A pose lasts until the next one begins. With poses at 0, 0.5 and 1.0 and a window
            // from 0.6 to 0.8, the first has ended, the second is tested and the third comes too
            // late.
            float end = i + 1 < events.size() ? events[i + 1].time : kHorizon;
            if (end < from) {
                continue;
            }
            if (events[i].time > to) {
                break;
            }
            if (PoseSees(events[i].pose, place, at, clear)) {
                return true;
            }
        }
    }
    return false;
}

// The earliest time at which some timeline has the point in view, or kHorizon if none does. It is
// kept per place until the next Observe or Forget.
float EnemyForecast::Danger(Vec3 at, const ClearView& clear) {
    if (timelines_.empty()) {
        return kHorizon;
    }
    long long place = Place(at);
    if (auto it = danger_.find(place); it != danger_.end()) {
        return it->second;
    }
    auto seen = [&](int pose) { return PoseSees(pose, place, at, clear); };
    float best = kHorizon;
    for (const std::vector<Event>& events : timelines_) {
        for (const Event& e : events) {
            // best carries over from one timeline to the next: once one has seen the point at 4
            // seconds, the others are searched only before 4.
            if (e.time >= best) {
                break;
            }
            if (seen(e.pose)) {
                best = e.time;
                break;
            }
        }
    }
    danger_[place] = best;
    return best;
}

} // namespace app
