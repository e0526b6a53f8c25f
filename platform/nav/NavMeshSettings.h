#pragma once
// The scene's navigation settings: one object of a scene carries this
// component, and the scene's navigation mesh is built for the agent size it
// gives. A scene without one uses the defaults of NavBuildSettings.

#include "platform/nav/NavMeshBuilder.h"
#include "platform/reflect/Reflect.h"
#include "platform/scene/Component.h"
#include "platform/scene/Layers.h"

namespace platform {

class NavMeshSettings : public Component {
public:
    float agentRadius = NavBuildSettings{}.agentRadius;     ///< world units
    float agentHeight = NavBuildSettings{}.agentHeight;     ///< world units
    float agentMaxClimb = NavBuildSettings{}.agentMaxClimb; ///< world units
    float agentMaxSlope = NavBuildSettings{}.agentMaxSlope; ///< degrees
    float cellSize = NavBuildSettings{}.cellSize;           ///< world units
    float cellHeight = NavBuildSettings{}.cellHeight;       ///< world units
    float tileSize = NavBuildSettings{}.tileSize;           ///< world units
    /// Layers whose static colliders are walked on and around.
    LayerMask walkableLayers = LayerMask::All();

    NavBuildSettings settings() const {
        return {agentRadius, agentHeight, agentMaxClimb, agentMaxSlope, cellSize, cellHeight, tileSize};
    }

    static void Reflect(TypeBuilder<NavMeshSettings>& t);
};

} // namespace platform
