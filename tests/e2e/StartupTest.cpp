#include "game/app/EntrySequence.h"
#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/media/MVAudio.h"
#include "mvlibrary/ui/MVStyle.h"
#include "platform/app/Engine.h"
#include "platform/core/Json.h"
#include "platform/io/Files.h"
#include "support/Printed.h"
#include "support/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

// The program's own start-up, with every module this build registers, in a documents folder of its own.
TEST(ProgramStartup, RunsToTheEndAndLeavesTheRecordsInPlace) {
    const testing_support::TempDir folder;
    const std::filesystem::path documents = folder.path();
    {
        platform::EngineOptions options;
        options.documentsDir = documents.string();
        options.resourceDir = ZAVRU_SOURCE_DIR;  // the generated assets
        platform::Engine engine(options);
        const Printed printed = capturePrints(engine);

        ASSERT_NO_THROW(game::runEntrySequence(engine));

        auto& g = engine.globals();
        for (const char* record :
             {"application", "configMV", "MVStore", "MVRequireConfig", "configMVStyle"}) {
            EXPECT_TRUE(g.get(record).isTable()) << record;
        }
        // Whatever is still missing was said, never thrown; the configuration records themselves load.
        for (const auto& line : *printed) {
            EXPECT_EQ(line.find("'Constants'"), std::string::npos) << line;
            EXPECT_EQ(line.find("'MVConfig'"), std::string::npos) << line;
            EXPECT_EQ(line.find("'MVStyleConfig'"), std::string::npos) << line;
            EXPECT_EQ(line.find("'mvlibrary.MVStyle'"), std::string::npos) << line;
            EXPECT_EQ(line.find("'mvlibrary.MVText'"), std::string::npos) << line;
        }
        // The style factory is the global MVStyle, and its default sheet the game's empty one.
        const auto style = g.get("MVStyle").as<mvlibrary::MVStyle>();
        ASSERT_TRUE(style);
        EXPECT_EQ(style->defaultStyleSheet(), g.table("configMVStyle"));
        EXPECT_TRUE(engine.runtime().hasEventListener("system"));
        // The first launch recorded this build's data version in the settings document.
        const auto settings = platform::files::read((documents / "MVSettingsFile.json").string());
        ASSERT_TRUE(settings.has_value());
        const auto doc = mv::json::decode(*settings);
        ASSERT_TRUE(doc && doc->isTable());
        EXPECT_EQ(doc->table()->get("MVVersionNumber"), mv::Value(1));
        // The display and device defaults of the start-up reach the engine.
        EXPECT_FALSE(engine.services().statusBarVisible());
        EXPECT_FALSE(engine.services().idleTimer());
        EXPECT_TRUE(engine.scenes().purgeOnSceneChange);
        EXPECT_EQ(engine.display().textureFilter, platform::TextureFilter::Nearest);
        // The main theme plays, from the generated sound files.
        const auto player = mvlibrary::MVAudio::of(engine);
        ASSERT_TRUE(player);
        const auto catalogue = mvlibrary::requireConfig(engine, "MVAudioConfig").tableOr(nullptr);
        ASSERT_TRUE(catalogue);
        EXPECT_EQ(player->channelsOf(catalogue->table("sounds")->get("kBGMGame")).size(), 1u);
    }
}

}  // namespace
