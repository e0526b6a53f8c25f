// unhooked-render-tour: the renderer's benchmark and the rooms' screenshots.
//
// Loads a scene in a real window (no vsync), lets it run on the fixed frame
// time, and flies the view along a fixed route through the prison's rooms:
// every frame is the whole game frame (the engine's frame, collecting and
// drawing the scene, presenting, GL finished) with the view put at the
// route's pose. Each frame's time goes to --frame-times; at each stop of the
// route a PNG can be written (--shots DIR). --clear-only runs the same
// window and frame count but only clears and presents: the floor the
// renderer is measured against.
//
// Each line of --frame-times is the frame's real time and the processor time
// the whole process spent on it (milliseconds): llvmpipe shades on threads of
// ours, so on a machine shared with other work the processor time is what the
// frame cost, and the real time is what the machine had to spare.

#include "app/AppOptions.h"
#include "app/Runners.h"

#include "platform/graphics/Screen.h"
#include "platform/render/PngWriter.h"
#include "platform/render/Renderer.h"
#include "platform/render/SceneView.h"
#include "platform/scene/ContentLibrary.h"
#include "platform/scene/Engine.h"
#include "platform/window/Window.h"

#include <glm/gtc/quaternion.hpp>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

// One stop of the route: where the eye is and where it looks (world units,
// degrees of yaw about y from +z toward +x, degrees of pitch downward).
struct Stop {
    std::string name;
    platform::Vec3 eye{0.0f};
    float yaw = 0.0f;
    float pitch = 0.0f;
    /// A scene object looked at from `distance` instead of a pose (--look-at).
    std::string target;
    float distance = 0.6f;
};

// Through the level of GameScene: the cell and its bed, the store, the hall
// (with the enemy on its round), the exit corridor, back into the hall, and
// the enemy.
const std::vector<Stop> kRoute = {
    {"cell", {-5.6f, 1.6f, -3.4f}, 50.0f, 8.0f},
    {"cell-bed", {-4.6f, 1.6f, -1.2f}, -135.0f, 28.0f},
    {"store", {0.2f, 1.6f, -3.4f}, 60.0f, 8.0f},
    {"hall", {-5.5f, 1.6f, 3.0f}, 45.0f, 5.0f},
    {"hall-east", {5.5f, 1.6f, 3.5f}, -30.0f, 5.0f},
    {"exit", {-0.5f, 1.6f, 12.6f}, 0.0f, 5.0f},
    {"hall-back", {0.0f, 1.6f, 11.0f}, 180.0f, 8.0f},
    // Face to face with the enemy wherever his round has taken him.
    {"enemy", {0.0f, 0.0f, 0.0f}, 0.0f, 0.0f},
};

// The enemy's stop: 2 units in front of him, eyes a little above his, looking at his face.
void FaceTheEnemy(platform::Engine& engine, platform::Vec3& eye, platform::Quat& look) {
    platform::SceneObject* enemy = engine.FindWithTag("Enemy");
    if (!enemy) {
        return;
    }
    platform::Vec3 at = enemy->transform().position() + platform::Vec3(0.0f, 1.45f, 0.0f);
    platform::Vec3 forward = enemy->transform().forward();
    eye = at + platform::Vec3(forward.x, 0.0f, forward.z) * 2.0f + platform::Vec3(0.0f, 0.15f, 0.0f);
    look = platform::LookRotation(at - eye);
}

// The frames at the start of the tour that the per-leg figures leave out
// (shaders compiled, caches filled), as many as scripts/measure-frame-time.sh drops.
constexpr long kWarmUpFrames = 60;

// The figures of one leg of the route.
struct Leg {
    std::vector<double> real;
    double cpu = 0.0;
    double meshes = 0.0;
    double shadowFaces = 0.0;
    double stillFaces = 0.0;

    void Add(double realMs, double cpuMs, const platform::Renderer& renderer) {
        real.push_back(realMs);
        cpu += cpuMs;
        meshes += renderer.lastDrawCount();
        shadowFaces += renderer.lastShadowRedraws();
        stillFaces += renderer.lastShadowStillRedraws();
    }
    void Print(const char* name) {
        if (real.empty()) {
            return;
        }
        std::sort(real.begin(), real.end());
        auto n = static_cast<double>(real.size());
        auto at = [&](double q) {
            return real[std::min(real.size() - 1, static_cast<std::size_t>(q * (n - 1.0)))];
        };
        std::fprintf(
            stderr,
            "render tour leg %-10s median %6.2f ms, 95th percentile %6.2f ms, processor %6.1f ms a frame, "
            "%3.0f meshes, %5.2f shadow faces drawn again (%5.2f with their still casters)\n",
            name, at(0.5), at(0.95), cpu / n, meshes / n, shadowFaces / n, stillFaces / n);
    }
};

