/*
 * Moves each layer's current state through normalised time and turns the span covered into events,
 * root motion and clip samples. Advance drives it: it flattens the state's motion into weighted
 * clips, derives a rate from their lengths, reports what the span n0 to n1 passed, and only then
 * looks for a transition. Events and root motion therefore belong to the state that was playing,
 * while the samples already reflect the one entered. Layers share the parameters and run in index
 * order, so a trigger spent by one layer is gone for those after it.
 */
#include "platform/anim/AnimatorPlayback.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace platform {

namespace {

/// Passes counted in one advance at most; a huge step (a long pause, a
/// debugger stop) fires each event this many times, not millions.
constexpr double kMaxPasses = 64.0;

// With looping, 2.25 gives 0.25 and -0.25 gives 0.75, because floor rounds down; without it, they
// clamp to 1 and 0.
double LocalNormalized(double n, bool loop) {
    if (loop) {
        return n - std::floor(n);
    }
    return std::clamp(n, 0.0, 1.0);
}

} // namespace

// The start is normally excluded because the previous advance ended there and has already counted
// a mark on it.
bool PassesMark(double n0, double n1, double mark, bool loop, bool inclusive) {
    if (n1 < n0) {
        return false;
    }
    if (!loop) {
        return (mark > n0 || (inclusive && mark == n0)) && mark <= n1;
    }
    // The mark is tried in each pass the span touches: from 0.9 to 2.1 with mark 0.5, pass 0 gives
    // 0.5, which is too early, and pass 1 gives 1.5, a hit.
    double first = std::max(std::floor(n0), std::floor(n1) - kMaxPasses);
    for (double k = first; k <= std::floor(n1); k += 1.0) {
        double x = k + mark;
        if ((x > n0 || (inclusive && x == n0)) && x <= n1) {
            return true;
        }
    }
    return false;
}

AnimatorPlayback::AnimatorPlayback(std::shared_ptr<const AnimatorController> controller)
    : controller_(std::move(controller)) {
    // Both lists must have their final size before Reset, which fills them by the controller's
    // indices.
    params_.resize(controller_->parameters.size());
    layers_.resize(controller_->layers.size());
    Reset();
}

void AnimatorPlayback::Reset() {
    for (std::size_t i = 0; i < params_.size(); ++i) {
        const AnimatorParameter& p = controller_->parameters[i];
        // A trigger starts unset even if its defaultBool is true, since only the Bool type takes
        // that default.
        params_[i] =
            ParamValue{p.defaultFloat, p.defaultInt, p.type == ParameterType::Bool && p.defaultBool, 0.0f};
    }
    for (std::size_t i = 0; i < layers_.size(); ++i) {
        const AnimatorLayer& l = controller_->layers[i];
        // Replacing the whole run also drops a cross-fade or a pending hold, and lets events at
        // time 0 fire again.
        layers_[i] = LayerRun{};
        layers_[i].state = l.defaultState;
        layers_[i].weight = l.weight;
    }
}

void AnimatorPlayback::DampFloat(int p, float target, float dampTime, float deltaTime) {
    ParamValue& v = params_[Index(p)];
    if (dampTime <= 0.0f) {
        v.f = target;
        // The spring's velocity persists between calls, so a snap clears it; otherwise the next
        // damped call would start with stale speed.
        v.velocity = 0.0f;
        return;
    }
    v.f = SmoothDamp(v.f, target, v.velocity, dampTime, deltaTime);
}

void AnimatorPlayback::Play(int layer, int state, float normalizedTime) {
    LayerRun& run = layers_[Index(layer)];
    run.state = state;
    run.time = normalizedTime;
    run.hold = true;
    run.startInclusive = true;
    // Dropping the cross-fade shows the new state at full weight. The hold stops time only: the
    // next advance still tests transitions and may leave this state.
    run.fadeState = -1;
}

const AnimatorState& AnimatorPlayback::StateOf(int layer, int state) const {
    return controller_->layers[Index(layer)].states[Index(state)];
}

float AnimatorPlayback::ParamAsNumber(int p) const {
    const ParamValue& v = params_[Index(p)];
    return controller_->parameters[Index(p)].type == ParameterType::Int ? static_cast<float>(v.i) : v.f;
}

