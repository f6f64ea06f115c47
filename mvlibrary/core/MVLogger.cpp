/*
 * Turns script values into labelled console lines and log file entries while debugging is on. The
 * level methods and `log` all end in `customPrint`, which holds the one test of the debug flag, so
 * a new entry point should go through it too. The flag is read from the `configMV` global once,
 * when the module loads, and later changes to that global do not reach the logger. Loading also
 * publishes the level names and a `customPrint` function as globals.
 */
#include "mvlibrary/core/MVLogger.h"

#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/core/MVUtil.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"
#include "platform/core/Print.h"
#include "platform/io/Files.h"

#include <cstdio>

namespace mvlibrary {

MVLogger::MVLogger(platform::Engine& engine, bool debug) : engine_(engine), debug_(debug) {}

std::shared_ptr<MVLogger> MVLogger::of(platform::Engine& engine) {
    return requireLibrary(engine, "MVLogger").as<MVLogger>();
}

void MVLogger::info(mv::Args values) {
    customPrint("INFO", values);
}
void MVLogger::warning(mv::Args values) {
    customPrint("WARNING", values);
}
void MVLogger::error(mv::Args values) {
    customPrint("ERROR", values);
}

void MVLogger::log(mv::Args levelAndValues) {
    // Must come before the first value is read and split off below.
    if (levelAndValues.empty()) return;
    const mv::Value& level = levelAndValues[0];
    const mv::Args rest = levelAndValues.subspan(1);
    // A level that is no string becomes an empty name, which matches no level and so reaches the
    // last branch: `log(7, "x")` prints "INFO:1: 7" and drops "x".
    const std::string name = level.isString() ? level.string() : std::string();
    if (name == kLoggerInfo) {
        info(rest);
    } else if (name == kLoggerWarning) {
        warning(rest);
    } else if (name == kLoggerError) {
        error(rest);
    } else if (name == kLoggerCritical) {
        customPrint("CRITICAL", rest);
    } else {
        info(levelAndValues.subspan(0, 1));
    }
}

void MVLogger::customPrint(std::string_view label, mv::Args values) {
    if (!debug_) return;
    platform::print(engine_, "");
    int position = 0;
    // Tables take a number too, so "a", {}, "b" are numbered 1, 2, 3.
    for (const mv::Value& value : values) {
        if (value.isNil()) break;
        ++position;
        const std::string prefix = std::string(label) + ":" + std::to_string(position) + ": ";
        if (value.isTable()) {
            platform::print(engine_, prefix);
            util::printTable(engine_, value);
            continue;
        }
        const std::string text = value.toString();
        platform::print(engine_, prefix + text);
        const std::string path = engine_.folders().path(std::string(kLogFile), platform::Folder::Documents);
        // The file gets the bare text without label or number. A failed append is reported on the
        // console only, and the loop goes on with the next value.
        if (const platform::IoStatus s = platform::files::append(path, text + "\n"); !s.ok()) {
            platform::print(engine_, "MVLogger: '" + path + "' cannot be appended to. Code " +
                                         std::to_string(s.code) + ", Reason: " + s.reason);
        }
    }
}

namespace {

const platform::RegisterModule registration("mvlibrary.MVLogger", [](platform::Engine& engine) {
    const mv::TablePtr config = engine.globals().get("configMV").tableOr(nullptr);
    const bool debug = config && config->get("debug").truthy();
    auto logger = std::make_shared<MVLogger>(engine, debug);
    auto& g = engine.globals();
    g.set("kLoggerDebug", std::string(MVLogger::kLoggerDebug));
    g.set("kLoggerInfo", std::string(MVLogger::kLoggerInfo));
    g.set("kLoggerWarning", std::string(MVLogger::kLoggerWarning));
    g.set("kLoggerError", std::string(MVLogger::kLoggerError));
    g.set("kLoggerCritical", std::string(MVLogger::kLoggerCritical));
    // The closure stored in the globals holds the logger weakly, so it does not keep it alive;
    // once the logger is gone the call does nothing.
    const std::weak_ptr<MVLogger> weak = logger;
    g.set("customPrint", mv::Value([weak](mv::Args args) {
              const auto l = weak.lock();
              if (!l || args.empty()) return;
              l->customPrint(args[0].toString(), args.subspan(1));
          }));
    // Console output goes out as it is written in debug builds, so a crash loses none of it.
    if (debug) std::setvbuf(stdout, nullptr, _IONBF, 0);
    return mv::Value(logger);
});

}  // namespace

}  // namespace mvlibrary
