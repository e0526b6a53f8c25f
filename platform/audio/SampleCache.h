#pragma once
// Synthesised sound samples, built once and shared. A sound library reads
// through its engine's cache, so a restart builds no sound twice; engines
// given one cache (the tests make hundreds of engines) share their sounds.
// Safe to use from several threads.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

class SampleCache {
public:
    using Samples = std::shared_ptr<const std::vector<float>>;

    /// The samples under `key`, made by `build` the first time they are asked for.
    Samples Get(const std::string& key, const std::function<std::vector<float>()>& build) {
        {
            std::lock_guard lock(mutex_);
            if (auto it = built_.find(key); it != built_.end()) {
                return it->second;
            }
        }
        // Built outside the lock: a long sound does not hold up the others.
        auto samples = std::make_shared<const std::vector<float>>(build());
        std::lock_guard lock(mutex_);
        return built_.emplace(key, std::move(samples)).first->second;
    }
    /// How many sounds it holds.
    std::size_t size() const {
        std::lock_guard lock(mutex_);
        return built_.size();
    }

private:
    mutable std::mutex mutex_;
    std::map<std::string, Samples> built_;
};

} // namespace platform
