#pragma once
// Runs of the escape bot (unhooked --autoplay) for the tests: one process a
// run, its report read back, data folders holding stored checkpoints.

#include "tests/support/GameProcess.h"

#include <nlohmann/json.hpp>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace testing_support {

using nlohmann::json;

inline constexpr std::array<const char*, 15> kCheckpoints = {
    "hookFree", "coverBody", "diggedWall", "getWoodFile", "screwDriver", "sawedDoor", "getShovel", "screwCage",
    "digedFloor", "getKey1", "doorOpened", "pickAxe", "digedSafe", "getKey2", "boltDroped"};

struct GameRun {
    int code = -1;
    std::string out;
    json report;
};

// A run of the game with its report read back.
inline GameRun RunReport(const std::string& args) {
    GameResult g = testing_support::RunGame(args);
    GameRun r;
    r.code = g.code;
    r.out = g.out;
    std::size_t brace = r.out.starts_with("{") ? 0 : r.out.find("\n{");
    if (brace != std::string::npos) {
        r.report = json::parse(r.out.substr(brace), nullptr, false);
    }
    return r;
}

// A data folder holding the given checkpoints (and the intro seen), as the
// game stores them.
inline void WriteProgress(const std::filesystem::path& dir, const std::vector<std::string>& keys) {
    json values = {{"Intro", {{"int", 1}}}};
    for (const std::string& k : keys) {
        values[k] = {{"int", 1}};
    }
    std::ofstream(dir / "prefs.json") << json{{"version", 1}, {"values", values}}.dump();
}

inline json ReadJson(const std::filesystem::path& file) {
    std::ifstream in(file);
    return json::parse(in);
}

// The checkpoints in the order the route records them.
inline std::vector<std::string> RouteOrder() {
    json route = ReadJson(std::filesystem::path(UNHOOKED_CONTENT_DIR) / "routes" / "escape.json");
    std::vector<std::string> order;
    for (const json& step : route["steps"]) {
        if (step.contains("checkpoint")) {
            order.push_back(step["checkpoint"]);
        }
    }
    return order;
}

inline GameRun Autoplay(const std::filesystem::path& data, const std::string& mode = "", int seed = 7) {
    return RunReport("--headless --autoplay " + mode + " --seed " + std::to_string(seed) + " --report --data-dir " +
                   data.string());
}

// What a run recorded itself (checkpoints stored before it have time 0).
inline std::vector<std::string> Recorded(const json& bot) {
    std::vector<std::string> out;
    for (const json& c : bot["checkpoints"]) {
        if (c["gameTime"].get<double>() > 0.0) {
            out.push_back(c["key"]);
        }
    }
    return out;
}

} // namespace testing_support
