#pragma once
// The video-ad service as the game sees it: initialised with a game
// identifier and a listener that hears every callback; placements are
// loaded and shown by name. The game ships with a local stand-in
// (SimulatedVideoAdSdk); a real service would implement this interface and
// be added to the engine as the VideoAdSdk service.

#include "platform/scene/Engine.h"

#include <string>

namespace platform {

/// How a shown ad ended.
enum class ShowCompletion { Skipped, Completed, Unknown /* did not finish because of an error */ };

/// Receives the service's callbacks, on the game's thread, during the
/// interface step of a frame.
class VideoAdListener {
public:
    virtual ~VideoAdListener() = default;
    virtual void onInitializationComplete() {}
    virtual void onInitializationFailed(const std::string& /*error*/, const std::string& /*message*/) {}
    virtual void onAdLoaded(const std::string& /*placement*/) {}
    virtual void onFailedToLoad(const std::string& /*placement*/, const std::string& /*error*/,
                                const std::string& /*message*/) {}
    virtual void onShowFailure(const std::string& /*placement*/, const std::string& /*error*/,
                               const std::string& /*message*/) {}
    virtual void onShowStart(const std::string& /*placement*/) {}
    virtual void onShowClick(const std::string& /*placement*/) {}
    virtual void onShowComplete(const std::string& /*placement*/, ShowCompletion /*state*/) {}
};

class VideoAdSdk : public EngineSystem {
public:
    /// Starts the initialisation; `listener` hears every later callback.
    virtual void Initialize(const std::string& gameId, bool testMode, VideoAdListener& listener) = 0;
    virtual void Load(const std::string& placement) = 0;
    virtual void Show(const std::string& placement) = 0;
    /// Forgets `listener` (before it goes away).
    virtual void RemoveListener(VideoAdListener& listener) = 0;
};

/// The engine's video-ad service; adds the local stand-in on first use.
VideoAdSdk& VideoAdSdkOf(Engine& engine);

} // namespace platform
