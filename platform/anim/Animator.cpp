/*
 * Plays an animator controller on a scene object: it advances the playback, blends the sampled
 * curves and writes the result to transforms, active flags and reflected fields. Ensure builds the
 * playback and the bindings when the controller pointer changes, and the public calls reach it
 * first, directly or through Playback. Advance fills step_, from which the pose, root motion and
 * events are then taken in that order. Bindings join curves that drive the same property and
 * remember its rest value, which fills in for what the clips do not cover.
 */
#include "platform/anim/Animator.h"

#include "platform/anim/AnimationLibrary.h"
#include "platform/anim/AnimatorSystem.h"
#include "platform/scene/Engine.h"
#include "platform/scene/SceneObject.h"
#include "platform/system/Log.h"

namespace platform {

UNHOOKED_REGISTER(Animator);

using nlohmann::json;

// --- Scene data -----------------------------------------------------------------

void FieldCodec<std::shared_ptr<const AnimatorController>>::Read(
    const json& v, std::shared_ptr<const AnimatorController>& out, FieldReader& r) {
    // Null is a valid value and means no controller; it is also what Write produces for a null
    // pointer.
    if (v.is_null()) {
        out = nullptr;
        return;
    }
    ExpectJson(v, json::value_t::string, "a controller name", r);
    try {
        out = r.engine().Require<AnimationLibrary>().Controller(v.get<std::string>());
    } catch (const ContentError& e) {
        r.Fail(e.what());
    }
}

json FieldCodec<std::shared_ptr<const AnimatorController>>::Write(
    const std::shared_ptr<const AnimatorController>& c) {
    // Just the name is written. Read resolves it through the library again, so the same content
    // must be found under that name when the scene is loaded.
    return c ? json(c->name) : json();
}

void FieldCodec<std::shared_ptr<const AnimationClip>>::Read(const json& v,
                                                            std::shared_ptr<const AnimationClip>& out,
                                                            FieldReader& r) {
    if (v.is_null()) {
        out = nullptr;
        return;
    }
    ExpectJson(v, json::value_t::string, "a clip name", r);
    try {
        out = r.engine().Require<AnimationLibrary>().Clip(v.get<std::string>());
    } catch (const ContentError& e) {
        r.Fail(e.what());
    }
}

json FieldCodec<std::shared_ptr<const AnimationClip>>::Write(const std::shared_ptr<const AnimationClip>& c) {
    return c ? json(c->name) : json();
}

void Animator::Reflect(TypeBuilder<Animator>& t) {
    t.Field("controller", &Animator::controller);
    t.Field("applyRootMotion", &Animator::applyRootMotion);
    t.Field("speed", &Animator::speed);
}

// --- Life ---------------------------------------------------------------------------

Animator::~Animator() {
    // Add was given a reference to this animator, so it has to leave the system before its memory
    // goes.
    if (system_) {
        system_->Remove(*this);
    }
}

void Animator::onCreated() {
    engine().Require<AnimatorSystem>().Add(*this);
    Ensure();
}

// Binds at once instead of at the next Advance, so parameters can be set right after the call.
// Passing the controller that is already bound keeps the playback and its parameters as they are;
// null drops the playback.
void Animator::SetController(std::shared_ptr<const AnimatorController> c) {
    controller = std::move(c);
    Ensure();
}

bool Animator::Ensure() {
    if (!controller) {
        playback_.reset();
        boundController_.reset();
        return false;
    }
    // Pointers are compared, not names: a controller that was loaded again under the same name
    // counts as new and starts with fresh playback. The check is also needed because controller is
    // a reflected field that can change without SetController.
    if (boundController_ != controller) {
        boundController_ = controller;
        playback_ = std::make_unique<AnimatorPlayback>(controller);
        // Tells a FireEvents loop further up the call stack that its events belong to the previous
        // binding.
        ++generation_;
        Bind();
    }
    return true;
}

const AnimatorPlayback* Animator::Playback() const {
    // Reading a parameter before the first frame binds the animator, so the
    // controller's defaults are what is read.
    const_cast<Animator*>(this)->Ensure();
    return playback_.get();
}

// --- Binding ------------------------------------------------------------------------

namespace {

/// Writes animated values into reflected fields; nothing else of a scene
/// file's reading is available here.
class CurveFieldReader : public FieldReader {
public:
    explicit CurveFieldReader(Engine& e) : engine_(e) {}
    Engine& engine() override { return engine_; }
    [[noreturn]] void Fail(const std::string& message) override { throw ContentError(message); }
    void Defer(std::string, std::function<std::string(SceneObject&)>) override {
        throw ContentError("a reference cannot be animated");
    }
    // Names are not tracked here, since Write puts the component and field into its own log
    // message.
    void PushName(const std::string&) override {}
    void PopName() override {}

private:
    Engine& engine_;
};

// Builds the JSON shape a field expects: (0.5, 0, 0, 0) becomes 0.5 for size 1 and [0.5, 0, 0] for
// size 3. size must not exceed 4, the components of a Vec4.
json VectorJson(Vec4 v, int size) {
    if (size == 1) {
        return v.x;
    }
    json a = json::array();
    for (int i = 0; i < size; ++i) {
        a.push_back(v[i]);
    }
    return a;
}

} // namespace

void Animator::Bind() {
    // curveBindings_ is keyed by the addresses of curves. Entries from an earlier controller must
    // go, since a freed curve's address may be used again by an unrelated one.
    bindings_.clear();
    curveBindings_.clear();
    // Visits the states of all layers up front, so rest values are captured before this
    // controller's clips write to their targets.
    for (const AnimatorLayer& l : controller->layers) {
        for (const AnimatorState& s : l.states) {
            BindMotion(s.motion);
        }
    }
    // Both accumulator arrays run parallel to bindings_: a binding's index is also its slot in
    // each of them.
    pose_.assign(bindings_.size(), Accumulator{});
    layerPose_.assign(bindings_.size(), Accumulator{});
}

void Animator::BindMotion(const Motion& m) {
    if (m.clip) {
        for (const ClipCurve& c : m.clip->curves) {
            BindingOf(c);
        }
    }
    // Motions nest, so clips deeper in the tree are reached by recursion.
    for (const Motion& child : m.children) {
        BindMotion(child);
    }
}

// Gives curves from different clips that drive the same property one shared index, so that their
// samples meet in one accumulator. If two clips both key the position of "arm", the first curve
// creates the binding and the second finds it by comparing path, target, component and field.
// Later calls for a known curve are answered from the map.
int Animator::BindingOf(const ClipCurve& curve) {
    if (auto it = curveBindings_.find(&curve); it != curveBindings_.end()) {
        return it->second;
    }
    int index = -1;
    for (std::size_t i = 0; i < bindings_.size(); ++i) {
        const Binding& b = bindings_[i];
        if (b.path == curve.path && b.target == curve.target && b.component == curve.component &&
            b.field == curve.field) {
            index = static_cast<int>(i);
        }
    }
    if (index < 0) {
        Binding b;
        b.path = curve.path;
        b.target = curve.target;
        b.component = curve.component;
        b.field = curve.field;
        CaptureRest(b);
        index = static_cast<int>(bindings_.size());
        bindings_.push_back(std::move(b));
    }
    curveBindings_[&curve] = index;
    return index;
}

// Resolved anew on each call, so a binding holds no transform pointer that would dangle once a
// child is destroyed. The result is null while no child matches the path.
Transform* Animator::TargetOf(const Binding& b) const {
    return b.path.empty() ? &transform() : transform().Find(b.path);
}

Component* Animator::ComponentOf(const Binding& b, Transform& t) const {
    for (const auto& c : t.object().components()) {
        // The name must match exactly, and with several components of one type the first is taken.
        if (c->type().name == b.component) {
            return c.get();
        }
    }
    return nullptr;
}

// Keeps the first successful reading, so values written by the animation do not become the rest
// pose. If the target is missing, hasRest stays false and a later call tries again.
void Animator::CaptureRest(Binding& b) {
    if (b.hasRest) {
        return;
    }
    Vec4 v;
    if (ReadCurrent(b, v)) {
        b.rest = v;
        // The constructor takes w first, while ReadCurrent packs it last. For other targets the
        // result has no meaning as a rotation, and Write ignores it there.
        b.restRotation = Quat(v.w, v.x, v.y, v.z);
        b.hasRest = true;
    }
}

// Rotations are read as a quaternion packed in (x, y, z, w).
bool Animator::ReadCurrent(const Binding& b, Vec4& out) const {
    Transform* t = TargetOf(b);
    if (!t) {
        return false;
    }
    switch (b.target) {
    case CurveTarget::Position:
        out = Vec4(t->localPosition(), 0.0f);
        return true;
    case CurveTarget::Rotation: {
        Quat q = t->localRotation();
        out = Vec4(q.x, q.y, q.z, q.w);
        return true;
    }
    case CurveTarget::Scale:
        out = Vec4(t->localScale(), 0.0f);
        return true;
    case CurveTarget::Active:
        out = Vec4(t->object().activeSelf() ? 1.0f : 0.0f);
        return true;
    case CurveTarget::Field: {
        Component* c = ComponentOf(b, *t);
        const FieldInfo* f = c ? c->type().FindField(b.field) : nullptr;
        if (!f) {
            return false;
        }
        // Fields are read through their JSON form, so one path serves numbers and vectors. Entries
        // past the fourth are dropped, and a field that is neither a number nor a list reads as
        // zeros.
        json j = f->write(c);
        out = Vec4(0.0f);
        if (j.is_number()) {
            out.x = j.get<float>();
        } else if (j.is_array()) {
            for (std::size_t i = 0; i < j.size() && i < 4; ++i) {
                out[static_cast<int>(i)] = j[i].is_number() ? j[i].get<float>() : 0.0f;
            }
        }
        return true;
    }
    }
    return false;
}

// Applies one blended result: rotation serves Rotation bindings and value the others. Transform
// and active setters are called only on a difference, so a pose that holds still does not touch
// them.
void Animator::Write(Binding& b, Vec4 value, Quat rotation) {
    Transform* t = TargetOf(b);
    if (!t) {
        // The binding is not given up here: the child is looked up again on the next write, so
        // animation starts once it appears. Report keeps the message from repeating meanwhile.
        Report("path:" + b.path, "Animator on \"" + name() + "\": no child at \"" + b.path + "\" to animate");
        return;
    }
    switch (b.target) {
    case CurveTarget::Position:
        if (t->localPosition() != Vec3(value)) {
            t->SetLocalPosition(Vec3(value));
        }
        return;
    case CurveTarget::Rotation:
        if (t->localRotation() != rotation) {
            t->SetLocalRotation(rotation);
        }
        return;
    case CurveTarget::Scale:
        if (t->localScale() != Vec3(value)) {
            t->SetLocalScale(Vec3(value));
        }
        return;
    case CurveTarget::Active: {
        // Blending can leave a flag between 0 and 1. Two clips with weights 0.7 and 0.3 and flags
        // 1 and 0 give 0.7, which counts as on.
        bool on = value.x >= 0.5f;
        if (t->object().activeSelf() != on) {
            t->object().SetActive(on);
        }
        return;
    }
    case CurveTarget::Field: {
        // A field that could not be found or written is given up until Bind rebuilds the bindings,
        // so its error is logged once and not on each frame.
        if (b.broken) {
            return;
        }
        Component* c = ComponentOf(b, *t);
        const FieldInfo* f = c ? c->type().FindField(b.field) : nullptr;
        if (!f) {
            b.broken = true;
            Log::Error("Animator on \"" + name() + "\": \"" + b.path + "\" has no component \"" +
                       b.component + "\" with a field \"" + b.field + "\" to animate");
            return;
        }
        // Fields keep their own number of values; curves of other sizes
        // fill from the front.
        json current = f->write(c);
        // A field that writes itself as [0, 0] receives two numbers even from a curve of four; one
        // that writes a plain number receives x.
        int size = current.is_array() ? static_cast<int>(std::min<std::size_t>(current.size(), 4)) : 1;
        CurveFieldReader reader(engine());
        try {
            f->read(c, VectorJson(value, size), reader);
        } catch (const ContentError& e) {
            b.broken = true;
            Log::Error("Animator on \"" + name() + "\": cannot animate " + b.component + "." + b.field +
                       ": " + e.what());
        }
        return;
    }
    }
}

void Animator::RestorePose() {
    for (Binding& b : bindings_) {
        // A binding whose target has not been found yet has no rest value to return to.
        if (b.hasRest) {
            Write(b, b.rest, b.restRotation);
        }
    }
}

// --- Advancing -------------------------------------------------------------------------

void Animator::Update(float dt) {
    Advance(dt);
}

void Animator::Advance(float dt) {
    if (!Ensure()) {
        return;
    }
    // step_.events holds raw pointers into clip data, which could be freed in the middle of the
    // loop if this were the last owner.
    std::shared_ptr<const AnimatorController> keep = boundController_; // events may swap it
    // Speed scales the time step: with speed 2, a dt of 0.02 moves the playback by 0.04.
    playback_->Advance(dt * speed, step_);
    // The order matters. Root motion is added to the transform after the pose is written, so a
    // position curve on the object itself does not erase it. Events come last, so their operations
    // see the object as this step leaves it.
    EvaluatePose();
    DeliverRootMotion();
    FireEvents();
}

// Blends in two stages. Within a layer, samples are summed by weight in layerPose_; the sums are
// then completed with the rest pose and laid over pose_, which gathers the layers in order.
// Targets are written after the last layer, so they receive one final value and no intermediate
// ones.
void Animator::EvaluatePose() {
    for (Accumulator& a : pose_) {
        a = Accumulator{};
    }
    for (const LayerPose& layer : step_.layers) {
        touched_.clear();
        for (const ClipSample& s : layer.samples) {
            for (const ClipCurve& c : s.clip->curves) {
                int bi = BindingOf(c);
                // BindingOf can add a binding that Bind did not create, so the arrays grow to
                // match. acc is taken after the resize, because resizing may move the elements.
                if (static_cast<std::size_t>(bi) >= layerPose_.size()) {
                    pose_.resize(bindings_.size());
                    layerPose_.resize(bindings_.size());
                }
                Accumulator& acc = layerPose_[static_cast<std::size_t>(bi)];
                // Weight 0 marks a slot as unused in this layer. The second stage sets it back to
                // 0, which spares clearing the whole array for each layer.
                if (acc.weight == 0.0f) {
                    acc = Accumulator{};
                    touched_.push_back(bi);
                }
                Vec4 v = c.curve.Sample(s.time);
                if (c.target == CurveTarget::Rotation) {
                    Quat q = Euler(Vec3(v));
                    // q and -q are the same rotation, but their sum cancels out. Flipping q to the
                    // side of the running sum keeps equal rotations adding up.
                    if (glm::dot(acc.rotation, q) < 0.0f) {
                        q = -q;
                    }
                    acc.rotation = acc.rotation + q * s.weight;
                } else {
                    acc.value += v * s.weight;
                }
                acc.weight += s.weight;
            }
        }
        // What a layer's clips leave partly unanimated blends with the rest
        // pose; the layer then overrides the layers below by its weight.
        for (int bi : touched_) {
            Binding& b = bindings_[static_cast<std::size_t>(bi)];
            // Repeated for targets that did not exist at Bind. It has to happen before the writes
            // at the end, or the animated value would be taken as the rest.
            CaptureRest(b);
            Accumulator& acc = layerPose_[static_cast<std::size_t>(bi)];
            Accumulator& out = pose_[static_cast<std::size_t>(bi)];
            // A clip at weight 0.6 that samples 10, with a rest of 5, gives 6 + 5 * 0.4 = 8. At
            // layer weight 0.5 over a base of 2 the result is 2 + (8 - 2) * 0.5 = 5. The max keeps
            // weights that add up to more than 1 from subtracting the rest pose.
            float rest = std::max(0.0f, 1.0f - acc.weight);
            Vec4 value = acc.value + b.rest * rest;
            Quat r = b.restRotation;
            if (glm::dot(acc.rotation, r) < 0.0f) {
                r = -r;
            }
            // A weighted sum of quaternions is generally not of unit length, so it is normalized
            // before it is used as a rotation.
            Quat rotation = glm::normalize(acc.rotation + r * rest);
            // out.weight is 0 until a layer has written this binding. The first layer to do so
            // blends from the rest pose, later ones from the result so far.
            bool below = out.weight > 0.0f;
            Vec4 baseValue = below ? out.value : b.rest;
            Quat baseRotation = below ? out.rotation : b.restRotation;
            out.value = baseValue + (value - baseValue) * layer.weight;
            out.rotation = Slerp(baseRotation, rotation, layer.weight);
            out.weight = 1.0f;
            acc.weight = 0.0f;
        }
    }
    for (std::size_t i = 0; i < bindings_.size(); ++i) {
        // Bindings that no layer touched are left alone: a target keeps its last value when the
        // playing clips have no curve for it.
        if (pose_[i].weight > 0.0f) {
            Write(bindings_[i], pose_[i].value, pose_[i].rotation);
        }
    }
}

void Animator::DeliverRootMotion() {
    Transform& t = transform();
    // The step's displacement is in the object's own frame, so it is turned into world space with
    // the rotation from before this step's turn. For an object turned 90 degrees about up, a step
    // forward becomes a sideways step in the world.
    deltaPosition_ = t.rotation() * step_.rootPosition;
    deltaRotation_ = AngleAxis(step_.rootYaw, axis::up);
    bool hooked = false;
    const auto& components = object().components();
    // Indexed, with the size read on each pass, so the loop does not hold an iterator that a hook
    // could invalidate by adding a component.
    for (std::size_t i = 0; i < components.size(); ++i) {
        Component* c = components[i].get();
        if (c->type().hooks.rootMotion) {
            // Set even if the component is disabled: having the hook is enough to take root motion
            // over, and the object then does not move by default.
            hooked = true;
            if (c->isActiveAndEnabled()) {
                RunHook(*c, "onRootMotion", [c] { c->onRootMotion(); });
            }
        }
    }
    if (!hooked && applyRootMotion && (step_.rootPosition != Vec3(0.0f) || step_.rootYaw != 0.0f)) {
        // The turn is multiplied from the left, so it goes about the world's up axis even when the
        // object is tilted.
        t.SetPositionAndRotation(t.position() + deltaPosition_, deltaRotation_ * t.rotation());
    }
}

void Animator::FireEvents() {
    if (step_.events.empty()) {
        return;
    }
    std::vector<const AnimationEvent*> events = step_.events; // an event may advance this animator again
    std::uint64_t generation = generation_;
    for (const AnimationEvent* e : events) {
        // A rebind or deactivation by an earlier event ends the clip's pass.
        if (generation_ != generation || !object().activeInHierarchy()) {
            return;
        }
        // The first component that has the operation receives the event and ends the search; a
        // second one with the same operation is not called.
        bool delivered = false;
        const auto& components = object().components();
        for (std::size_t i = 0; i < components.size() && !delivered; ++i) {
            Component* c = components[i].get();
            if (c->type().FindOperation(e->operation)) {
                ::platform::CallOperation(*c, e->operation, e->argument);
                delivered = true;
            }
        }
        if (!delivered) {
            Report("event:" + e->operation, "Animator on \"" + name() +
                                                "\": no component of the object has the "
                                                "operation \"" +
                                                e->operation + "\" (animation event)");
        }
    }
}

// Starts the same controller over. Bindings and their rest values are kept, so RestorePose returns
// to the state captured earlier, and the raised generation stops a FireEvents loop that led here.
void Animator::Rebind() {
    if (!Ensure()) {
        return;
    }
    playback_->Reset();
    RestorePose();
    ++generation_;
    // Cleared so that the motion of the last step is not taken for motion after the restart.
    deltaPosition_ = Vec3(0.0f);
    deltaRotation_ = Identity();
}

// --- Parameters ------------------------------------------------------------------------

void Animator::Report(const std::string& key, const std::string& message) const {
    // insert reports whether the key is new, so a problem that recurs on each frame is logged
    // once. Prefixes such as "param:" and "state:" keep equal names in different messages apart.
    if (reported_.insert(key).second) {
        Log::Error(message);
    }
}

// Turns a parameter name into an index for the accessors below, or reports the reason and returns
// -1. It goes through Playback, which binds if needed, so a caller that gets an index of 0 or more
// can use playback_ without a null check.
int Animator::Param(std::string_view n, ParameterType type, const char* use) const {
    const AnimatorPlayback* p = Playback();
    if (!p) {
        Report("nocontroller", "Animator on \"" + name() + "\" has no controller");
        return -1;
    }
    int i = p->controller().FindParameter(n);
    if (i < 0) {
        Report("param:" + std::string(n),
               "Animator on \"" + name() + "\": no parameter \"" + std::string(n) + "\"");
        return -1;
    }
    ParameterType actual = p->controller().parameters[static_cast<std::size_t>(i)].type;
    // A trigger is a bool that the transition it allows consumes: reading it
    // and setting or clearing it as a bool are allowed.
    bool ok = actual == type || (type == ParameterType::Bool && actual == ParameterType::Trigger &&
                                 (std::string_view(use) == "GetBool" || std::string_view(use) == "SetBool"));
    // The exception for triggers depends on the text in use, so the strings passed by GetBool and
    // SetBool must stay equal to the ones compared here.
    if (!ok) {
        Report("type:" + std::string(n), "Animator on \"" + name() + "\": " + use + " on parameter \"" +
                                             std::string(n) + "\" of another type");
        return -1;
    }
    return i;
}

void Animator::SetFloat(std::string_view n, float value) {
    if (int i = Param(n, ParameterType::Float, "SetFloat"); i >= 0) {
        playback_->SetFloat(i, value);
    }
}

void Animator::SetFloat(std::string_view n, float value, float dampTime, float deltaTime) {
    if (int i = Param(n, ParameterType::Float, "SetFloat"); i >= 0) {
        // deltaTime is passed on as given; the animator's speed is not applied to it here.
        playback_->DampFloat(i, value, dampTime, deltaTime);
    }
}

float Animator::GetFloat(std::string_view n) const {
    int i = Param(n, ParameterType::Float, "GetFloat");
    // A failed lookup reads as 0, just like a parameter whose value is 0; HasParameter tells the
    // two apart.
    return i >= 0 ? playback_->GetFloat(i) : 0.0f;
}

void Animator::SetInteger(std::string_view n, int value) {
    if (int i = Param(n, ParameterType::Int, "SetInteger"); i >= 0) {
        playback_->SetInt(i, value);
    }
}

int Animator::GetInteger(std::string_view n) const {
    int i = Param(n, ParameterType::Int, "GetInteger");
    return i >= 0 ? playback_->GetInt(i) : 0;
}

void Animator::SetBool(std::string_view n, bool value) {
    if (int i = Param(n, ParameterType::Bool, "SetBool"); i >= 0) {
        playback_->SetBool(i, value);
    }
}

bool Animator::GetBool(std::string_view n) const {
    int i = Param(n, ParameterType::Bool, "GetBool");
    return i >= 0 && playback_->GetBool(i);
}

void Animator::SetTrigger(std::string_view n) {
    if (int i = Param(n, ParameterType::Trigger, "SetTrigger"); i >= 0) {
        // Triggers are kept as bools in the playback, which is why GetBool can read them.
        playback_->SetBool(i, true);
    }
}

void Animator::ResetTrigger(std::string_view n) {
    if (int i = Param(n, ParameterType::Trigger, "ResetTrigger"); i >= 0) {
        playback_->SetBool(i, false);
    }
}

bool Animator::HasParameter(std::string_view n) const {
    const AnimatorPlayback* p = Playback();
    // Asks the controller directly instead of through Param, so probing for an optional parameter
    // logs nothing. The type is not checked.
    return p && p->controller().FindParameter(n) >= 0;
}

// --- Layers and states --------------------------------------------------------------------

bool Animator::ValidLayer(int layer, const char* use) const {
    // Like Param, this binds first, so after a true result playback_ is set and layer is a valid
    // index.
    const AnimatorPlayback* p = Playback();
    if (!p) {
        Report("nocontroller", "Animator on \"" + name() + "\" has no controller");
        return false;
    }
    if (layer < 0 || layer >= p->layerCount()) {
        // The key holds both the caller and the number, as in "layer:Play3", so different calls on
        // the same wrong layer are each logged once.
        Report(std::string("layer:") + use + std::to_string(layer), "Animator on \"" + name() + "\": " + use +
                                                                        " on layer " + std::to_string(layer) +
                                                                        ", which it has not");
        return false;
    }
    return true;
}

int Animator::layerCount() const {
    const AnimatorPlayback* p = Playback();
    return p ? p->layerCount() : 0;
}

int Animator::GetLayerIndex(std::string_view n) const {
    const AnimatorPlayback* p = Playback();
    return p ? p->controller().FindLayer(n) : -1;
}

void Animator::SetLayerWeight(int layer, float weight) {
    if (ValidLayer(layer, "SetLayerWeight")) {
        playback_->SetLayerWeight(layer, weight);
    }
}

float Animator::GetLayerWeight(int layer) const {
    return ValidLayer(layer, "GetLayerWeight") ? playback_->LayerWeight(layer) : 0.0f;
}

void Animator::Play(std::string_view state, int layer, float normalizedTime) {
    // -1 stands for the first layer; other negative numbers are refused by ValidLayer.
    if (layer == -1) {
        layer = 0;
    }
    if (!ValidLayer(layer, "Play")) {
        return;
    }
    int s = playback_->controller().layers[static_cast<std::size_t>(layer)].FindState(state);
    // An unknown state is reported and leaves the playback as it is.
    if (s < 0) {
        Report("state:" + std::string(state), "Animator on \"" + name() + "\": no state \"" +
                                                  std::string(state) + "\" on layer " +
                                                  std::to_string(layer));
        return;
    }
    playback_->Play(layer, s, normalizedTime);
}

std::string Animator::GetCurrentStateName(int layer) const {
    if (!ValidLayer(layer, "GetCurrentStateName")) {
        // An empty name stands for an invalid layer or a missing controller.
        return {};
    }
    const auto& l = playback_->controller().layers[static_cast<std::size_t>(layer)];
    return l.states[static_cast<std::size_t>(playback_->CurrentState(layer))].name;
}

float Animator::GetNormalizedTime(int layer) const {
    return ValidLayer(layer, "GetNormalizedTime") ? static_cast<float>(playback_->NormalizedTime(layer))
                                                  : 0.0f;
}

bool Animator::IsInState(std::string_view state, int layer) const {
    // The layer is checked here as well, because GetCurrentStateName returns an empty name for an
    // invalid one, which would match an empty state argument.
    return ValidLayer(layer, "IsInState") && GetCurrentStateName(layer) == state;
}

bool Animator::IsInTransition(int layer) const {
    return ValidLayer(layer, "IsInTransition") && playback_->InTransition(layer);
}

} // namespace platform
