/*
 * Builds a complete engine for a test and records what the run's entities tell the outside world.
 * Signals sent through the notification centre land in plain vectors, and sounds are read back
 * from the audio call log. A test typically creates entities on the engine, puts them into the
 * layer, starts them, advances time with frames() and then looks at the logs. The signal logs grow
 * for the whole life of the rig, while reading the sounds empties theirs.
 */
#pragma once
// An engine for the run's entities: the game's resources, fresh documents, the audio call log, the
// physics world running, and a log of the run's signals ({"kIngame", ...} and {"kHudEffect"}).

#include "game/run/RunShared.h"
#include "game/run/ScreenGameConstants.h"
#include "game/run/Vehicle.h"
#include "mvlibrary/core/MVNotification.h"
#include "mvlibrary/core/MVScreenDimensions.h"
#include "platform/app/Engine.h"
#include "platform/display/DisplayFactory.h"
#include "platform/media/Audio.h"
#include "support/Printed.h"
#include "support/TempDir.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace run_rig {

// Stands in for a vehicle's controller and notes the calls it gets. Pointing log at a shared
// vector, such as the rig's signals, shows their order among other events; left null, the counters
// still work.
struct RecordingController final : game::run::VehicleController {
    std::vector<std::string>* log = nullptr;
    int stops = 0, deaths = 0;
    std::vector<double> magnets, multipliers;
    void stopController() override {
        ++stops;
        if (log) log->push_back("controller stop");
    }
    void onDeath() override {
        ++deaths;
        if (log) log->push_back("onDeath");
    }
    void startMagnetSpecial(double radius) override { magnets.push_back(radius); }
    void startScoreMultiplierSpecial(double factor) override { multipliers.push_back(factor); }
};

struct RunRig {
    // Declared before the engine, which takes its path, and therefore destroyed after it: the
    // folder exists for as long as the engine does.
    testing_support::TempDir documents;
    platform::Engine engine{
        platform::EngineOptions{.documentsDir = documents.path(), .resourceDir = ZAVRU_RESOURCE_DIR}};
    Printed printed = capturePrints(engine);
    std::vector<std::string> signals;  // "vehicleDestroyed", "hud kExplosion" ...
    std::vector<mv::Value> hpValues;
    std::vector<std::vector<mv::Value>> hudArgs;  // effect, x, y[, xScale, yScale]
    std::shared_ptr<platform::Group> layer;
    mv::TablePtr listeners;

    RunRig() {
        engine.audio().setRecordCalls(true);
        engine.physics().start();
        // Without gravity a body moves only as its entity makes it; tests that need a fall set
        // their own.
        engine.physics().setGravity(0, 0);
        layer = engine.display().newGroup();
        auto centre = mvlibrary::NotificationCentre::defaultCentre(engine);
        auto phases = mv::table();
        for (const char* phase :
             {"vehicleDestroyed", "vehicleModifyNormalHp", "coinCollected", "gemCollected"}) {
            // Each callback keeps its own copy of the name, so one loop body can serve all four
            // signals.
            std::string name = phase;
            phases->set(phase, [this, name](mv::Args args) {
                signals.push_back(name);
                if (name == "vehicleModifyNormalHp") hpValues.push_back(mv::arg(args, 2));
            });
        }
        listeners =
            mv::record({{"kIngame", phases}, {"kHudEffect", [this](mv::Args args) {
                                                  signals.push_back("hud " + mv::arg(args, 1).stringOr("?"));
                                                  // The first argument is left out, so the effect's
                                                  // name is at index 0 of the stored list.
                                                  hudArgs.emplace_back(args.begin() + 1, args.end());
                                              }}});
        centre->registerListeners(listeners);
    }
    // The callbacks write to this rig's vectors and must not outlive them.
    ~RunRig() { mvlibrary::NotificationCentre::defaultCentre(engine)->deregisterListeners(listeners); }

    void frames(int n) { engine.runFrames(n); }
    // The sound files played since the last look, by file name without folder and extension.
    std::vector<std::string> sounds() {
        std::vector<std::string> out;
        for (const auto& call : engine.audio().calls()) {
            const auto slash = call.find("assets/Sounds/");
            if (call.rfind("play", 0) != 0 || slash == std::string::npos) continue;
            // 14 is the length of "assets/Sounds/": "assets/Sounds/coin.mp3" starts at 0 and
            // yields "coin".
            const auto start = slash + 14;
            out.push_back(call.substr(start, call.find(".mp3", start) - start));
        }
        engine.audio().clearCalls();
        return out;
    }
    // Matches by prefix, so "coin" also finds "coin2". It goes through sounds() and empties the
    // log: for two questions about the same moment, call sounds() once and search the result.
    bool played(const std::string& fileStem) {
        const auto s = sounds();
        return std::any_of(s.begin(), s.end(),
                           [&](const std::string& f) { return f.rfind(fileStem, 0) == 0; });
    }
    int count(const std::string& signal) const {
        return static_cast<int>(std::count(signals.begin(), signals.end(), signal));
    }
    mvlibrary::screen::ScreenDimensions screen() { return mvlibrary::screen::currentScreen(engine); }
    void scrollTime(double ms) {
        const mv::Value t = ms;
        mvlibrary::NotificationCentre::defaultCentre(engine)->notify(
            mv::list({"kIngame", "scrollTimeChanged"}), mv::Args(&t, 1));
    }

    // The vehicle is placed and in the layer but not started; that is left to the test.
    std::shared_ptr<game::run::Vehicle> vehicle(mv::TablePtr config, game::run::VehicleSide side,
                                                double x = 100, double y = 160) {
        auto v = game::run::Vehicle::create(engine, mv::Value(config), side);
        v->x = x;
        v->y = y;
        layer->insert(v);
        return v;
    }
};

}  // namespace run_rig