// Weights multiply on the way down, so a tree entered with 1 shares that 1 among its clips.
// Results are appended, so callers clear the list first, and one clip may appear more than once.
void AnimatorPlayback::CollectLeaves(const Motion& m, float w, Leaves& out) const {
    if (w <= 0.0f) {
        return;
    }
    switch (m.kind) {
    case Motion::Kind::None:
        return;
    case Motion::Kind::Clip:
        out.emplace_back(m.clip.get(), w);
        return;
    case Motion::Kind::Blend1D: {
        float x = ParamAsNumber(m.parameterX);
        const auto& c = m.children;
        // Outside the range the end child plays alone. This needs at least one child, and
        // thresholds in ascending order.
        if (x <= c.front().threshold) {
            CollectLeaves(c.front(), w, out);
            return;
        }
        if (x >= c.back().threshold) {
            CollectLeaves(c.back(), w, out);
            return;
        }
        for (std::size_t i = 0; i + 1 < c.size(); ++i) {
            if (x < c[i + 1].threshold) {
                // With thresholds 0, 2 and 6 and x = 3, u is (3 - 2) / (6 - 2) = 0.25, giving
                // weights 0.75 and 0.25. The strict test above skips a pair of equal thresholds,
                // so the divisor stays positive.
                float u = (x - c[i].threshold) / (c[i + 1].threshold - c[i].threshold);
                CollectLeaves(c[i], w * (1.0f - u), out);
                CollectLeaves(c[i + 1], w * u, out);
                return;
            }
        }
        return;
    }
    case Motion::Kind::Blend2D:
        Blend2D(m, w, out);
        return;
    }
}

// Gradient-band weights over freely placed samples: each child's influence
// falls off linearly towards every other child, so a point on a child gives
// that child alone and points between two children blend those two.
void AnimatorPlayback::Blend2D(const Motion& m, float w, Leaves& out) const {
    Vec2 p(ParamAsNumber(m.parameterX), ParamAsNumber(m.parameterY));
    const auto& c = m.children;
    std::vector<float> h(c.size(), 1.0f);
    float total = 0.0f;
    for (std::size_t i = 0; i < c.size(); ++i) {
        for (std::size_t j = 0; j < c.size(); ++j) {
            if (i == j) {
                continue;
            }
            Vec2 d = c[j].position - c[i].position;
            // f is 1 at child i and 0 level with child j. For children at (0,0) and (2,0) and p =
            // (0.5,0), the first gets 1 - 1/4 = 0.75 and the second 1 - 3/4 = 0.25. The smallest f
            // over the others counts.
            float f = 1.0f - glm::dot(p - c[i].position, d) / glm::dot(d, d);
            h[i] = std::min(h[i], f);
        }
        h[i] = std::max(h[i], 0.0f);
        total += h[i];
    }
    if (total <= 0.0f) {
        return;
    }
    for (std::size_t i = 0; i < c.size(); ++i) {
        // With more than two children the influences need not sum to 1, so they are divided by
        // their total.
        CollectLeaves(c[i], w * h[i] / total, out);
    }
}

// Blended clips share one normalised time, so they keep in step at their average length: 1 s at
// 0.75 and 2 s at 0.25 make 1.25 s, or 0.8 passes per second at speed 1. A negative speed runs
// time backwards.
double AnimatorPlayback::Rate(const AnimatorState& s, const Leaves& leaves) const {
    double length = 0.0;
    for (const auto& [clip, w] : leaves) {
        length += static_cast<double>(w) * clip->length;
    }
    if (length <= 0.0) {
        length = 1.0; // an empty state runs for a second per pass
    }
    double speed = s.speed;
    if (s.speedParameter >= 0) {
        speed *= params_[Index(s.speedParameter)].f;
    }
    return speed / length;
}

// All conditions must hold, and an empty list does, which lets an exit time alone fire a
// transition. Triggers are only read here; Enter clears them.
bool AnimatorPlayback::ConditionsHold(const AnimatorTransition& t) const {
    for (const TransitionCondition& c : t.conditions) {
        const ParamValue& v = params_[Index(c.parameter)];
        float x = ParamAsNumber(c.parameter);
        bool ok = false;
        switch (c.mode) {
        case ConditionMode::If:
            ok = v.b;
            break;
        case ConditionMode::IfNot:
            ok = !v.b;
            break;
        case ConditionMode::Greater:
            ok = x > c.threshold;
            break;
        case ConditionMode::Less:
            ok = x < c.threshold;
            break;
        case ConditionMode::Equals:
            ok = x == c.threshold;
            break;
        case ConditionMode::NotEqual:
            ok = x != c.threshold;
            break;
        }
        if (!ok) {
            return false;
        }
    }
    return true;
}