// A --look-at stop: from in front of the object (along -z) and above it, at 40 degrees down.
void LookAt(platform::Engine& engine, const Stop& stop, platform::Vec3& eye, platform::Quat& look) {
    platform::SceneObject* target = engine.Find(stop.target);
    if (!target) {
        return;
    }
    platform::Vec3 at = target->transform().position();
    eye = at + platform::Vec3(0.0f, 0.64f, -0.77f) * stop.distance;
    look = platform::LookRotation(at - eye);
}

// Processor time of the whole process so far, every thread, user and system (ms).
double ProcessCpuMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto ms = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_usec) / 1000.0;
    };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

platform::Quat Look(float yaw, float pitch) {
    using platform::kDegToRad;
    return glm::angleAxis(yaw * kDegToRad, platform::Vec3(0, 1, 0)) *
           glm::angleAxis(pitch * kDegToRad, platform::Vec3(1, 0, 0));
}

int Usage() {
    std::fputs(
        "usage: unhooked-render-tour [--scene NAME] [--size WxH] [--frames-per-leg N]\n"
        "                            [--frame-times FILE] [--shots DIR] [--clear-only]\n"
        "                            [--no-depth-prepass] [--no-shadows] [--render-scale S]\n"
        "                            [--data-dir DIR] [--content DIR]\n"
        "                            [--view NAME:X,Y,Z,YAW,PITCH ...] [--look-at PATH[:DISTANCE] ...]\n"
        "                            [--hold PATH]\n",
        stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    app::AppOptions options;
    options.scene = "GameScene";
    std::string frameTimes;
    std::string shots;
    bool clearOnly = false;
    bool prepass = true;
    bool shadows = true;
    float renderScale = 0.0f; // 0: the renderer's own for this GPU
    int perLeg = 90;
    std::vector<Stop> views;
    // A tool shown as if in the hand, for its picture: in front of the view,
    // a little right and down and turned in, without the shine that marks a
    // tool lying about, every frame (--hold PATH).
    std::string held;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--scene") {
            options.scene = next();
        } else if (a == "--size") {
            if (std::sscanf(next().c_str(), "%dx%d", &options.width, &options.height) != 2) {
                return Usage();
            }
        } else if (a == "--frames-per-leg") {
            perLeg = std::max(1, std::atoi(next().c_str()));
        } else if (a == "--frame-times") {
            frameTimes = next();
        } else if (a == "--shots") {
            shots = next();
        } else if (a == "--clear-only") {
            clearOnly = true;
        } else if (a == "--no-depth-prepass") {
            prepass = false;
        } else if (a == "--no-shadows") {
            shadows = false;
        } else if (a == "--render-scale") {
            renderScale = static_cast<float>(std::atof(next().c_str()));
            if (renderScale <= 0.0f || renderScale > 1.0f) {
                return Usage();
            }
        } else if (a == "--data-dir") {
            options.dataDir = next();
        } else if (a == "--content") {
            options.contentDir = next();
        } else if (a == "--look-at") {
            // PATH[:DISTANCE]: a stop that looks down at a scene object from
            // DISTANCE (default 0.6) in front of and above it, its picture
            // named after the object.
            std::string v = next();
            Stop stop;
            std::size_t colon = v.find(':');
            stop.target = v.substr(0, colon);
            stop.distance =
                colon == std::string::npos ? 0.6f : static_cast<float>(std::atof(v.c_str() + colon + 1));
            stop.name = stop.target.substr(stop.target.rfind('/') + 1);
            views.push_back(stop);
        } else if (a == "--hold") {
            held = next();
        } else if (a == "--view") {
            // NAME:X,Y,Z,YAW,PITCH, a stop of one's own instead of the route
            // (each --view adds one): a close look at a thing for its picture.
            std::string v = next();
            Stop stop;
            char name[64] = {};
            if (std::sscanf(v.c_str(), "%63[^:]:%f,%f,%f,%f,%f", name, &stop.eye.x, &stop.eye.y, &stop.eye.z,
                            &stop.yaw, &stop.pitch) != 6) {
                return Usage();
            }
            stop.name = name;
            views.push_back(stop);
        } else {
            return Usage();
        }
    }

    const std::vector<Stop>& route = views.empty() ? kRoute : views;
    std::unique_ptr<platform::Engine> engine;
    try {
        engine = app::MakeEngine(options);
    } catch (const platform::ContentError& e) {
        std::fprintf(stderr, "unhooked-render-tour: %s\n", e.what());
        return 2;
    }
    platform::WindowOptions wo;
    wo.width = options.width;
    wo.height = options.height;
    wo.vsync = false;
    wo.title = "Unhooked render tour";
    platform::Window window(wo);
    platform::Renderer renderer;
    renderer.SetDepthPrepass(prepass);
    if (renderScale > 0.0f) {
        renderer.SetRenderScale(renderScale);
    }
    engine->Require<platform::Screen>().SetSize(window.width(), window.height());
    try {
        engine->LoadSceneNow(options.scene);
    } catch (const platform::ContentError& e) {
        std::fprintf(stderr, "unhooked-render-tour: %s\n", e.what());
        return 2;
    }
    if (!shots.empty()) {
        std::filesystem::create_directories(shots);
    }
    std::ofstream times;
    if (!frameTimes.empty()) {
        times.open(frameTimes);
    }

    const float dt = 1.0f / 60.0f;
    using Clock = std::chrono::steady_clock;
    Clock::time_point last = Clock::now();
    double lastCpu = ProcessCpuMs();
    double engineMs = 0.0;
    double drawnMeshes = 0.0;
    double shadowRedraws = 0.0;
    double stillRedraws = 0.0;
    long frames = 0;
    // Each stop's frames (the leg that starts at it): real and processor
    // times, meshes drawn and shadow faces drawn again, so that the worst
    // frames of the route can be traced to the views that make them.
    std::vector<Leg> legs(route.size());
    const int w = window.width();
    const int h = window.height();
    for (std::size_t leg = 0; leg < route.size(); ++leg) {
        const Stop& from = route[leg];
        const Stop& to = route[(leg + 1) % route.size()];
        for (int f = 0; f < perLeg; ++f) {
            // The first third of a leg holds the stop's view, the rest walks on.
            float t = std::clamp((static_cast<float>(f) / static_cast<float>(perLeg) - 0.33f) / 0.67f, 0.0f, 1.0f);
            window.PumpEvents(engine->input(), dt);
            if (window.closeRequested()) {
                return 1;
            }
            if (clearOnly) {
                glViewport(0, 0, w, h);
                glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
                glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            } else {
                Clock::time_point engineStart = Clock::now();
                engine->RunFrame(dt);
                engineMs += std::chrono::duration<double, std::milli>(Clock::now() - engineStart).count();
                platform::FrameView frame = platform::CollectFrame(*engine);
                frame.hasCamera = true;
                frame.camera.position = glm::mix(from.eye, to.eye, t);
                frame.camera.rotation = glm::slerp(Look(from.yaw, from.pitch), Look(to.yaw, to.pitch), t);
                if (!from.target.empty()) {
                    LookAt(*engine, from, frame.camera.position, frame.camera.rotation);
                } else if (from.name == "enemy") {
                    // Held in front of him for the whole leg.
                    FaceTheEnemy(*engine, frame.camera.position, frame.camera.rotation);
                }
                if (platform::SceneObject* tool = held.empty() ? nullptr : engine->Find(held)) {
                    if (platform::Transform* shine = tool->transform().Find("ShineEffect")) {
                        shine->object().SetActive(false);
                    }
                    tool->transform().SetPositionAndRotation(
                        frame.camera.position + frame.camera.rotation * platform::Vec3(0.16f, -0.16f, 0.5f),
                        frame.camera.rotation * Look(-25.0f, -15.0f));
                    platform::FrameView again = platform::CollectFrame(*engine);
                    frame.meshes = std::move(again.meshes);
                }
                frame.ui.clear();
                frame.look.shadows = frame.look.shadows && shadows;
                renderer.Render(frame, w, h);
                drawnMeshes += renderer.lastDrawCount();
                shadowRedraws += renderer.lastShadowRedraws();
                stillRedraws += renderer.lastShadowStillRedraws();
                if (!shots.empty() && f == perLeg / 4) {
                    std::vector<std::uint8_t> pixels = platform::Renderer::ReadPixels(w, h);
                    std::string file = shots + "/" + from.name + ".png";
                    if (!platform::WritePng(file, w, h, pixels, true)) {
                        std::fprintf(stderr, "unhooked-render-tour: cannot write %s\n", file.c_str());
                        return 1;
                    }
                }
            }
            window.Present();
            glFinish();
            Clock::time_point now = Clock::now();
            double cpu = ProcessCpuMs();
            double real = std::chrono::duration<double, std::milli>(now - last).count();
            if (times) {
                times << real << ' ' << cpu - lastCpu << '\n';
            }
            if (frames >= kWarmUpFrames) {
                legs[leg].Add(real, cpu - lastCpu, renderer);
            }
            last = now;
            lastCpu = cpu;
            ++frames;
        }
    }
    if (!clearOnly && frames > 0) {
        std::fprintf(
            stderr,
            "render tour: %ld frames, the engine's frame %.2f ms on average, %.0f meshes drawn a frame, "
            "%.2f shadow cube faces drawn again a frame (%.2f with their still casters), render scale %.2f\n",
            frames, engineMs / static_cast<double>(frames), drawnMeshes / static_cast<double>(frames),
            shadowRedraws / static_cast<double>(frames), stillRedraws / static_cast<double>(frames),
            static_cast<double>(renderer.renderScale()));
        for (std::size_t leg = 0; leg < route.size(); ++leg) {
            legs[leg].Print(route[leg].name.c_str());
        }
    }
    return 0;
}
