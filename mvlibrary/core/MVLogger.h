#pragma once
// The development logger: leveled messages written to the console and appended to "log.txt" in the
// documents folder while the build is a debug one (`configMV.debug` when the module loads), and
// nothing at all, no file either, otherwise. Also the level globals kLoggerDebug … kLoggerCritical.
//
// The log file is only ever appended to, one logged value a line, so a run killed in the middle of
// a write loses at most that line, never what earlier runs wrote.

#include "platform/core/Value.h"

#include <memory>
#include <string>
#include <string_view>

namespace platform {
class Engine;
}

namespace mvlibrary {

class MVLogger final : public mv::Object {
public:
    static constexpr std::string_view kLogFile = "log.txt";
    static constexpr std::string_view kLoggerInfo = "LoggerInfo";
    static constexpr std::string_view kLoggerDebug = kLoggerInfo;
    static constexpr std::string_view kLoggerWarning = "LoggerWarning";
    static constexpr std::string_view kLoggerError = "LoggerError";
    static constexpr std::string_view kLoggerCritical = "LoggerCritical";

    MVLogger(platform::Engine& engine, bool debug);
    std::string_view typeName() const override { return "MVLogger"; }

    static std::shared_ptr<MVLogger> of(platform::Engine& engine);

    bool debug() const { return debug_; }

    void info(mv::Args values);
    void warning(mv::Args values);
    void error(mv::Args values);
    // By level: info (and so debug), warning, error, critical; any other first value is itself
    // logged as an info message and the rest dropped.
    void log(mv::Args levelAndValues);

    // An empty line, then for each value up to the first nil one line "<label>:<n>: <value>"; records
    // are dumped as tables on the console only, other values also appended to the log file. Does
    // nothing in a release build.
    void customPrint(std::string_view label, mv::Args values);

private:
    platform::Engine& engine_;
    bool debug_;
};

}  // namespace mvlibrary
