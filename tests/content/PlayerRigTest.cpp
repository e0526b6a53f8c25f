// The player's rig is one template, used by every scene that has a player:
// a scene that copied it instead would drift from the others unseen.

#include "tests/support/EngineFixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

namespace {

TEST(PlayerRig, EveryScenesPlayerIsThePlayerRigTemplate) {
    const std::filesystem::path scenes = std::filesystem::path(UNHOOKED_CONTENT_DIR) / "scenes";
    int players = 0;
    for (const auto& file : std::filesystem::directory_iterator(scenes)) {
        SCOPED_TRACE(file.path().filename().string());
        std::ifstream in(file.path());
        nlohmann::json scene = nlohmann::json::parse(in);
        for (const nlohmann::json& o : scene["objects"]) {
            if (o.value("name", "") == "PlayerRoot" || o.value("tag", "") == "PlayerRoot") {
                ++players;
                EXPECT_EQ(o.value("template", ""), "PlayerRig");
            }
        }
    }
    EXPECT_GE(players, 2) << "GameScene and the Sandbox have a player";
}

} // namespace
