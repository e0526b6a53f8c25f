#pragma once
// Builds scene objects from scene and template files (docs/scene-format.md).
// Objects are built detached: no hook runs until the engine adopts them, so a
// file with an error is dropped whole and nothing half-built is left running.

#include "platform/reflect/FieldCodec.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class Engine;
class SceneObject;

class SceneLoader final : public FieldReader {
public:
    /// `file` names the file in error messages.
    SceneLoader(Engine& engine, std::string file);
    ~SceneLoader() override;

    /// Builds every root object of a scene file and resolves references.
    /// Throws ContentError on the first error.
    std::vector<SceneObject*> BuildScene(const nlohmann::json& scene);
    /// Builds one copy of a template file's object and resolves references.
    SceneObject* BuildTemplate(const nlohmann::json& tmpl, const std::string& templateName);

    /// Hands over the objects built (roots and descendants).
    std::vector<std::unique_ptr<SceneObject>> TakeObjects();

    // FieldReader
    Engine& engine() override { return engine_; }
    [[noreturn]] void Fail(const std::string& message) override;
    void Defer(std::string path, std::function<std::string(SceneObject&)> apply) override;
    void PushName(const std::string& part) override { names_.push_back(part); }
    void PopName() override { names_.pop_back(); }

private:
    struct Scope {
        std::vector<SceneObject*> roots; // the scene's roots, or one template root
        bool isTemplate = false;
    };
    struct Deferred {
        std::string path;
        std::function<std::string(SceneObject&)> apply;
        std::string context;
        Scope* scope;
    };

    SceneObject* BuildObject(const nlohmann::json& j, SceneObject* parent, Scope& scope, int depth);
    SceneObject* InstantiateTemplate(const nlohmann::json& j, SceneObject* parent, Scope& outer, int depth);
    void ReadObjectSettings(const nlohmann::json& j, SceneObject& o, bool isTemplateUse);
    void ReadComponents(const nlohmann::json& list, SceneObject& o);
    void ApplyOverrides(const nlohmann::json& list, SceneObject& root);
    void ReadFields(const nlohmann::json& j, Component& c, bool skipTypeKeys);
    void Resolve();
    SceneObject* FindInScope(const Scope& scope, const std::string& path) const;
    std::string Context() const;

    Engine& engine_;
    std::string file_;
    std::string objectPath_;
    std::string component_;
    std::vector<std::string> names_;
    std::vector<std::unique_ptr<SceneObject>> built_;
    std::vector<std::unique_ptr<Scope>> scopes_;
    std::vector<Deferred> deferred_;
    Scope* currentScope_ = nullptr;
    int objectDepth_ = 0; // objects being built inside one another, across template uses
};

} // namespace platform
