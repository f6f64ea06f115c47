#include "game/app/EntrySequence.h"
#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/media/MVAudio.h"
#include "mvlibrary/ui/MVControls.h"
#include "mvlibrary/ui/MVStyle.h"
#include "platform/app/App.h"
#include "platform/app/CommandLine.h"
#include "platform/app/Engine.h"
#include "platform/app/Scenes.h"
#include "platform/core/Events.h"
#include "platform/core/Json.h"
#include "platform/display/DisplayFactory.h"
#include "platform/display/Renderer.h"
#include "platform/io/Files.h"
#include "platform/physics/Physics.h"
#include "support/Printed.h"
#include "support/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <vector>

namespace {

// The program's own start-up, with every module this build registers, in a documents folder of its own.
TEST(ProgramStartup, RunsToTheEndAndLeavesTheRecordsInPlace) {
    const testing_support::TempDir folder;
    const std::filesystem::path documents = folder.path();
    {
        platform::EngineOptions options;
        options.documentsDir = documents.string();
        options.resourceDir = ZAVRU_RESOURCE_DIR;  // the generated assets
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
            EXPECT_EQ(line.find("'mvlibrary.MVLoadingScreen'"), std::string::npos) << line;
            EXPECT_EQ(line.find("'mvlibrary.MVBackKeyListeners'"), std::string::npos) << line;
        }
        // The style factory is the global MVStyle, and its default sheet the game's empty one.
        const auto style = g.get("MVStyle").as<mvlibrary::MVStyle>();
        ASSERT_TRUE(style);
        EXPECT_EQ(style->defaultStyleSheet(), g.table("configMVStyle"));
        // The first step loaded the engine's controls library; the style factory put the library's
        // copy in its place.
        EXPECT_TRUE(engine.modules().isLoaded("controls"));
        EXPECT_NE(g.get("controls").as<mvlibrary::Controls>(), nullptr);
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

platform::EngineOptions programOptions(const testing_support::TempDir& documents) {
    platform::EngineOptions options;
    options.documentsDir = documents.path();
    options.resourceDir = ZAVRU_RESOURCE_DIR;
    return options;
}

TEST(ProgramStartup, RunsTheWorldAndLaysOutOnTheVisibleSize) {
    const testing_support::TempDir documents;
    platform::EngineOptions options = programOptions(documents);
    options.pixelWidth = 1136;  // wider than the content area: 568 x 320 units visible
    options.pixelHeight = 640;
    platform::Engine engine(options);
    const Printed printed = capturePrints(engine);
    ASSERT_FALSE(engine.physics().isRunning());

    game::runEntrySequence(engine);

    EXPECT_TRUE(engine.physics().isRunning());
    EXPECT_EQ(engine.physics().gravity().x, 0);
    EXPECT_FLOAT_EQ(static_cast<float>(engine.physics().gravity().y), 9.8f);  // the world keeps floats
    // Readers of the engine's content size get the visible size; the configured one is kept.
    EXPECT_EQ(engine.display().contentWidth, 568);
    EXPECT_EQ(engine.display().contentHeight, 320);
    EXPECT_EQ(engine.globals().number("screenWidth"), 568);
    const mv::TablePtr old = engine.globals().table("MV")->table("old")->table("display");
    ASSERT_TRUE(old);
    EXPECT_EQ(old->number("contentWidth"), 480);
    EXPECT_EQ(old->number("contentHeight"), 320);
}

// The first draws of the program's generator once the start-up is done, in a program started as
// main starts it, from its command line.
std::vector<double> drawsAfterStartup(const std::string& seed) {
    const testing_support::TempDir documents;
    const std::vector<std::string_view> args = {"--headless",  "--frames",      "1", "--seed", seed,
                                                "--documents", documents.path()};
    const auto parsed = platform::parseCommandLine(args);
    EXPECT_TRUE(parsed.options) << parsed.error;
    if (!parsed.options) return {};
    std::vector<double> draws;
    const int rc = platform::runProgram(*parsed.options, ZAVRU_RESOURCE_DIR, [&](platform::Engine& engine) {
        const Printed printed = capturePrints(engine);
        game::runEntrySequence(engine);
        for (int i = 0; i < 4; ++i)
            draws.push_back(engine.random().next());
    });
    EXPECT_EQ(rc, 0);
    return draws;
}

TEST(ProgramStartup, AChosenSeedRepeatsWhatTheProgramDraws) {
    const std::vector<double> first = drawsAfterStartup("7");
    ASSERT_EQ(first.size(), 4u);
    EXPECT_EQ(drawsAfterStartup("7"), first);
    EXPECT_NE(drawsAfterStartup("8"), first);
}

const std::string kProgram = ZAVRU_BINARY_DIR "/apps/zavru/zavru";

// Runs the built program with `args`; answers its exit code, its output in `output`.
int runProgram(const std::string& args, std::string& output, const testing_support::TempDir& dir) {
    const std::string log = dir / "output.txt";
    const int status = std::system((kProgram + " " + args + " >" + log + " 2>&1").c_str());
    std::ifstream in(log);
    output.assign(std::istreambuf_iterator<char>(in), {});
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ProgramStartup, TheBuildSettingsNameTheProgramsVersion) {
    const testing_support::TempDir dir;
    std::string output;
    ASSERT_EQ(runProgram("--version", output, dir), 0);
    ASSERT_EQ(output.rfind("zavru ", 0), 0u) << output;
    const std::string version = output.substr(6, output.find('\n') - 6);
    int major = -1, minor = -1, patch = -1;
    char dot1 = 0, dot2 = 0;
    std::istringstream parts(version);
    parts >> major >> dot1 >> minor >> dot2 >> patch;
    ASSERT_TRUE(parts && dot1 == '.' && dot2 == '.' && parts.peek() == EOF) << version;

    platform::Engine engine(programOptions(dir));
    const Printed printed = capturePrints(engine);
    game::runEntrySequence(engine);
    const mv::Value info = mvlibrary::requireLibrary(engine, "MVBuildSettingsInfo");
    ASSERT_TRUE(info.isTable());
    EXPECT_EQ(info.table()->get("appName"), mv::Value("ZAVRU"));
    EXPECT_EQ(info.table()->get("version"), mv::Value(version));
    EXPECT_EQ(info.table()->get("versionCode"), mv::Value(major * 10000 + minor * 100 + patch));
}

// Every file under `root`, by its path relative to it, with its bytes.
std::map<std::string, std::string> filesUnder(const std::filesystem::path& root) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        files[std::filesystem::relative(entry.path(), root).string()].assign(
            std::istreambuf_iterator<char>(in), {});
    }
    return files;
}

