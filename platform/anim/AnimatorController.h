#pragma once
// Animator controllers: the parameters, layers, states and transitions an
// animator plays. Controllers are content files
// (content/anim/controllers/<name>.json, format in docs/animation-format.md),
// immutable once loaded and shared by every animator that uses them.

#include "platform/anim/AnimationClip.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class ParameterType { Float, Int, Bool, Trigger };

struct AnimatorParameter {
    std::string name;
    ParameterType type = ParameterType::Float;
    float defaultFloat = 0.0f;
    int defaultInt = 0;
    bool defaultBool = false; ///< bools only; triggers start unset
};

enum class ConditionMode { If, IfNot, Greater, Less, Equals, NotEqual };

struct TransitionCondition {
    int parameter = -1; ///< index into the controller's parameters
    ConditionMode mode = ConditionMode::If;
    float threshold = 0.0f;
};

/// What a state plays: one clip, or a blend of motions driven by one
/// parameter (1D, by thresholds) or two (2D, by positions). Blends nest.
struct Motion {
    enum class Kind { None, Clip, Blend1D, Blend2D };
    Kind kind = Kind::None;
    std::shared_ptr<const AnimationClip> clip;
    int parameterX = -1;
    int parameterY = -1;
    std::vector<Motion> children;
    float threshold = 0.0f; ///< as a child of a 1D blend
    Vec2 position{0.0f};    ///< as a child of a 2D blend
};

struct AnimatorState {
    std::string name;
    Motion motion;           ///< Kind::None: an empty state (no pose, 1 s long)
    float speed = 1.0f;      ///< playback speed of the state
    int speedParameter = -1; ///< a float parameter multiplying the speed, or -1
    bool loop = false;
};

struct AnimatorTransition {
    int from = -1; ///< a state index, or -1 for a transition from any state
    int to = 0;
    std::vector<TransitionCondition> conditions; ///< all must hold
    bool hasExitTime = false;
    float exitTime = 1.0f;            ///< normalised time of the source state
    float duration = 0.0f;            ///< cross-fade, seconds (0: an immediate switch)
    float offset = 0.0f;              ///< normalised time the destination starts at
    bool canTransitionToSelf = false; ///< any-state transitions only
};

struct AnimatorLayer {
    std::string name;
    float weight = 1.0f; ///< starting weight; layer 0 always shows at full weight
    int defaultState = 0;
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> transitions; ///< in priority order

    int FindState(std::string_view state) const;
};

struct AnimatorController {
    std::string name;
    std::vector<AnimatorParameter> parameters;
    std::vector<AnimatorLayer> layers; ///< at least one

    int FindParameter(std::string_view parameter) const;
    int FindLayer(std::string_view layer) const;
};

using ClipLookup = std::function<std::shared_ptr<const AnimationClip>(const std::string& name)>;

/// Parses a controller; clips are fetched by name through `clips` (which
/// throws ContentError for a missing or broken clip). Errors name `file` and
/// the place in it.
std::shared_ptr<const AnimatorController> ParseController(const nlohmann::json& data, const std::string& name,
                                                          const std::string& file, const ClipLookup& clips);

} // namespace platform
