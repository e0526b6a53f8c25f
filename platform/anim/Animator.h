#pragma once
// The animator: plays a controller on its scene object. Each frame (step 7
// of the frame order) the animation system advances every enabled animator
// on an active object once: transitions, then the pose of the layers onto
// the object and its children, then root motion (handed to the object's
// root-motion hook, or applied to its transform), then the events the clips
// passed, which call operations by name on the object's components.
//
// Scene data: {"type": "Animator", "controller": "Door", "applyRootMotion": false, "speed": 1}
//
// A property that no playing clip animates keeps whatever value it has, so
// code may move a child that the current state leaves alone. Values blend
// from the rest pose, the one the object had when the animator first bound
// to its controller; Rebind restores it.

#include "platform/anim/AnimatorPlayback.h"
#include "platform/reflect/Reflect.h"
#include "platform/scene/Component.h"

#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace platform {

class AnimatorSystem;

/// Controllers in scene data: the controller's name in content/anim/controllers.
template <> struct FieldCodec<std::shared_ptr<const AnimatorController>> {
    static void Read(const nlohmann::json& v, std::shared_ptr<const AnimatorController>& out, FieldReader& r);
    static nlohmann::json Write(const std::shared_ptr<const AnimatorController>& c);
};
/// Clips in scene data: the clip's name in content/anim/clips.
template <> struct FieldCodec<std::shared_ptr<const AnimationClip>> {
    static void Read(const nlohmann::json& v, std::shared_ptr<const AnimationClip>& out, FieldReader& r);
    static nlohmann::json Write(const std::shared_ptr<const AnimationClip>& c);
};

class Animator : public Component {
public:
    Animator() = default;
    ~Animator() override;

    /// What it plays (null: nothing; the animator does nothing).
    std::shared_ptr<const AnimatorController> controller;
    /// Without a root-motion hook on the object, moves the object's
    /// transform by the clips' root motion.
    bool applyRootMotion = false;
    /// Playback speed of every layer (0 freezes the pose).
    float speed = 1.0f;

    static void Reflect(TypeBuilder<Animator>& t);

    void onCreated() override;

    /// Replaces the controller; a different one starts from its defaults.
    void SetController(std::shared_ptr<const AnimatorController> c);

    // --- Parameters (an unknown name or a wrong type is logged once). ------
    void SetFloat(std::string_view name, float value);
    /// Eases the parameter towards `value` with `dampTime` seconds of
    /// smoothing over `deltaTime` seconds (call it each frame).
    void SetFloat(std::string_view name, float value, float dampTime, float deltaTime);
    float GetFloat(std::string_view name) const;
    void SetInteger(std::string_view name, int value);
    int GetInteger(std::string_view name) const;
    void SetBool(std::string_view name, bool value);
    bool GetBool(std::string_view name) const;
    /// Sets a trigger: it stays set until a transition it allows fires.
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);
    bool HasParameter(std::string_view name) const;

    // --- Layers and states. -------------------------------------------------
    int layerCount() const;
    /// The layer's index by name, or -1.
    int GetLayerIndex(std::string_view name) const;
    /// How much a layer above 0 overrides the ones below (0 to 1). Layer 0
    /// always shows at full weight.
    void SetLayerWeight(int layer, float weight);
    float GetLayerWeight(int layer) const;
    /// Jumps to a state on a layer (-1: layer 0) at a normalised time. The
    /// next advance shows exactly that time; time runs on from there.
    void Play(std::string_view state, int layer = -1, float normalizedTime = 0.0f);
    /// Back to the default states at time 0, the default parameters and layer
    /// weights and the rest pose. Events are offered again as the clips pass
    /// their times anew.
    void Rebind();
    /// Advances by `dt` seconds now (Update(0) applies the current pose).
    void Update(float dt);

    /// The state a layer plays (the destination while it cross-fades).
    std::string GetCurrentStateName(int layer = 0) const;
    /// Normalised time of the layer's state: passes completed plus the part
    /// of the current one (may exceed 1).
    float GetNormalizedTime(int layer = 0) const;
    bool IsInState(std::string_view state, int layer = 0) const;
    bool IsInTransition(int layer = 0) const;

    /// Root motion of the last advance, in world space.
    Vec3 deltaPosition() const { return deltaPosition_; }
    Quat deltaRotation() const { return deltaRotation_; }

private:
    friend class AnimatorSystem;
    struct Binding {
        std::string path;
        CurveTarget target = CurveTarget::Position;
        std::string component;
        std::string field;
        Vec4 rest{0.0f};
        Quat restRotation{1, 0, 0, 0};
        bool hasRest = false; // false until the target exists
        bool broken = false;  // a field that cannot be written; reported once
    };
    struct Accumulator {
        Vec4 value{0.0f};
        Quat rotation{0, 0, 0, 0};
        float weight = 0.0f;
    };

    /// Creates the playback (and binds the pose) for the current controller.
    bool Ensure();
    const AnimatorPlayback* Playback() const;
    void Bind();
    void BindMotion(const Motion& m);
    int BindingOf(const ClipCurve& curve);
    Transform* TargetOf(const Binding& b) const;
    Component* ComponentOf(const Binding& b, Transform& t) const;
    /// Takes the target's current value as its rest value, once the target exists.
    void CaptureRest(Binding& b);
    bool ReadCurrent(const Binding& b, Vec4& out) const;
    void Write(Binding& b, Vec4 value, Quat rotation);
    void RestorePose();

    void Advance(float dt);
    void EvaluatePose();
    void DeliverRootMotion();
    void FireEvents();

    int Param(std::string_view name, ParameterType type, const char* use) const;
    bool ValidLayer(int layer, const char* use) const;
    void Report(const std::string& key, const std::string& message) const;

    std::unique_ptr<AnimatorPlayback> playback_;
    std::shared_ptr<const AnimatorController> boundController_;
    std::vector<Binding> bindings_;
    std::unordered_map<const ClipCurve*, int> curveBindings_;
    std::vector<Accumulator> pose_;
    std::vector<Accumulator> layerPose_;
    std::vector<int> touched_;
    PlaybackStep step_;
    std::uint64_t generation_ = 0; // bumped by Rebind and SetController
    Vec3 deltaPosition_{0.0f};
    Quat deltaRotation_{1, 0, 0, 0};
    mutable std::set<std::string> reported_;
    AnimatorSystem* system_ = nullptr;
};

} // namespace platform