TEST(ProgramStartup, TheSameSeedAndScriptGiveTheSameRunFrameForFrame) {
    const testing_support::TempDir dir;
    std::ofstream(dir / "script.json") << R"([
        {"frame": 2, "type": "touch", "phase": "began", "x": 240, "y": 150},
        {"frame": 3, "type": "touch", "phase": "moved", "x": 100, "y": 100},
        {"frame": 4, "type": "touch", "phase": "ended", "x": 100, "y": 100},
        {"frame": 12, "type": "system", "name": "applicationSuspend"},
        {"frame": 14, "type": "system", "name": "applicationResume"},
        {"frame": 20, "type": "system", "name": "applicationExit"}
    ])";
    std::map<std::string, std::string> runs[2];
    for (int i = 0; i < 2; ++i) {
        const std::string run = dir / ("run" + std::to_string(i));
        std::filesystem::create_directories(run + "/documents");
        std::string output;
        // The wall clock is chosen too: the reminders scheduled on suspend are due by it.
        ASSERT_EQ(runProgram("--headless --seed 1234 --clock 2024-06-01T12:00:00 --size 480x320 --input " +
                                 (dir / "script.json") + " --documents " + run +
                                 "/documents --screenshot-every 5 " + run + "/frames --screenshot " + run +
                                 "/last.png",
                             output, dir),
                  0)
            << output;
        runs[i] = filesUnder(run);
    }
    EXPECT_TRUE(runs[0].count("last.png"));
    EXPECT_TRUE(runs[0].count("frames/frame-000010.png"));
    EXPECT_TRUE(runs[0].count("documents/MVSettingsFile.json"));
    ASSERT_EQ(runs[0].size(), runs[1].size());
    for (const auto& [name, bytes] : runs[0]) {
        const auto other = runs[1].find(name);
        ASSERT_NE(other, runs[1].end()) << name;
        EXPECT_TRUE(other->second == bytes) << name << " differs between the two runs";
    }
}

}  // namespace
