#pragma once
// Inert marker that the scene may place on dug pieces.

#include "platform/reflect/Reflect.h"
#include "platform/scene/Component.h"

namespace game {

class DigObject : public platform::Behaviour {
public:
    static void Reflect(platform::TypeBuilder<DigObject>&) {}
};

} // namespace game
