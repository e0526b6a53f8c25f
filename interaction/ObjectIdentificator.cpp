/*
 * Registers the marker type with the platform; its flags are plain data.
 */
#include "interaction/ObjectIdentificator.h"

namespace game {

UNHOOKED_REGISTER(ObjectIdentificator);

} // namespace game
