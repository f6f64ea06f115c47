/*
 * Builds native modules whose operations write down their calls instead of carrying them out. Each
 * name in an operation list becomes a closure in a table, and a call turns its arguments into one
 * JSON line and appends it to the file. The closures of one module share its path and a flag that
 * limits the complaint about failed appends to one. The file is opened and closed within each
 * call, so no handle stays open between calls and two modules can write to the same path in turn.
 */
#include "platform/device/AnalyticsLog.h"

#include "platform/app/Engine.h"
#include "platform/core/Json.h"
#include "platform/core/Print.h"
#include "platform/device/EventLog.h"
#include "platform/device/NativeModules.h"

#include <cstdio>
#include <filesystem>
#include <memory>

namespace platform {

const std::vector<std::string>& analyticsTrackerOperations() {
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const std::vector<std::string> ops = {
        "newTracker",    "setScreenName",          "sendViewHit",     "dispatchLocalHits", "isDryRunEnabled",
        "setDryRun",     "setLocalDispatchPeriod", "setAppOptOut",    "setSampleRate",     "sendSocialHit",
        "sendTimingHit", "sendEventHit",           "sendPurchaseHit", "sendErrorHit",
    };
    return ops;
}

// The closures keep `engine` by reference, so it must outlive the module. Only `isDryRunEnabled`
// gets an answer of its own; an operation of another name returns nil whether or not its line was
// written.
mv::TablePtr makeAnalyticsLog(Engine& engine, std::string path, const std::vector<std::string>& operations) {
    struct State {
        std::string path;
        // Shared by the operations of one module, not between modules: two modules on the same
        // unwritable path complain once each.
        bool complained = false;
    };
    auto state = std::make_shared<State>(State{std::move(path)});
    mv::TablePtr module = mv::table();
    for (const std::string& op : operations) {
        module->set(op, mv::Value([&engine, state, op](mv::Args args) -> mv::Value {
                        // Absent arguments keep their places as nulls; trailing ones are left out.
                        std::size_t n = args.size();
                        // Arguments ("a", nil, 3, nil) leave n at 3 and are written as
                        // ["a",null,3].
                        while (n > 0 && args[n - 1].isNil())
                            --n;
                        std::string args_json = "[";
                        for (std::size_t i = 0; i < n; ++i) {
                            if (i) args_json += ",";
                            args_json += args[i].isNil() ? std::string("null") : mv::json::encode(args[i]);
                        }
                        args_json += "]";
                        const std::string line =
                            "{\"op\":" + mv::json::encode(mv::Value(op)) + ",\"args\":" + args_json + "}\n";
                        bool ok = false;
                        // The log may sit in a folder nobody has made yet (the documents, on a first run).
                        std::error_code ec;
                        // A bare file name has an empty parent and needs no folder. With `ec` a
                        // folder that cannot be made throws nothing; the failure shows when the
                        // file does not open.
                        const auto parent = std::filesystem::path(state->path).parent_path();
                        if (!parent.empty()) std::filesystem::create_directories(parent, ec);
                        if (std::FILE* f = std::fopen(state->path.c_str(), "ab")) {
                            ok = std::fwrite(line.data(), 1, line.size(), f) == line.size();
                            // fclose stands first so that the file is closed even after a short
                            // write. Its result counts because buffered bytes may fail to reach
                            // the disk only then.
                            ok = (std::fclose(f) == 0) && ok;
                        }
                        if (!ok && !state->complained) {
                            state->complained = true;
                            print(engine, "analytics log: cannot append to " + state->path);
                        }
                        if (op == "isDryRunEnabled") return false;
                        return {};
                    }));
    }
    return module;
}

void installAnalyticsLog(Engine& engine, const std::string& path) {
    engine.nativeModules().install("MVNGoogleAnalytics",
                                   makeAnalyticsLog(engine, path, analyticsTrackerOperations()));
    // The event-log service writes to the same file (the platform offers none in a simulator).
    engine.nativeModules().install(std::string(kEventLogModule),
                                   makeAnalyticsLog(engine, path, {"init", "logEvent"}));
}

}  // namespace platform
