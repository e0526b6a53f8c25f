/*
 * Turns parsed scene and template JSON into trees of scene objects, refusing bad input with a
 * ContentError that says where it was found. BuildObject recurses through children and hands
 * template uses to InstantiateTemplate, which calls back into it with a new scope. A path may
 * point at an object not built yet, so Defer queues it and Resolve applies it once the whole tree
 * stands. The loader owns what it builds until TakeObjects. The current file, object path,
 * component and field names are shared state that error messages are made from.
 */
#include "platform/scene/SceneLoader.h"

#include "platform/reflect/Reflect.h"
#include "platform/scene/ContentLibrary.h"
#include "platform/scene/Engine.h"
#include "platform/scene/SceneObject.h"

#include <set>

namespace platform {

using nlohmann::json;

namespace {

// A template is named by its file under templates/, without ".json": plain
// names, or a folder and a name ("rooms/Cell"). Nothing may climb out of the
// folder or name it from the root.
bool IsTemplateName(const std::string& name) {
    if (name.empty() || name.front() == '/' || name.back() == '/' || name.find('\\') != std::string::npos) {
        return false;
    }
    std::size_t start = 0;
    // Checks one part per turn: "rooms/Cell" gives "rooms" and "Cell" and passes, while
    // "rooms/../Cell" stops at ".." and "rooms//Cell" at the empty part.
    while (start <= name.size()) {
        std::size_t end = name.find('/', start);
        std::string_view part(name.data() + start, (end == std::string::npos ? name.size() : end) - start);
        if (part.empty() || part == "." || part == "..") {
            return false;
        }
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return true;
}

// Counts templates within templates, not plain nesting. A scene starts at 0 and each use adds one,
// so a template that uses itself is built 16 times and the next use, at depth 16, fails.
constexpr int kMaxTemplateDepth = 16;
// Objects inside one another, counted through template uses: deep enough for
// any level, shallow enough for the loader's and the hierarchy's recursion.
constexpr int kMaxObjectDepth = 128;

// Counts one level of objects being built for as long as it lives.
class DepthGuard {
public:
    // Holds a reference to the loader's counter, so the level is given back on every return and
    // also when a ContentError unwinds. A template use takes two levels while its root is built:
    // one for the use, one for the root object.
    explicit DepthGuard(int& depth) : depth_(depth) { ++depth_; }
    ~DepthGuard() { --depth_; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

private:
    int& depth_;
};

const std::set<std::string>& ObjectKeys() {
    static const std::set<std::string> keys{"name",     "tag",      "layer",    "active",
                                            "position", "rotation", "scale",    "components",
                                            "children", "template", "overrides"};
    return keys;
}
} // namespace

SceneLoader::SceneLoader(Engine& engine, std::string file) : engine_(engine), file_(std::move(file)) {}

SceneLoader::~SceneLoader() = default;

// Builds a message prefix from whatever is set at the moment, such as scene.json: object
// "Player/Cam": field "position". The parts in names_ are joined without separators, so whoever
// pushes a part brings its own punctuation.
std::string SceneLoader::Context() const {
    std::string s = file_;
    if (!objectPath_.empty()) {
        s += ": object \"" + objectPath_ + "\"";
    }
    if (!component_.empty()) {
        s += ": component \"" + component_ + "\"";
    }
    if (!names_.empty()) {
        std::string field;
        for (const std::string& n : names_) {
            field += n;
        }
        s += ": field \"" + field + "\"";
    }
    return s;
}

// Always throws, and callers depend on it: the code after a failed check carries on as if the
// check had passed, for example by dereferencing the layer it just looked up.
void SceneLoader::Fail(const std::string& message) {
    throw ContentError(Context() + ": " + message);
}

// Context and scope are captured now because the loader will have moved on to other objects when
// Resolve runs. An empty path queues nothing, so apply is not called for it. Otherwise apply
// returns the text of a problem, or an empty string for success.
void SceneLoader::Defer(std::string path, std::function<std::string(SceneObject&)> apply) {
    if (path.empty()) {
        return;
    }
    deferred_.push_back(Deferred{std::move(path), std::move(apply), Context(), currentScope_});
}

std::vector<SceneObject*> SceneLoader::BuildScene(const json& scene) {
    if (!scene.is_object()) {
        Fail("a scene file holds one JSON object");
    }
    for (auto it = scene.begin(); it != scene.end(); ++it) {
        if (it.key() != "objects" && it.key() != "name" && it.key() != "comment") {
            Fail("unknown key \"" + it.key() + "\" (a scene has \"name\" and \"objects\")");
        }
    }
    if (!scene.contains("objects") || !scene["objects"].is_array()) {
        Fail("\"objects\" must be a list of objects");
    }
    scopes_.push_back(std::make_unique<Scope>());
    Scope& scope = *scopes_.back();
    for (const json& j : scene["objects"]) {
        scope.roots.push_back(BuildObject(j, nullptr, scope, 0));
    }
    // Runs only after every root is built, so an object may refer to one further down the file.
    Resolve();
    return scope.roots;
}

SceneObject* SceneLoader::BuildTemplate(const json& tmpl, const std::string& templateName) {
    objectPath_.clear();
    scopes_.push_back(std::make_unique<Scope>());
    Scope& scope = *scopes_.back();
    scope.isTemplate = true;
    SceneObject* root = BuildObject(tmpl, nullptr, scope, 1);
    (void)templateName;
    Resolve();
    return root;
}

SceneObject* SceneLoader::BuildObject(const json& j, SceneObject* parent, Scope& scope, int depth) {
    std::string savedPath = objectPath_;
    DepthGuard level(objectDepth_);
    if (objectDepth_ > kMaxObjectDepth) {
        Fail("objects nested more than " + std::to_string(kMaxObjectDepth) + " deep");
    }
    if (!j.is_object()) {
        Fail(std::string("expected an object, found ") + j.type_name());
    }
    if (j.contains("template")) {
        SceneObject* o = InstantiateTemplate(j, parent, scope, depth);
        if (scope.isTemplate && scope.roots.empty()) {
            scope.roots.push_back(o);
        }
        objectPath_ = savedPath;
        return o;
    }
    std::string name = "Object";
    if (j.contains("name")) {
        if (!j["name"].is_string() || j["name"].get<std::string>().empty()) {
            Fail("\"name\" must be a non-empty string");
        }
        name = j["name"].get<std::string>();
    }
    objectPath_ = parent ? savedPath + "/" + name : name;
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (!ObjectKeys().count(it.key()) || it.key() == "overrides") {
            Fail("unknown key \"" + it.key() + "\"");
        }
    }
    // built_ owns each object while parents and scopes hold plain pointers. Those survive the list
    // growing, as only the owning pointers move.
    built_.push_back(std::make_unique<SceneObject>(engine_, name));
    SceneObject& o = *built_.back();
    if (parent) {
        o.transform().SetParent(&parent->transform(), false);
    }
    // A plain object records itself before its children are built, so they find the list filled
    // and do not take its place.
    if (scope.isTemplate && scope.roots.empty()) {
        scope.roots.push_back(&o);
    }
    ReadObjectSettings(j, o, false);
    Scope* savedScope = currentScope_;
    currentScope_ = &scope;
    if (j.contains("components")) {
        ReadComponents(j["components"], o);
    }
    currentScope_ = savedScope;
    if (j.contains("children")) {
        if (!j["children"].is_array()) {
            Fail("\"children\" must be a list of objects");
        }
        for (const json& c : j["children"]) {
            BuildObject(c, &o, scope, depth);
            objectPath_ = parent ? savedPath + "/" + name : name;
        }
    }
    objectPath_ = savedPath;
    return &o;
}

// Builds the template as a tree of its own, then lays the use on top in a fixed order: name,
// parent, settings, extra components, overrides, extra children. Overrides can therefore reach
// components the use itself adds to the root, but not the children it adds.
SceneObject* SceneLoader::InstantiateTemplate(const json& j, SceneObject* parent, Scope& outer, int depth) {
    if (!j["template"].is_string()) {
        Fail("\"template\" must be a template name");
    }
    std::string name = j["template"].get<std::string>();
    if (!IsTemplateName(name)) {
        Fail("bad template name \"" + name + "\"");
    }
    if (depth >= kMaxTemplateDepth) {
        Fail("templates nested too deeply (does \"" + name + "\" use itself?)");
    }
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (!ObjectKeys().count(it.key())) {
            Fail("unknown key \"" + it.key() + "\" for a template use");
        }
    }
    std::filesystem::path file = engine_.content().TemplatePath(name);
    const json* tmpl = nullptr;
    // The pointer is used through the whole build below, so the library's JSON must stay in place
    // while nested templates are fetched. A failure is thrown again with the using object's
    // context in front.
    try {
        tmpl = &engine_.content().Json(file);
    } catch (const ContentError& e) {
        Fail(std::string("template \"") + name + "\": " + e.what());
    }
    // The template's own objects, references and errors are its own file's.
    std::string savedFile = file_;
    std::string savedPath = objectPath_;
    std::string savedComponent = component_;
    file_ = file.string();
    objectPath_.clear();
    component_.clear();
    // Each use gets its own scope, so two copies of one template resolve the same path each to its
    // own object.
    scopes_.push_back(std::make_unique<Scope>());
    Scope& scope = *scopes_.back();
    scope.isTemplate = true;
    SceneObject* root = BuildObject(*tmpl, nullptr, scope, depth + 1);
    file_ = savedFile;
    objectPath_ = savedPath;
    component_ = savedComponent;

