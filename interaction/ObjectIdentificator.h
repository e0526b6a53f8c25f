#pragma once
// A marker on an action object: its flags name the checkpoint that finishing
// the object records in the progress store. No logic of its own.

#include "platform/reflect/Reflect.h"
#include "platform/scene/Component.h"

namespace game {

class ObjectIdentificator : public platform::Behaviour {
public:
    bool WallHoleBtwRooms = false; ///< dig or saw ends: DiggedWall
    bool CageDoorBtwRooms = false; ///< dig or saw ends: SawedDoor
    bool ScrewedCage = false;      ///< the screwed object opens: ScrewCage
    bool digFloor = false;         ///< dig or saw ends: DigedFloor
    bool DigSafe = false;          ///< last stage of the hole reached: DigedSafe

    static void Reflect(platform::TypeBuilder<ObjectIdentificator>& t) {
        t.Field("WallHoleBtwRooms", &ObjectIdentificator::WallHoleBtwRooms)
            .Field("CageDoorBtwRooms", &ObjectIdentificator::CageDoorBtwRooms)
            .Field("ScrewedCage", &ObjectIdentificator::ScrewedCage)
            .Field("digFloor", &ObjectIdentificator::digFloor)
            .Field("DigSafe", &ObjectIdentificator::DigSafe);
    }
};

} // namespace game
