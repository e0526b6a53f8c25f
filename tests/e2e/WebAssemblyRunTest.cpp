// The game built for the browser plays as the desktop's: the headless game
// compiled to WebAssembly, run with node, gives the same report as the
// desktop's executable for the same seconds of the escape bot from a fresh
// data folder. Skipped where the browser build or node is missing.

#include "tests/support/EngineFixture.h"
#include "tests/support/GameProcess.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>

namespace {

using testing_support::GameResult;

nlohmann::json ReportOf(const GameResult& r) {
    std::size_t brace = r.out.find("\n{");
    return nlohmann::json::parse(brace == std::string::npos ? r.out : r.out.substr(brace + 1));
}

// WebAssembly's float maths is IEEE's, as the desktop's; only the maths
// library's sines and roots round their last bits differently, which in 20 s
// of play moves a body by micrometres.
constexpr double kNear = 1e-3;

void ExpectSameReport(const nlohmann::json& web, const nlohmann::json& desktop, const std::string& at) {
    if (desktop.is_number_float() || web.is_number_float()) {
        ASSERT_TRUE(web.is_number()) << at << ": " << web;
        EXPECT_NEAR(web.get<double>(), desktop.get<double>(), kNear) << at;
        return;
    }
    ASSERT_EQ(web.type(), desktop.type()) << at << ": " << web << " against " << desktop;
    if (desktop.is_object()) {
        ASSERT_EQ(web.size(), desktop.size()) << at << ": " << web << " against " << desktop;
        for (const auto& [key, value] : desktop.items()) {
            ASSERT_TRUE(web.contains(key)) << at << "." << key;
            ExpectSameReport(web[key], value, at + "." + key);
        }
    } else if (desktop.is_array()) {
        ASSERT_EQ(web.size(), desktop.size()) << at;
        for (std::size_t i = 0; i < desktop.size(); ++i) {
            ExpectSameReport(web[i], desktop[i], at + "[" + std::to_string(i) + "]");
        }
    } else {
        EXPECT_EQ(web, desktop) << at;
    }
}

// A source or content file changed since the browser build was made, or "".
std::string NewerSource(std::filesystem::file_time_type built) {
    const std::filesystem::path root =
        std::filesystem::path(UNHOOKED_WEB_NODE_BUILD).parent_path().parent_path().parent_path();
    for (const char* folder :
         {"platform", "flow", "player", "interaction", "enemy", "ambience", "ads", "app", "content"}) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root / folder)) {
            if (entry.is_regular_file() && entry.last_write_time() > built) {
                return entry.path().string();
            }
        }
    }
    return {};
}

TEST(WebAssemblyRun, EscapeBotsFirstSecondsReportAsOnTheDesktop) {
    const std::filesystem::path build = UNHOOKED_WEB_NODE_BUILD;
    if (!std::filesystem::exists(build)) {
        GTEST_SKIP() << "no browser build at " << build << " (scripts/web.sh builds it)";
    }
    if (std::string newer = NewerSource(std::filesystem::last_write_time(build)); !newer.empty()) {
        GTEST_SKIP() << "the browser build is older than " << newer
                     << ": it would play another game (cmake --build --preset web)";
    }
    if (testing_support::RunCommand("node --version").code != 0) {
        GTEST_SKIP() << "node is not installed";
    }
    testing_support::TempDir webData;
    testing_support::TempDir desktopData;
    const std::string args =
        "--headless --scene GameScene --autoplay --seconds 20 --seed 7 --report --data-dir ";
    GameResult web =
        testing_support::RunCommand("node " + build.string() + " " + args + webData.path().string());
    GameResult desktop = testing_support::RunGame(args + desktopData.path().string());
    // The bot does not get far in 20 s, so both end with its "stuck" code.
    ASSERT_EQ(web.code, desktop.code) << web.out;
    nlohmann::json w = ReportOf(web);
    nlohmann::json d = ReportOf(desktop);
    EXPECT_EQ(d["frames"], 1200);
    EXPECT_TRUE(d["enemy"]["active"].get<bool>());
    ExpectSameReport(w, d, "report");
}

} // namespace
