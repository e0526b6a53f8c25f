#pragma once
// What the player carries: the tool in hand (one of seven counters is 1),
// the dead body, the sack, a dirt piece and the bolts. Plain counters on the
// player object; the look ray, the action objects, the hide areas, the
// cutscene and the checkpoint restore read and write them directly.
// Flags and tool counters count as set only when they equal 1.

#include "platform/reflect/Reflect.h"
#include "platform/scene/Engine.h"

#include <cstdint>

namespace game {

class Inventory : public platform::Behaviour {
public:
    std::int32_t DeadBody = 0;    ///< 1 while the dead body is carried
    std::int32_t Sack = 0;        ///< 1 once the sack has been picked up
    std::int32_t HangadBody = 0;  ///< 1 once the body hangs on the hook
    std::int32_t Spoon = 0;       ///< spoon in hand
    std::int32_t WoodFile = 0;    ///< wood file in hand
    std::int32_t Dirt = 0;        ///< 1 while a dirt piece is carried
    std::int32_t Screwdriver = 0; ///< screwdriver in hand
    std::int32_t Bolt = 0;        ///< bolts carried
    std::int32_t DropedBolt = 0;  ///< bolts hidden so far
    std::int32_t Shovel = 0;      ///< shovel in hand
    std::int32_t Key = 0;         ///< first key (the metal door's) in hand
    std::int32_t Key1 = 0;        ///< second key (from the safe) in hand
    std::int32_t PickAxe = 0;     ///< pickaxe in hand

    static void Reflect(platform::TypeBuilder<Inventory>& t);
};

} // namespace game
