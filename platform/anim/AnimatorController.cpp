/*
 * Turns a controller's JSON into an immutable AnimatorController in one pass, checking as it goes,
 * and replaces the names of parameters and states with indexes into their vectors. ParseController
 * drives it: parameters go in first because blends, speeds and conditions look them up, then each
 * layer is built whole and appended. Within a layer the states come before the default state and
 * the transitions, which refer to them by name. Any bad value ends the parse through Fail on a
 * Place that tracks the file and key path, so the caller gets a complete controller or an error.
 */
#include "platform/anim/AnimatorController.h"

#include "platform/anim/AnimJson.h"

namespace platform {

using nlohmann::json;
using namespace anim_json;

// Returns the first exact match, or -1. The parser's duplicate check depends on getting the first
// match.
int AnimatorLayer::FindState(std::string_view state) const {
    for (std::size_t i = 0; i < states.size(); ++i) {
        if (states[i].name == state) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int AnimatorController::FindParameter(std::string_view parameter) const {
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        if (parameters[i].name == parameter) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// With two layers of the same name the lower index wins; -1 means no match.
int AnimatorController::FindLayer(std::string_view layer) const {
    for (std::size_t i = 0; i < layers.size(); ++i) {
        if (layers[i].name == layer) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

namespace {

class ControllerParser {
public:
    // Keeps references to both arguments, so the controller and the lookup must outlive the
    // parser.
    ControllerParser(AnimatorController& c, const ClipLookup& clips) : c_(c), clips_(clips) {}

    void Parameters(const json& list, const Place& p) {
        RequireArray(list, p);
        for (std::size_t i = 0; i < list.size(); ++i) {
            c_.parameters.push_back(Parameter(list[i], p.At(i)));
            // The new entry is already in the list, so finding a different index means an earlier
            // one has the name. With "speed", "jump", "speed" the third lookup gives 0, not 2, and
            // fails.
            if (c_.FindParameter(c_.parameters.back().name) != static_cast<int>(i)) {
                p.At(i).At("name").Fail("a parameter \"" + c_.parameters.back().name + "\" exists already");
            }
        }
    }

    AnimatorLayer Layer(const json& l, const Place& p) {
        RequireObject(l, p);
        CheckKeys(l, {"name", "weight", "defaultState", "states", "transitions"}, p);
        AnimatorLayer layer;
        layer.name = String(Member(l, "name", p), p.At("name"));
        // A missing weight counts as 1, and values outside 0 to 1 are clamped: 1.5 becomes 1.
        layer.weight = Clamp01(NumberOr(l, "weight", 1.0f, p));
        const json& states = RequireArray(Member(l, "states", p), p.At("states"));
        if (states.empty()) {
            p.At("states").Fail("a layer needs at least one state");
        }
        for (std::size_t i = 0; i < states.size(); ++i) {
            layer.states.push_back(State(states[i], p.At("states").At(i)));
            // Same first-match test as for parameters, but within this layer, so two layers may
            // each have an "Idle".
            if (layer.FindState(layer.states.back().name) != static_cast<int>(i)) {
                p.At("states").At(i).At("name").Fail("a state \"" + layer.states.back().name +
                                                     "\" exists already in this layer");
            }
        }
        // Without the key the index stays 0, the first state, which exists because an empty list
        // was refused above.
        if (auto it = l.find("defaultState"); it != l.end()) {
            std::string name = String(*it, p.At("defaultState"));
            layer.defaultState = layer.FindState(name);
            if (layer.defaultState < 0) {
                p.At("defaultState").Fail("no state \"" + name + "\" in this layer");
            }
        }
        // Read after the whole state list, so a transition may name a state declared anywhere in
        // the layer. File order is kept, as it sets the priority.
        if (auto it = l.find("transitions"); it != l.end()) {
            RequireArray(*it, p.At("transitions"));
            for (std::size_t i = 0; i < it->size(); ++i) {
                layer.transitions.push_back(Transition((*it)[i], layer, p.At("transitions").At(i)));
            }
        }
        return layer;
    }

private:
    // Fills just the default that matches the type; the others keep their initial values. A
    // missing default means 0 or false.
    AnimatorParameter Parameter(const json& j, const Place& p) {
        RequireObject(j, p);
        CheckKeys(j, {"name", "type", "default"}, p);
        AnimatorParameter a;
        a.name = String(Member(j, "name", p), p.At("name"));
        std::string type = String(Member(j, "type", p), p.At("type"));
        auto def = j.find("default");
        Place dp = p.At("default");
        if (type == "float") {
            a.type = ParameterType::Float;
            a.defaultFloat = def == j.end() ? 0.0f : Number(*def, dp);
        } else if (type == "int") {
            a.type = ParameterType::Int;
            a.defaultInt = def == j.end() ? 0 : Integer(*def, dp);
        } else if (type == "bool") {
            a.type = ParameterType::Bool;
            a.defaultBool = def == j.end() ? false : Bool(*def, dp);
        } else if (type == "trigger") {
            a.type = ParameterType::Trigger;
            if (def != j.end()) {
                dp.Fail("a trigger has no default (it starts unset)");
            }
        } else {
            p.At("type").Fail("expected \"float\", \"int\", \"bool\" or \"trigger\", found \"" + type + "\"");
        }
        return a;
    }

    // Resolves a name to an index that is valid in the controller's parameters. With `numeric`
    // set, bools and triggers are refused; without it the caller checks the type itself, as
    // Condition does.
    int ParameterRef(const json& j, const Place& p, bool numeric) {
        std::string name = String(j, p);
        int index = c_.FindParameter(name);
        if (index < 0) {
            p.Fail("no parameter \"" + name + "\"");
        }
        ParameterType t = c_.parameters[static_cast<std::size_t>(index)].type;
        if (numeric && t != ParameterType::Float && t != ParameterType::Int) {
            p.Fail("parameter \"" + name + "\" is not a float or int");
        }
        return index;
    }

    std::shared_ptr<const AnimationClip> Clip(const json& j, const Place& p) {
        std::string name = String(j, p);
        try {
            // A ContentError from the lookup is reported again with the place in the controller
            // that named the clip, so the message shows both. Other exceptions pass through
            // unchanged.
            return clips_(name);
        } catch (const ContentError& e) {
            p.Fail(std::string("clip \"") + name + "\": " + e.what());
        }
    }

    // Shared by states and blend children. With neither key, a state gets Kind::None and is an
    // empty state, while a child (`required`) is an error. It calls Blend, which calls back here
    // for each child, and so blends nest.
    Motion MotionOf(const json& obj, const Place& p, bool required) {
        bool hasClip = obj.contains("clip");
        bool hasBlend = obj.contains("blend");
        if (hasClip && hasBlend) {
            p.Fail("give either \"clip\" or \"blend\", not both");
        }
        Motion m;
        if (hasClip) {
            m.kind = Motion::Kind::Clip;
            m.clip = Clip(obj["clip"], p.At("clip"));
        } else if (hasBlend) {
            m = Blend(obj["blend"], p.At("blend"));
        } else if (required) {
            p.Fail("a blend child needs a \"clip\" or a \"blend\"");
        }
        return m;
    }

    Motion Blend(const json& b, const Place& p) {
        RequireObject(b, p);
        CheckKeys(b, {"parameter", "parameters", "children"}, p);
        Motion m;
        // Equal answers mean both keys or neither, and both cases are errors; past this point
        // exactly one is present.
        if (b.contains("parameter") == b.contains("parameters")) {
            p.Fail("a blend needs \"parameter\" (1D) or \"parameters\" (2D)");
        }
        if (b.contains("parameter")) {
            m.kind = Motion::Kind::Blend1D;
            m.parameterX = ParameterRef(b["parameter"], p.At("parameter"), true);
        } else {
            m.kind = Motion::Kind::Blend2D;
            const json& ps = b["parameters"];
            if (!ps.is_array() || ps.size() != 2) {
                p.At("parameters").Fail("expected two parameter names");
            }
            // At takes keys as well as indexes; the explicit type keeps a literal 0 from being
            // taken for a null pointer.
            m.parameterX = ParameterRef(ps[0], p.At("parameters").At(std::size_t{0}), true);
            m.parameterY = ParameterRef(ps[1], p.At("parameters").At(std::size_t{1}), true);
        }
        const json& children = RequireArray(Member(b, "children", p), p.At("children"));
        if (children.empty()) {
            p.At("children").Fail("a blend needs at least one child");
        }
        for (std::size_t i = 0; i < children.size(); ++i) {
            Place cp = p.At("children").At(i);
            const json& c = RequireObject(children[i], cp);
            CheckKeys(c, {"clip", "blend", "threshold", "position"}, cp);
            Motion child = MotionOf(c, cp, true);
            if (m.kind == Motion::Kind::Blend1D) {
                child.threshold = Number(Member(c, "threshold", cp), cp.At("threshold"));
                // The child isn't in the list yet, so back() is the one before it. Equal values
                // fail too: 0, 0.5, 0.5 stops at the third, which keeps a gap above zero between
                // neighbours.
                if (i > 0 && child.threshold <= m.children.back().threshold) {
                    cp.At("threshold").Fail("thresholds must be in ascending order");
                }
            } else {
                Vec4 v;
                if (Vector(Member(c, "position", cp), v, cp.At("position")) != 2) {
                    cp.At("position").Fail("expected two numbers");
                }
                child.position = Vec2(v.x, v.y);
                // Compares with each earlier child, so no two positions in a finished blend are
                // exactly equal.
                for (const Motion& other : m.children) {
                    if (other.position == child.position) {
                        cp.At("position").Fail("two children at the same position");
                    }
                }
            }
            m.children.push_back(std::move(child));
        }
        return m;
    }

    // Follows the first child down to a clip and takes its loop flag; the other children have no
    // say. A blend of a looping walk and a one-shot run therefore counts as looping.
    static bool FirstLeafLoops(const Motion& m) {
        if (m.kind == Motion::Kind::Clip) {
            return m.clip->loop;
        }
        return !m.children.empty() && FirstLeafLoops(m.children.front());
    }

    AnimatorState State(const json& s, const Place& p) {
        RequireObject(s, p);
        CheckKeys(s, {"name", "clip", "blend", "speed", "speedParameter", "loop"}, p);
        AnimatorState st;
        st.name = String(Member(s, "name", p), p.At("name"));
        st.motion = MotionOf(s, p, false);
        st.speed = NumberOr(s, "speed", 1.0f, p);
        if (auto it = s.find("speedParameter"); it != s.end()) {
            st.speedParameter = ParameterRef(*it, p.At("speedParameter"), true);
            // ParameterRef also lets ints through, so the narrower rule for speeds is checked
            // here.
            if (c_.parameters[static_cast<std::size_t>(st.speedParameter)].type != ParameterType::Float) {
                p.At("speedParameter").Fail("expected a float parameter");
            }
        }
        // An explicit "loop" wins over the clip's own flag. An empty state doesn't loop unless
        // told to.
        st.loop = BoolOr(s, "loop", st.motion.kind != Motion::Kind::None && FirstLeafLoops(st.motion), p);
        return st;
    }

    // Checks that the mode suits the parameter's type, so a stored condition always pairs a flag
    // test with a flag, or a comparison with a number.
    TransitionCondition Condition(const json& j, const Place& p) {
        RequireObject(j, p);
        CheckKeys(j, {"parameter", "mode", "threshold"}, p);
        TransitionCondition c;
        c.parameter = ParameterRef(Member(j, "parameter", p), p.At("parameter"), false);
        ParameterType t = c_.parameters[static_cast<std::size_t>(c.parameter)].type;
        std::string mode = String(Member(j, "mode", p), p.At("mode"));
        static const std::pair<const char*, ConditionMode> modes[] = {
            {"If", ConditionMode::If},           {"IfNot", ConditionMode::IfNot},
            {"Greater", ConditionMode::Greater}, {"Less", ConditionMode::Less},
            {"Equals", ConditionMode::Equals},   {"NotEqual", ConditionMode::NotEqual}};
        bool found = false;
        for (const auto& [n, m] : modes) {
            if (mode == n) {
                c.mode = m;
                found = true;
            }
        }
        if (!found) {
            p.At("mode").Fail("expected If, IfNot, Greater, Less, Equals or NotEqual, found \"" + mode +
                              "\"");
        }
        bool flag = c.mode == ConditionMode::If || c.mode == ConditionMode::IfNot;
        bool isFlag = t == ParameterType::Bool || t == ParameterType::Trigger;
        // Catches a mismatch either way: "Greater" on a bool gives false against true, "If" on an
        // int gives true against false.
        if (flag != isFlag) {
            p.At("mode").Fail(flag ? "If and IfNot test bool and trigger parameters"
                                   : "Greater, Less, Equals and NotEqual test float and int parameters");
        }
        // IfNot on a trigger passes the test above, since both belong to the flag family, so it
        // needs its own check.
        if (t == ParameterType::Trigger && c.mode == ConditionMode::IfNot) {
            p.At("mode").Fail("a trigger is tested with If only");
        }
        if (!flag) {
            // Required for comparisons and held as a float, even when the parameter is an int.
            c.threshold = Number(Member(j, "threshold", p), p.At("threshold"));
        } else if (j.contains("threshold")) {
            p.At("threshold").Fail("If and IfNot take no threshold");
        }
        return c;
    }

    // Needs the layer's states to be complete, since both ends are looked up there.
    AnimatorTransition Transition(const json& t, const AnimatorLayer& layer, const Place& p) {
        RequireObject(t, p);
        CheckKeys(t, {"from", "to", "conditions", "exitTime", "duration", "offset", "canTransitionToSelf"},
                  p);
        AnimatorTransition tr;
        // Fails on an unknown name instead of passing on FindState's -1, which as a source would
        // mean any state.
        auto stateRef = [&](const char* key) {
            std::string name = String(Member(t, key, p), p.At(key));
            int i = layer.FindState(name);
            if (i < 0) {
                p.At(key).Fail("no state \"" + name + "\" in this layer");
            }
            return i;
        };
        std::string from = String(Member(t, "from", p), p.At("from"));
        // "*" is tested before the lookup, so as a source it always means any state.
        tr.from = from == "*" ? -1 : stateRef("from");
        tr.to = stateRef("to");
        if (auto it = t.find("conditions"); it != t.end()) {
            RequireArray(*it, p.At("conditions"));
            for (std::size_t i = 0; i < it->size(); ++i) {
                tr.conditions.push_back(Condition((*it)[i], p.At("conditions").At(i)));
            }
        }
        if (auto it = t.find("exitTime"); it != t.end()) {
            tr.hasExitTime = true;
            tr.exitTime = Number(*it, p.At("exitTime"));
            // There is no upper limit: 1.5 lies halfway through the source state's second pass.
            if (tr.exitTime < 0.0f) {
                p.At("exitTime").Fail("must be 0 or more");
            }
        }
        // With no conditions, "all must hold" would be true at once, so an exit time has to say
        // when to leave.
        if (tr.conditions.empty() && !tr.hasExitTime) {
            p.Fail("a transition needs conditions or an exit time");
        }
        // Exit time is measured on the source state, and here there is no particular one.
        if (tr.from < 0 && tr.hasExitTime) {
            p.At("exitTime").Fail("a transition from any state has no exit time");
        }
        tr.duration = NumberOr(t, "duration", 0.0f, p);
        if (tr.duration < 0.0f) {
            p.At("duration").Fail("must be 0 or more");
        }
        tr.offset = NumberOr(t, "offset", 0.0f, p);
        tr.canTransitionToSelf = BoolOr(t, "canTransitionToSelf", false, p);
        return tr;
    }

    // The parser itself adds just the parameters here; ParseController appends the layers. Stored
    // indexes stay right because entries are neither removed nor reordered.
    AnimatorController& c_;
    const ClipLookup& clips_;
};

} // namespace

std::shared_ptr<const AnimatorController> ParseController(const json& data, const std::string& name,
                                                          const std::string& file, const ClipLookup& clips) {
    Place p(file);
    RequireObject(data, p);
    CheckKeys(data, {"parameters", "layers"}, p);
    auto c = std::make_shared<AnimatorController>();
    c->name = name;
    ControllerParser parser(*c, clips);
    // Has to come before the layers. Without the key the list stays empty, and any reference to a
    // parameter then fails.
    if (auto it = data.find("parameters"); it != data.end()) {
        parser.Parameters(*it, p.At("parameters"));
    }
    const json& layers = RequireArray(Member(data, "layers", p), p.At("layers"));
    if (layers.empty()) {
        p.At("layers").Fail("a controller needs at least one layer");
    }
    // File order gives the layer index, so the first entry becomes layer 0, the one that always
    // shows at full weight.
    for (std::size_t i = 0; i < layers.size(); ++i) {
        c->layers.push_back(parser.Layer(layers[i], p.At("layers").At(i)));
    }
    return c;
}

} // namespace platform