    if (j.contains("name")) {
        if (!j["name"].is_string() || j["name"].get<std::string>().empty()) {
            Fail("\"name\" must be a non-empty string");
        }
        // Renaming does not upset the template's queued references, since their paths start below
        // the root and leave out its name.
        root->SetName(j["name"].get<std::string>());
    }
    objectPath_ = parent ? savedPath + "/" + root->name() : root->name();
    if (parent) {
        root->transform().SetParent(&parent->transform(), false);
    }
    ReadObjectSettings(j, *root, true);
    // Extra components on the copy's root, and overrides (which may also add
    // components further down), read in the scene's scope.
    Scope* saved = currentScope_;
    currentScope_ = &outer;
    if (j.contains("components")) {
        ReadComponents(j["components"], *root);
    }
    if (j.contains("overrides")) {
        ApplyOverrides(j["overrides"], *root);
    }
    currentScope_ = saved;
    if (j.contains("children")) {
        if (!j["children"].is_array()) {
            Fail("\"children\" must be a list of objects");
        }
        for (const json& c : j["children"]) {
            BuildObject(c, root, outer, depth);
            objectPath_ = parent ? savedPath + "/" + root->name() : root->name();
        }
    }
    return root;
}

void SceneLoader::ReadObjectSettings(const json& j, SceneObject& o, bool isTemplateUse) {
    (void)isTemplateUse;
    if (j.contains("tag")) {
        if (!j["tag"].is_string()) {
            Fail("\"tag\" must be a string");
        }
        std::string tag = j["tag"].get<std::string>();
        if (!engine_.tags().HasTag(tag)) {
            Fail("unknown tag \"" + tag + "\"");
        }
        o.SetTag(tag);
    }
    if (j.contains("layer")) {
        const json& l = j["layer"];
        if (l.is_string()) {
            auto layer = engine_.tags().Layer(l.get<std::string>());
            if (!layer) {
                Fail("unknown layer \"" + l.get<std::string>() + "\"");
            }
            o.SetLayer(*layer);
        } else if (l.is_number_integer() && l.get<int>() >= 0 && l.get<int>() < 32) {
            o.SetLayer(l.get<int>());
        } else {
            Fail("\"layer\" must be a layer name");
        }
    }
    if (j.contains("active")) {
        if (!j["active"].is_boolean()) {
            Fail("\"active\" must be true or false");
        }
        o.SetActive(j["active"].get<bool>());
    }
    // The key stays in names_ while the codec reads, so a failure there names it. An absent key
    // leaves the object's value alone, which is how a template use keeps the template's settings.
    auto vec = [&](const char* key, auto apply) {
        if (j.contains(key)) {
            names_.push_back(key);
            Vec3 v;
            FieldCodec<Vec3>::Read(j[key], v, *this);
            names_.pop_back();
            apply(v);
        }
    };
    vec("position", [&](Vec3 v) { o.transform().SetLocalPosition(v); });
    vec("rotation", [&](Vec3 v) { o.transform().SetLocalRotation(Euler(v)); });
    vec("scale", [&](Vec3 v) { o.transform().SetLocalScale(v); });
}

void SceneLoader::ReadComponents(const json& list, SceneObject& o) {
    if (!list.is_array()) {
        Fail("\"components\" must be a list");
    }
    for (const json& cj : list) {
        if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string()) {
            Fail("each component needs a \"type\"");
        }
        std::string typeName = cj["type"].get<std::string>();
        component_ = typeName;
        const TypeInfo* type = TypeRegistry::Instance().Find(typeName);
        if (!type) {
            Fail("unknown component type");
        }
        if (!type->create) {
            Fail("not a component type");
        }
        std::unique_ptr<Component> c = type->create();
        Component& ref = *c;
        o.AttachComponent(std::move(c), *type);
        ReadFields(cj, ref, true);
        // Read after the entry's own fields, so a field set in both ends up here with the
        // override's value. The double braces make a JSON object with one key, and passing false
        // means no key is skipped.
        for (const Engine::FieldOverride& fo : engine_.fieldOverrides()) {
            if (fo.type == typeName) {
                ReadFields(json{{fo.field, fo.value}}, ref, false);
            }
        }
        component_.clear();
    }
}

