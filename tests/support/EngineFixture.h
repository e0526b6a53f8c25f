#pragma once
// A small engine for tests: the game's real content (or a fixture folder), an
// in-memory preference store, a fixed seed, and frame helpers.

#include "platform/math/Math.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/scene/Engine.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace testing_support {

/// The fixture content folder of the core tests (tags, layers, templates).
inline std::filesystem::path CoreFixtures() {
    return std::filesystem::path(UNHOOKED_TEST_FIXTURES) / "core";
}
inline std::filesystem::path Fixtures() {
    return std::filesystem::path(UNHOOKED_TEST_FIXTURES);
}

/// The sounds every test engine shares: each is synthesised once per test
/// program, not once per engine.
std::shared_ptr<platform::SampleCache> SharedSamples();

/// A test engine's options: the content folder, the seed and the shared
/// sounds (and an in-memory store unless the test gives one).
inline platform::EngineOptions TestOptions(std::filesystem::path content = UNHOOKED_CONTENT_DIR,
                                           std::uint32_t seed = 1) {
    platform::EngineOptions o;
    o.contentDir = std::move(content);
    o.seed = seed;
    o.samples = SharedSamples();
    return o;
}

inline std::unique_ptr<platform::Engine> MakeEngine(std::filesystem::path content = UNHOOKED_CONTENT_DIR,
                                                    std::uint32_t seed = 1) {
    return std::make_unique<platform::Engine>(TestOptions(std::move(content), seed));
}

/// The tests' usual frame: one physics step.
constexpr float kStep = 0.02f;

/// A position or a direction seen from above: its x and z.
inline platform::Vec2 Flat(platform::Vec3 v) {
    return platform::Vec2(v.x, v.z);
}

/// Runs `n` frames of `dt` seconds.
inline void RunFrames(platform::Engine& e, int n, float dt = kStep) {
    for (int i = 0; i < n; ++i) {
        e.RunFrame(dt);
    }
}

/// Runs frames until `seconds` of frame time have passed.
inline void RunSeconds(platform::Engine& e, float seconds, float dt = kStep) {
    int n = static_cast<int>(seconds / dt + 0.5f);
    RunFrames(e, n, dt);
}

/// The object at `path` of the loaded scene ("Escape/Cell/Spoon"), active
/// or not; null when there is none.
platform::SceneObject* FindPath(platform::Engine& e, std::string_view path);
/// The same, for a test that cannot go on without it: a missing object fails
/// the test, naming the path, and throws.
platform::SceneObject& ObjectAt(platform::Engine& e, std::string_view path);

/// The small world the tests stand on: an engine (by default on the real
/// content with an in-memory store), frames of the world's own length, and
/// its objects by path, active or not.
struct TestWorld {
    std::unique_ptr<platform::Engine> engine;
    float dt = 0.02f; ///< one frame (seconds)

    explicit TestWorld(std::unique_ptr<platform::Engine> e = MakeEngine(), float frame = 0.02f)
        : engine(std::move(e)), dt(frame) {}
    platform::Engine& e() const { return *engine; }
    void Frames(int n) const { RunFrames(*engine, n, dt); }
    void Seconds(float s) const { RunSeconds(*engine, s, dt); }
    platform::SceneObject& Obj(std::string_view path) const { return ObjectAt(*engine, path); }
    /// The object's own active flag.
    bool On(std::string_view path) const;
};

/// Runs frames of `dt` until `done` holds, for at most `seconds` of frame
/// time; whether it held.
bool RunUntil(platform::Engine& e, float seconds, const std::function<bool()>& done, float dt = 0.02f);

/// A fresh empty folder under the system's temporary folder, removed when
/// the object goes away.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

} // namespace testing_support