const AnimatorTransition* AnimatorPlayback::FindTransition(int layer, double n0, double n1,
                                                           bool inclusive) const {
    const AnimatorLayer& l = controller_->layers[Index(layer)];
    const LayerRun& run = layers_[Index(layer)];
    // Transitions from -1 apply in any state and come before the state's own; within each group,
    // list order is priority. Their exit time is not consulted. The self check keeps a lasting
    // condition from restarting the state on every advance.
    for (const AnimatorTransition& t : l.transitions) {
        if (t.from == -1 && (t.to != run.state || t.canTransitionToSelf) && ConditionsHold(t)) {
            return &t;
        }
    }
    const AnimatorState& s = StateOf(layer, run.state);
    for (const AnimatorTransition& t : l.transitions) {
        if (t.from != run.state) {
            continue;
        }
        if (t.hasExitTime) {
            // Once reached, an exit time of a state that does not loop (or one
            // past the first pass) stays reached; a looping state offers it
            // again on every pass.
            bool reached = (!s.loop || t.exitTime >= 1.0f) ? n1 >= t.exitTime
                                                           : PassesMark(n0, n1, t.exitTime, true, inclusive);
            if (!reached) {
                continue;
            }
        }
        if (ConditionsHold(t)) {
            return &t;
        }
    }
    return nullptr;
}

void AnimatorPlayback::Enter(LayerRun& run, const AnimatorTransition& t) {
    for (const TransitionCondition& c : t.conditions) {
        if (controller_->parameters[Index(c.parameter)].type == ParameterType::Trigger) {
            params_[Index(c.parameter)].b = false; // a trigger is spent by the transition it fires
        }
    }
    if (t.duration > 0.0f) {
        // The outgoing state and time must be saved before they are overwritten below. A
        // cross-fade already running loses its source here, as a layer fades from one state at a
        // time.
        run.fadeState = run.state;
        run.fadeTime = run.time;
        run.fadeElapsed = 0.0f;
        run.fadeDuration = t.duration;
    } else {
        run.fadeState = -1;
    }
    run.state = t.to;
    run.time = t.offset;
    // This advance has already gathered its events, so one lying exactly at the offset is left for
    // the next.
    run.startInclusive = true;
    run.hold = false;
}

void AnimatorPlayback::AddEvents(const Leaves& leaves, bool loop, double n0, double n1, bool inclusive,
                                 std::vector<const AnimationEvent*>& out) const {
    // In a blend only the clip with the largest weight speaks, so that a walk
    // and a run blended together do not both step.
    const AnimationClip* clip = nullptr;
    float best = 0.0f;
    for (const auto& [c, w] : leaves) {
        // On equal weights the earlier clip wins.
        if (w > best) {
            best = w;
            clip = c;
        }
    }
    if (!clip || clip->events.empty() || n1 < n0) {
        return;
    }
    std::vector<std::pair<double, const AnimationEvent*>> passed;
    double first = loop ? std::max(std::floor(n0), std::floor(n1) - kMaxPasses) : 0.0;
    double last = loop ? std::floor(n1) : 0.0;
    for (double k = first; k <= last; k += 1.0) {
        for (const AnimationEvent& e : clip->events) {
            // Event times are in seconds: 0.5 s in a 2 s clip is 0.25, so a looping span from 0.9
            // to 1.3 meets it at 1.25.
            double x = k + static_cast<double>(e.time) / clip->length;
            if ((x > n0 || (inclusive && x == n0)) && x <= n1) {
                passed.emplace_back(x, &e);
            }
        }
    }
    // When looping, an event at the clip's end and one at its start fall on the same x; stability
    // keeps the earlier pass first.
    std::stable_sort(passed.begin(), passed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [x, e] : passed) {
        out.push_back(e);
    }
}

void AnimatorPlayback::AddRootMotion(const Leaves& leaves, bool loop, double n0, double n1, float weight,
                                     PlaybackStep& out) {
    if (weight <= 0.0f) {
        return;
    }
    for (const auto& [clip, w] : leaves) {
        if (!clip->hasRootMotion()) {
            continue;
        }
        // The root's path unrolled over the passes: each completed pass adds
        // the displacement of a whole cycle.
        auto unrolled = [clip = clip, loop](double n, Vec3& pos, float& yaw) {
            double passes = loop ? std::floor(n) : 0.0;
            auto t = static_cast<float>(LocalNormalized(n, loop) * clip->length);
            Vec3 cyclePos = clip->RootPosition(clip->length) - clip->RootPosition(0.0f);
            float cycleYaw = clip->RootYaw(clip->length) - clip->RootYaw(0.0f);
            pos = clip->RootPosition(t) + cyclePos * static_cast<float>(passes);
            yaw = clip->RootYaw(t) + cycleYaw * static_cast<float>(passes);
        };
        Vec3 p0, p1;
        float y0 = 0.0f, y1 = 0.0f;
        unrolled(n0, p0, y0);
        unrolled(n1, p1, y1);
        out.rootPosition += (p1 - p0) * (w * weight);
        out.rootYaw += (y1 - y0) * (w * weight);
    }
}

