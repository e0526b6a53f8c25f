/*
 * Registers the carried-item counters with the platform under the names of their members and holds
 * no logic, so nothing here limits their values: code that writes a counter has to keep it in its
 * range itself.
 */
#include "interaction/Inventory.h"

namespace game {

void Inventory::Reflect(platform::TypeBuilder<Inventory>& t) {
    t.Field("DeadBody", &Inventory::DeadBody)
        .Field("Sack", &Inventory::Sack)
        .Field("HangadBody", &Inventory::HangadBody)
        .Field("Spoon", &Inventory::Spoon)
        .Field("WoodFile", &Inventory::WoodFile)
        .Field("Dirt", &Inventory::Dirt)
        .Field("Screwdriver", &Inventory::Screwdriver)
        .Field("Bolt", &Inventory::Bolt)
        .Field("DropedBolt", &Inventory::DropedBolt)
        .Field("Shovel", &Inventory::Shovel)
        .Field("Key", &Inventory::Key)
        .Field("Key1", &Inventory::Key1)
        .Field("PickAxe", &Inventory::PickAxe);
}

UNHOOKED_REGISTER(Inventory);

} // namespace game
