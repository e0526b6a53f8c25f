/*
 * Binds each field of the scene's navigation component to a text name through the reflection
 * builder.
 */
#include "platform/nav/NavMeshSettings.h"

namespace platform {

void NavMeshSettings::Reflect(TypeBuilder<NavMeshSettings>& t) {
    t.Field("agentRadius", &NavMeshSettings::agentRadius);
    t.Field("agentHeight", &NavMeshSettings::agentHeight);
    t.Field("agentMaxClimb", &NavMeshSettings::agentMaxClimb);
    t.Field("agentMaxSlope", &NavMeshSettings::agentMaxSlope);
    t.Field("cellSize", &NavMeshSettings::cellSize);
    t.Field("cellHeight", &NavMeshSettings::cellHeight);
    t.Field("tileSize", &NavMeshSettings::tileSize);
    // Not passed on by settings(): GatherStaticColliders filters objects by it, so it changes the
    // mesh key only through the triangles gathered.
    t.Field("walkableLayers", &NavMeshSettings::walkableLayers);
}

UNHOOKED_REGISTER(NavMeshSettings);

} // namespace platform
