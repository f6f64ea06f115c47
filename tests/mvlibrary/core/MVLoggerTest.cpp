/*
 * Runs the logger end to end and checks both of its outputs: the lines printed through the engine
 * and the text appended to log.txt in the documents directory. Tests build a fresh LoggerRig,
 * which sets the configMV global before it loads the library, and its debug flag decides whether
 * anything is written. They then log through the C++ object or the customPrint global and compare
 * the captured lines with the file.
 */
#include "mvlibrary/core/MVLogger.h"

#include "mvlibrary/core/MVRequire.h"
#include "platform/app/Engine.h"
#include "platform/io/Files.h"
#include "support/Printed.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using mvlibrary::MVLogger;

namespace {

struct LoggerRig {
    explicit LoggerRig(bool debug)
        : engine(platform::EngineOptions{.documentsDir = documents.path()}), printed(capturePrints(engine)) {
        engine.globals().set(
            "configMV",
            mv::record({{"debug", debug}, {"libPath", "mvlibrary."}, {"libConfigPath", "MVConfig."}}));
        mvlibrary::MVRequire::of(engine);
        logger = MVLogger::of(engine);
    }
    std::string logFile() const {
        // The marker lets a failed comparison tell a missing file from an empty one.
        return platform::files::read(documents.path() + "/log.txt").value_or("<none>");
    }

    // Members are built from top to bottom, so this order matters: the directory must exist before
    // the engine takes its path, and the engine before its prints are captured. Destruction runs
    // the other way, so the directory goes last.
    testing_support::TempDir documents;
    platform::Engine engine;
    Printed printed;
    std::shared_ptr<MVLogger> logger;
};

TEST(Logger, ADebugInfoWritesEachValueWithItsPositionAndAppendsIt) {
    LoggerRig rig(true);
    ASSERT_NE(rig.logger, nullptr);
    const mv::Value values[] = {"a", 3};
    rig.logger->info(values);
    // A message opens with an empty line, then each value gets its own line with a position
    // counted from 1.
    EXPECT_EQ(*rig.printed, (std::vector<std::string>{"", "INFO:1: a", "INFO:2: 3"}));
    EXPECT_EQ(rig.logFile(), "a\n3\n");
    // A second message adds to the file; nothing earlier is rewritten.
    const mv::Value more[] = {"b"};
    rig.logger->warning(more);
    EXPECT_EQ(rig.logFile(), "a\n3\nb\n");
}

TEST(Logger, AReleaseBuildWritesNothingAndMakesNoFile) {
    LoggerRig rig(false);
    ASSERT_NE(rig.logger, nullptr);
    const mv::Value values[] = {"a", 3};
    rig.logger->info(values);
    rig.logger->log(values);
    rig.engine.globals().get("customPrint")("X", "y");
    EXPECT_TRUE(rig.printed->empty());
    EXPECT_FALSE(platform::files::exists(rig.documents.path() + "/log.txt"));
}

TEST(Logger, LevelsChooseTheLabelAndAnUnknownLevelIsItselfTheMessage) {
    struct Case {
        std::vector<mv::Value> args;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {{"LoggerInfo", "m"}, {"", "INFO:1: m"}},  // kLoggerDebug is the same level
        {{"LoggerWarning", "m"}, {"", "WARNING:1: m"}},   {{"LoggerError", "m"}, {"", "ERROR:1: m"}},
        {{"LoggerCritical", "m"}, {"", "CRITICAL:1: m"}}, {{"text", "dropped"}, {"", "INFO:1: text"}},
    };
    for (const Case& c : cases) {
        LoggerRig rig(true);
        rig.logger->log(c.args);
        EXPECT_EQ(*rig.printed, c.expected) << c.args[0].toString();
    }
    LoggerRig rig(true);
    EXPECT_EQ(rig.engine.globals().get("kLoggerDebug"), mv::Value("LoggerInfo"));
}

TEST(Logger, ValuesStopAtTheFirstNilAndRecordsGoToTheConsoleOnly) {
    LoggerRig rig(true);
    // The record takes position 2 on the console but adds nothing to the file. The nil ends the
    // values, so the string after it reaches neither output.
    const mv::Value values[] = {"first", mv::Value(mv::record({{"k", 1}})), mv::Value(), "never"};
    rig.logger->error(values);
    ASSERT_GE(rig.printed->size(), 3u);
    EXPECT_EQ((*rig.printed)[1], "ERROR:1: first");
    EXPECT_EQ((*rig.printed)[2], "ERROR:2: ");
    for (const auto& line : *rig.printed)
        EXPECT_EQ(line.find("never"), std::string::npos);
    EXPECT_EQ(rig.logFile(), "first\n");
}

}  // namespace