void SceneLoader::ReadFields(const json& j, Component& c, bool skipTypeKeys) {
    // nlohmann::json sorts object keys, so fields are read alphabetically and not in file order.
    // Reading one field must not count on another that sorts after it.
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& key = it.key();
        if (skipTypeKeys && (key == "type" || key == "object" || key == "add")) {
            continue;
        }
        if (key == "enabled") {
            names_.push_back(key);
            bool on = true;
            FieldCodec<bool>::Read(it.value(), on, *this);
            names_.pop_back();
            c.SetEnabled(on);
            continue;
        }
        const FieldInfo* f = c.type().FindField(key);
        names_.push_back(key);
        if (!f) {
            Fail("unknown field");
        }
        f->read(&c, it.value(), *this);
        names_.pop_back();
    }
}

// Entries run in list order, so a component added by one entry can be overridden by a later one.
// An entry's "object" path starts below the copy's root; without one, the root itself is meant.
void SceneLoader::ApplyOverrides(const json& list, SceneObject& root) {
    if (!list.is_array()) {
        Fail("\"overrides\" must be a list");
    }
    for (const json& oj : list) {
        if (!oj.is_object() || !oj.contains("type") || !oj["type"].is_string()) {
            Fail("each override needs a \"type\"");
        }
        SceneObject* target = &root;
        if (oj.contains("object")) {
            if (!oj["object"].is_string()) {
                Fail("\"object\" of an override must be a path inside the template");
            }
            Transform* t = root.transform().Find(oj["object"].get<std::string>());
            if (!t) {
                Fail("override names no object \"" + oj["object"].get<std::string>() +
                     "\" inside the template");
            }
            target = &t->object();
        }
        bool add = false;
        if (oj.contains("add")) {
            if (!oj["add"].is_boolean()) {
                Fail("\"add\" of an override must be true or false");
            }
            add = oj["add"].get<bool>();
        }
        if (add) {
            // A component the template does not have, added to one of its objects.
            ReadComponents(json::array({oj}), *target);
            continue;
        }
        std::string typeName = oj["type"].get<std::string>();
        component_ = typeName;
        Component* c = nullptr;
        // With several components of one type, only the first can be overridden.
        for (const auto& comp : target->components()) {
            if (comp->type().name == typeName) {
                c = comp.get();
                break;
            }
        }
        if (!c) {
            Fail("the template's object has no such component to override");
        }
        ReadFields(oj, *c, true);
        component_.clear();
    }
}

