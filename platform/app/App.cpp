#include "platform/app/App.h"

#include "platform/app/Signals.h"
#include "platform/device/AdNetwork.h"
#include "platform/device/AnalyticsLog.h"
#include "platform/device/NativeUI.h"
#include "platform/device/SocialGraph.h"
#include "platform/device/TagManagerNative.h"
#include "platform/display/Renderer.h"
#include "platform/input/Input.h"
#include "platform/input/InputScript.h"
#include "platform/io/Files.h"
#include "platform/io/FolderLock.h"
#include "platform/time/Clock.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace platform {

namespace {

// The file in the documents folder whose lock keeps a second program out of it.
constexpr std::string_view kLockFileName = "zavru.lock";

// Runs frames until the command line's limit, the end of the script, a stop signal, `done` or the end
// of the program, and writes the last frame when asked.
void runUntilDone(Engine& engine, const CommandLine& cl, const StopSignals& signals, bool& failed,
                  const std::function<bool()>& done = {}) {
    const bool scriptEnds = cl.headless && !cl.frames && !cl.seconds && !cl.input.empty();
    bool shot = false;
    auto takeShot = [&] {
        if (cl.screenshot.empty() || shot) return;
        shot = true;
        failed |= !engine.screenshot(cl.screenshot);
    };
    engine.run([&] {
        const bool stop = (cl.frames && engine.frameCount() >= *cl.frames) ||
                          (cl.seconds && engine.clock().nowMs() >= *cl.seconds * 1000 - 1e-6) ||
                          (scriptEnds && engine.input().scriptDone()) || signals.requested() ||
                          (done && done());
        if (stop) takeShot();  // the frame just drawn, before the exit event changes anything
        return stop;
    });
    takeShot();
}

// Windowed, the player sees why nothing happens (a second copy, saves that cannot be kept): the
// message in an alert, until it is answered or the window closed.
void showUntilAnswered(Engine& engine, const CommandLine& cl, const StopSignals& signals, bool& failed,
                       const std::string& title, const std::string& message) {
    bool answered = false;
    std::string text = message;
    text.front() = static_cast<char>(std::toupper(static_cast<unsigned char>(text.front())));
    engine.nativeUI().showAlert(title, text + ".", {"OK"},
                                [&answered](const mv::TablePtr&) { answered = true; });
    runUntilDone(engine, cl, signals, failed, [&answered] { return answered; });
}

}  // namespace

int runProgram(const CommandLine& cl, const std::string& resourceDir,
               const std::function<void(Engine&)>& start) {
    EngineOptions o;
    o.headless = cl.headless;
    o.pixelWidth = cl.width;
    o.pixelHeight = cl.height;
    o.fullscreen = cl.fullscreen;
    o.documentsDir = cl.documents;
    o.device = *DeviceProfile::named(cl.device);
    o.resourceDir = resourceDir;
    o.serviceUrl = cl.serviceUrl;
    if (o.serviceUrl.empty()) {
        if (const char* env = std::getenv("ZAVRU_SERVICE_URL")) o.serviceUrl = env;
    }
    if (cl.seed) {
        o.seed = *cl.seed;
        o.seedChosen = true;
    }

    std::vector<ScriptedEvent> script;
    if (!cl.input.empty()) {
        std::string error;
        auto loaded = loadInputScript(cl.input, error);
        if (!loaded) {
            std::fprintf(stderr, "zavru: --input %s: %s\n%s\n", cl.input.c_str(), error.c_str(),
                         kHelpHint.data());
            return kBadValueExit;
        }
        script = std::move(*loaded);
    }

    // One program per documents folder, decided before anything is written: a second start leaves the
    // folder exactly as the first one has it. The lock is held until this function returns, after the
    // engine and everything that could save are gone.
    const std::string documents =
        Folders(FolderOptions{.resourceDir = resourceDir, .documentsDir = cl.documents})
            .location(Folder::Documents);
    const FolderLock lock = FolderLock::take(documents, kLockFileName);
    // Saves go only where they can be kept: a folder that cannot be written would lose everything
    // played, one that can but cannot be locked would be shared blindly. Either way the program stops
    // before any screen.
    std::string refusal;
    const char* refusalTitle = "Saves cannot be kept";
    if (lock.state() == FolderLock::State::Busy) {
        refusal = "another copy of zavru is already running with the saves in " + documents;
        refusalTitle = "Already running";
    } else if (const IoStatus writable = files::writableFolder(documents); !writable.ok()) {
        refusal = "the saves cannot be kept in " + documents + ": " + writable.reason;
    } else if (lock.state() == FolderLock::State::Failed) {
        refusal = "cannot lock the saves in " + documents + ": " + lock.failure().reason;
    }
    const bool refused = !refusal.empty();
    if (refused && cl.headless) {
        std::fprintf(stderr, "zavru: %s\n", refusal.c_str());
        return 1;
    }

    if (cl.screenshotEvery > 0) {
        std::error_code ec;
        std::filesystem::create_directories(cl.screenshotDir, ec);
        if (ec) {
            std::fprintf(stderr, "zavru: cannot make %s: %s\n", cl.screenshotDir.c_str(),
                         ec.message().c_str());
            return 1;
        }
    }

    // Before the engine, so that SDL, finding the signals taken, leaves them to us.
    const StopSignals signals;
    Engine engine(o);
    try {
        engine.renderer();
    } catch (const mv::Error& e) {
        std::fprintf(stderr, "zavru: %s\n", e.what());
        if (refused) std::fprintf(stderr, "zavru: %s\n", refusal.c_str());
        return 1;
    }
    engine.input().play(std::move(script));
    {
        // Headless, the wall clock moves with the virtual clock, so wall-clock rules run as they would
        // in real time; windowed, a chosen start only shifts real time.
        const double realNow = engine.wallClock().now();
        const double start = cl.clock ? WallClock::fromLocal(*cl.clock) : realNow;
        if (cl.headless)
            engine.wallClock().follow(engine.clock(), start);
        else
            engine.wallClock().shift(start - realNow);
    }
    bool failed = false;
    if (cl.screenshotEvery > 0) {
        engine.addFrameStep(FramePhase::Render, [&](double) {
            if (engine.frameCount() % cl.screenshotEvery != 0) return;
            char name[32];
            std::snprintf(name, sizeof name, "frame-%06llu.png",
                          static_cast<unsigned long long>(engine.frameCount()));
            failed |= !engine.renderer().savePng((std::filesystem::path(cl.screenshotDir) / name).string());
        });
    }

    if (refused) {
        showUntilAnswered(engine, cl, signals, failed, refusalTitle, refusal);
        std::fprintf(stderr, "zavru: %s\n", refusal.c_str());
        return 1;
    }
    if (!cl.analyticsLog.empty()) installAnalyticsLog(engine, cl.analyticsLog);
    // The ad networks a phone has as SDKs; without a service address they never fill.
    installAdNetwork(engine);
    // The social SDK talks to the graph of the service host; without a host there is none.
    if (const std::string graph = socialGraphUrl(engine.options().serviceUrl); !graph.empty())
        installSocialSdk(engine, graph);
    // The tuning containers come from the service host too; without one the shipped defaults rule.
    if (const std::string tags = tagContainersUrl(engine.options().serviceUrl); !tags.empty())
        installTagManager(engine, tags);

    try {
        engine.input().applyFirstFrameStoreEvents(kFrameMs);
        start(engine);
        runUntilDone(engine, cl, signals, failed);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zavru: error: %s\n", e.what());
        return 1;
    }
    return failed ? 1 : 0;
}

}  // namespace platform
