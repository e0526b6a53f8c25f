/*
 * Implements the test helpers that need shared state or system calls: one sample cache for all
 * test engines, lookup of scene objects by path, running frames up to a condition, and temporary
 * folders.
 */
#include "tests/support/EngineFixture.h"

#include "platform/audio/SampleCache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <stdexcept>
#include <unistd.h>

namespace testing_support {

std::shared_ptr<platform::SampleCache> SharedSamples() {
    static const auto samples = std::make_shared<platform::SampleCache>();
    return samples;
}

platform::SceneObject* FindPath(platform::Engine& e, std::string_view path) {
    for (platform::SceneObject* o : e.AllObjects()) {
        if (o->path() == path) {
            return o;
        }
    }
    return nullptr;
}

platform::SceneObject& ObjectAt(platform::Engine& e, std::string_view path) {
    if (platform::SceneObject* o = FindPath(e, path)) {
        return *o;
    }
    // Records the failure with the path, then throws, because a reference cannot stand for a
    // missing object.
    ADD_FAILURE() << "no object " << path;
    throw std::runtime_error("no object " + std::string(path));
}

bool TestWorld::On(std::string_view path) const {
    return Obj(path).activeSelf();
}

bool RunUntil(platform::Engine& e, float seconds, const std::function<bool()>& done, float dt) {
    for (int i = 0; i < static_cast<int>(seconds / dt); ++i) {
        if (done()) {
            return true;
        }
        e.RunFrame(dt);
    }
    // Checks once more after the last frame: 1 second at 0.25 runs at most four frames but tests
    // the condition five times.
    return done();
}

TempDir::TempDir() {
    static std::atomic<int> counter{0};
    std::random_device rd;
    // Process id, counter and random part keep folders of parallel runs apart.
    path_ = std::filesystem::temp_directory_path() /
            ("unhooked-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" +
             std::to_string(rd() % 100000));
    std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
    // The error code keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

} // namespace testing_support
