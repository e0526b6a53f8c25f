#include "interaction/DigObject.h"

namespace game {

UNHOOKED_REGISTER(DigObject);

} // namespace game