SceneObject* SceneLoader::FindInScope(const Scope& scope, const std::string& path) const {
    if (scope.isTemplate) {
        if (scope.roots.empty()) {
            return nullptr;
        }
        Transform* t = scope.roots.front()->transform().Find(path);
        return t ? &t->object() : nullptr;
    }
    std::size_t slash = path.find('/');
    std::string rootName = path.substr(0, slash);
    // For "Player/Cam/Lens" this tries each root called "Player" and looks for "Cam/Lens" under
    // it. Roots may share a name: when one lacks the rest of the path, the search goes on to the
    // next. A path without a slash gives the first root of that name.
    for (SceneObject* r : scope.roots) {
        if (r->name() == rootName) {
            if (slash == std::string::npos) {
                return r;
            }
            if (Transform* t = r->transform().Find(path.substr(slash + 1))) {
                return &t->object();
            }
        }
    }
    return nullptr;
}

void SceneLoader::Resolve() {
    // The queue is moved out first, so a path deferred while apply runs lands in the emptied list
    // instead of disturbing this loop, and waits for another Resolve. Entries run in the order
    // queued, so a reference set by an override is applied after the template's own for the same
    // field.
    std::vector<Deferred> pending = std::move(deferred_);
    deferred_.clear();
    for (Deferred& d : pending) {
        SceneObject* target = d.scope ? FindInScope(*d.scope, d.path) : nullptr;
        if (!target) {
            // Fall back to the running scene (a template referring to a scene object).
            target = engine_.Find(d.path);
        }
        if (!target) {
            // Uses the context saved by Defer, since Fail would describe the loader's present
            // state.
            throw ContentError(d.context + ": no object at path \"" + d.path + "\"");
        }
        std::string err = d.apply(*target);
        if (!err.empty()) {
            throw ContentError(d.context + ": \"" + d.path + "\": " + err);
        }
    }
}

// Call it after building. Pointers returned by the build methods stay valid, because only
// ownership moves; objects not taken are destroyed with the loader.
std::vector<std::unique_ptr<SceneObject>> SceneLoader::TakeObjects() {
    return std::move(built_);
}

} // namespace platform