void AnimatorPlayback::AddSamples(const Leaves& leaves, bool loop, double n, float weight, LayerPose& out) {
    if (weight <= 0.0f) {
        return;
    }
    for (const auto& [clip, w] : leaves) {
        auto t = static_cast<float>(LocalNormalized(n, loop) * clip->length);
        out.samples.push_back(ClipSample{clip, t, w * weight});
    }
}

void AnimatorPlayback::Advance(float dt, PlaybackStep& out) {
    out.layers.assign(layers_.size(), LayerPose{});
    out.events.clear();
    out.rootPosition = Vec3(0.0f);
    out.rootYaw = 0.0f;
    Leaves leaves;
    Leaves fadeLeaves;
    for (int li = 0; li < layerCount(); ++li) {
        LayerRun& run = layers_[Index(li)];
        // Layer 0 is the base and counts fully, whatever weight was set for it.
        float layerWeight = li == 0 ? 1.0f : run.weight;

        // The playing state moves on (unless a Play holds it for this advance).
        const AnimatorState* s = &StateOf(li, run.state);
        leaves.clear();
        CollectLeaves(s->motion, 1.0f, leaves);
        double n0 = run.time;
        double n1 = run.hold ? n0 : n0 + dt * Rate(*s, leaves);
        // Both flags last for one advance. They are cleared before Enter can run, since it sets
        // startInclusive for the state it enters.
        bool inclusive = run.startInclusive;
        run.hold = false;
        run.startInclusive = false;

        // A running cross-fade moves its source on and shifts the weight.
        float destWeight = 1.0f;
        if (run.fadeState >= 0) {
            const AnimatorState& f = StateOf(li, run.fadeState);
            fadeLeaves.clear();
            CollectLeaves(f.motion, 1.0f, fadeLeaves);
            double f0 = run.fadeTime;
            double f1 = f0 + dt * Rate(f, fadeLeaves);
            // The fade progresses by elapsed time even when dt is negative. With a duration of
            // 0.25 s, 0.15 s elapsed gives the destination 0.6 and the source 0.4.
            run.fadeElapsed += std::abs(dt);
            destWeight = Clamp01(run.fadeElapsed / run.fadeDuration);
            if (li == 0) {
                AddRootMotion(fadeLeaves, f.loop, f0, f1, 1.0f - destWeight, out);
            }
            run.fadeTime = f1;
            if (destWeight >= 1.0f) {
                run.fadeState = -1;
            }
        }
        if (li == 0) {
            AddRootMotion(leaves, s->loop, n0, n1, destWeight, out);
        }
        // A layer at zero weight fires no events, yet its time and transitions carry on. A fading
        // source never fires any.
        if (layerWeight > 0.0f) {
            AddEvents(leaves, s->loop, n0, n1, inclusive, out.events);
        }
        run.time = n1;

        // At most one transition per layer and advance.
        if (const AnimatorTransition* t = FindTransition(li, n0, n1, inclusive)) {
            Enter(run, *t);
            // A new fade starts at 0, so this advance still shows only the source. Both clip lists
            // are collected again because the states behind them have changed.
            destWeight = run.fadeState >= 0 ? 0.0f : 1.0f;
            s = &StateOf(li, run.state);
            leaves.clear();
            CollectLeaves(s->motion, 1.0f, leaves);
            if (run.fadeState >= 0) {
                const AnimatorState& f = StateOf(li, run.fadeState);
                fadeLeaves.clear();
                CollectLeaves(f.motion, 1.0f, fadeLeaves);
            }
        }

        LayerPose& pose = out.layers[Index(li)];
        pose.weight = layerWeight;
        AddSamples(leaves, s->loop, run.time, destWeight, pose);
        if (run.fadeState >= 0) {
            AddSamples(fadeLeaves, StateOf(li, run.fadeState).loop, run.fadeTime, 1.0f - destWeight, pose);
        }
    }
}

} // namespace platform
