#pragma once
// The state machine of one animator, without any scene: parameter values,
// the current state and normalised time of each layer, transitions and
// cross-fades. Each advance says which clips to sample at which times and
// weights, which events were passed and how far the root moved; the
// Animator component turns that into poses, calls and motion.
//
// Normalised time counts the passes through a state (0.5 is half-way, 1.5
// half-way through the second pass); a state that does not loop holds its
// last pose once past 1.

#include "platform/anim/AnimatorController.h"

#include <memory>
#include <vector>

namespace platform {

/// One clip to sample: its local time in seconds and its weight in the layer.
struct ClipSample {
    const AnimationClip* clip = nullptr;
    float time = 0.0f;
    float weight = 0.0f;
};

struct LayerPose {
    std::vector<ClipSample> samples; ///< weights sum to 1 (none for an empty state)
    float weight = 1.0f;             ///< how much the layer overrides the ones below
};

/// The outcome of one advance.
struct PlaybackStep {
    std::vector<LayerPose> layers;
    /// Events passed, layer by layer, each layer's in time order.
    std::vector<const AnimationEvent*> events;
    /// Root motion of layer 0 in the object's local frame, and its turn in degrees.
    Vec3 rootPosition{0.0f};
    float rootYaw = 0.0f;
};

class AnimatorPlayback {
public:
    explicit AnimatorPlayback(std::shared_ptr<const AnimatorController> controller);

    const AnimatorController& controller() const { return *controller_; }

    // --- Parameters, by index into the controller's list. -------------------
    float GetFloat(int p) const { return params_[Index(p)].f; }
    int GetInt(int p) const { return params_[Index(p)].i; }
    /// Bools, and whether a trigger is set.
    bool GetBool(int p) const { return params_[Index(p)].b; }
    void SetFloat(int p, float v) { params_[Index(p)].f = v; }
    /// Eases the float towards `target` (a critically damped spring with
    /// `dampTime` seconds of smoothing) over `deltaTime` seconds.
    void DampFloat(int p, float target, float dampTime, float deltaTime);
    void SetInt(int p, int v) { params_[Index(p)].i = v; }
    /// Bools, and setting or resetting a trigger.
    void SetBool(int p, bool v) { params_[Index(p)].b = v; }

    // --- Layers. ---------------------------------------------------------------
    int layerCount() const { return static_cast<int>(layers_.size()); }
    float LayerWeight(int layer) const { return layers_[Index(layer)].weight; }
    void SetLayerWeight(int layer, float w) { layers_[Index(layer)].weight = Clamp01(w); }
    /// The state the layer plays (the destination while a cross-fade runs).
    int CurrentState(int layer) const { return layers_[Index(layer)].state; }
    double NormalizedTime(int layer) const { return layers_[Index(layer)].time; }
    bool InTransition(int layer) const { return layers_[Index(layer)].fadeState >= 0; }

    /// Jumps to a state at a normalised time. The next advance shows exactly
    /// that time (and fires events lying exactly there); time runs on from
    /// the advance after.
    void Play(int layer, int state, float normalizedTime);
    /// Back to the default states at time 0, default parameters and weights.
    void Reset();
    /// Advances by `dt` seconds (already multiplied by the animator's speed).
    void Advance(float dt, PlaybackStep& out);

private:
    struct ParamValue {
        float f = 0.0f;
        int i = 0;
        bool b = false;
        float velocity = 0.0f; // of the damping spring
    };
    struct LayerRun {
        int state = 0;
        double time = 0.0;
        bool startInclusive = true; // events exactly at `time` fire at the next advance
        bool hold = false;          // the next advance does not move time (after Play)
        int fadeState = -1;         // the state faded out of, or -1
        double fadeTime = 0.0;
        float fadeElapsed = 0.0f;
        float fadeDuration = 0.0f;
        float weight = 1.0f;
    };
    using Leaves = std::vector<std::pair<const AnimationClip*, float>>;

    static std::size_t Index(int i) { return static_cast<std::size_t>(i); }
    const AnimatorState& StateOf(int layer, int state) const;
    float ParamAsNumber(int p) const;
    void CollectLeaves(const Motion& m, float w, Leaves& out) const;
    void Blend2D(const Motion& m, float w, Leaves& out) const;
    /// Normalised time per second of the state, for its current blend.
    double Rate(const AnimatorState& s, const Leaves& leaves) const;
    bool ConditionsHold(const AnimatorTransition& t) const;
    const AnimatorTransition* FindTransition(int layer, double n0, double n1, bool inclusive) const;
    void Enter(LayerRun& run, const AnimatorTransition& t);
    void AddEvents(const Leaves& leaves, bool loop, double n0, double n1, bool inclusive,
                   std::vector<const AnimationEvent*>& out) const;
    static void AddRootMotion(const Leaves& leaves, bool loop, double n0, double n1, float weight,
                              PlaybackStep& out);
    static void AddSamples(const Leaves& leaves, bool loop, double n, float weight, LayerPose& out);

    std::shared_ptr<const AnimatorController> controller_;
    std::vector<ParamValue> params_;
    std::vector<LayerRun> layers_;
};

/// True when a pass through normalised time `mark` (or `mark` + k for a
/// looping state) lies in (n0, n1], or [n0, n1] when `inclusive`.
bool PassesMark(double n0, double n1, double mark, bool loop, bool inclusive);

} // namespace platform
