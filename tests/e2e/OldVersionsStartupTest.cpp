// The program's own start-up with a configuration that selects an older module version: every
// caller of the plain name gets the older one.
#include "game/app/EntrySequence.h"
#include "game/app/MVConfig.h"
#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/old/MVTrialsManagerV1.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"
#include "platform/time/Clock.h"
#include "support/Printed.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace {

TEST(OldVersionsStartup, AConfigurationRedirectsThePlainNameToTheOlderManager) {
    const testing_support::TempDir documents;
    platform::EngineOptions options;
    options.documentsDir = documents.path();
    options.resourceDir = ZAVRU_RESOURCE_DIR;
    platform::Engine engine(options);
    const Printed printed = capturePrints(engine);
    engine.modules().define("MVConfig", [](platform::Engine& e) {
        e.globals().set("configMV", game::makeConfigMV());
        e.globals().set("MVStore", game::makeMVStore());
        mv::TablePtr redirections = game::makeMVRequireConfig();
        redirections->set("MVTrialsManager", "MVTrialsManager-v1");
        e.globals().set("MVRequireConfig", redirections);
        return mv::Value();
    });
    ASSERT_NO_THROW(game::runEntrySequence(engine));
    auto trials = mvlibrary::require(engine, "mvlibrary.MVTrialsManager").as<mvlibrary::MVTrialsManagerV1>();
    ASSERT_NE(trials, nullptr);
    // The start-up's own load set the global to the same older manager.
    EXPECT_EQ(engine.globals().get("MVTrialsManager").as<mvlibrary::MVTrialsManagerV1>(), trials);
    engine.wallClock().pin(1'800'000'000);
    trials->init({.trialsCredit = "kCreditTrial"});
    EXPECT_EQ(trials->timeToUpdate(), 10);
    for (const auto& line : *printed)
        EXPECT_EQ(line.find("MVTrialsManager"), std::string::npos) << line;
    // The controls redirection of the build is still in force.
    EXPECT_TRUE(engine.globals().table("MVRequireConfig")->get("controls").isString());
}

}  // namespace
