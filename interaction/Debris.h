#pragma once
// A loose piece that jumps off in a random direction when it appears.

#include "platform/reflect/Reflect.h"
#include "platform/scene/Component.h"

namespace game {

class Debris : public platform::Behaviour {
public:
    void onFirstFrame() override;

    static void Reflect(platform::TypeBuilder<Debris>&) {}
};

} // namespace game
