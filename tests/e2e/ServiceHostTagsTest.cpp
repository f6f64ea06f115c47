// The tuning containers of the real service host in the real program, headless and in process: a
// container the host serves changes the run's waves; the game asks for it once, at the start-up.

#include "game/app/Constants.h"
#include "game/app/EntrySequence.h"
#include "game/run/Game.h"
#include "game/run/ScreenGame.h"
#include "game/run/Vehicle.h"
#include "game/run/WavesManager.h"
#include "platform/app/App.h"
#include "platform/app/CommandLine.h"
#include "platform/app/Engine.h"
#include "platform/app/Scenes.h"
#include "platform/core/Json.h"
#include "platform/input/Input.h"
#include "platform/io/Files.h"
#include "support/Printed.h"
#include "support/ServiceHost.h"
#include "support/TempDir.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using testing_support::ServiceHost;
using testing_support::TempDir;

constexpr const char* kMissing = "Vexa Enterprise: MVNTagsManager missing.";

struct Outcome {
    int rc = -1;
    std::vector<double> durations;  // the wave in force at frames 10, 22 and 250 (0: none)
    std::vector<std::string> printed;
};

// The game scene for 260 frames with the host at `serviceUrl` (none when empty), touched at frame 20,
// which begins the waves.
Outcome play(const TempDir& dir, const std::string& name, const std::string& serviceUrl) {
    Outcome out;
    const std::string documents = dir / name;
    std::vector<std::string_view> args = {"--headless", "--seed",      "1",      "--frames",
                                          "260",        "--documents", documents};
    if (!serviceUrl.empty()) {
        args.push_back("--service-url");
        args.push_back(serviceUrl);
    }
    const auto parsed = platform::parseCommandLine(args);
    EXPECT_TRUE(parsed.options) << parsed.error;
    if (!parsed.options) return out;
    Printed printed;
    out.rc = platform::runProgram(*parsed.options, ZAVRU_RESOURCE_DIR, [&](platform::Engine& engine) {
        printed = capturePrints(engine);
        game::runEntrySequence(engine);
        engine.scenes().gotoScene(std::string(game::gameScreenZekFile));
        engine.addFrameStep(platform::FramePhase::EnterFrame, [&engine, &out](double) {
            const auto frame = engine.frameCount();
            if (frame != 10 && frame != 20 && frame != 22 && frame != 250) return;
            const auto scene =
                std::dynamic_pointer_cast<game::run::ScreenGame>(engine.scenes().currentScene());
            ASSERT_TRUE(scene && scene->game);
            game::run::Game& g = *scene->game;
            if (frame == 20) {
                engine.input().touch("began", 300, 200, 1);
                return;
            }
            // Kept from harm: a loss would pause the run, waves too, for the revive offer.
            g.player->invulnerable = true;
            const mv::TablePtr wave = g.wavesManager->currentWave;
            out.durations.push_back(wave ? wave->number("duration") : 0);
        });
    });
    if (printed) out.printed = *printed;
    return out;
}

TEST(ServiceHostTags, AServedContainerSetsTheFirstWavesDuration) {
    const TempDir dir;
    // The shipped waves with a first wave of 3 s instead of 12 s; the container serves only them.
    const auto shipped = mv::json::decode(
        platform::files::read(ZAVRU_RESOURCE_DIR "/DefaultTagsData/Waves.json").value_or(""));
    ASSERT_TRUE(shipped && shipped->isTable());
    const mv::TablePtr waves = shipped->table()->table("waves");
    ASSERT_EQ(waves->table("progression")->table(1)->number("duration"), 12000);
    waves->table("progression")->table(1)->set("duration", 3000);
    std::filesystem::create_directories(dir / "root/tags");
    std::ofstream(dir / "root/tags/GTM-J9Q2RV.json") << mv::json::encode(mv::Value(shipped->table()));
    ServiceHost host({"--root", dir / "root"});
    ASSERT_TRUE(host.started()) << host.output();

    const Outcome served = play(dir, "served", host.url());
    EXPECT_EQ(served.rc, 0);
    EXPECT_EQ(served.durations, (std::vector<double>{0, 3000, 15000}))
        << "the served first wave, then after its 3 s the shipped second one";
    EXPECT_EQ(std::count(served.printed.begin(), served.printed.end(), kMissing), 0);
    host.stop();
    int asked = 0;
    for (const std::string& line : host.lines())
        asked += line.rfind("GET /tags/", 0) == 0;
    EXPECT_EQ(asked, 1) << host.output();
    EXPECT_NE(host.output().find("GET /tags/GTM-J9Q2RV.json 200"), std::string::npos) << host.output();

    const Outcome alone = play(dir, "alone", "");
    EXPECT_EQ(alone.rc, 0);
    EXPECT_EQ(alone.durations, (std::vector<double>{0, 12000, 12000})) << "without a host, the shipped waves";
    EXPECT_EQ(std::count(alone.printed.begin(), alone.printed.end(), kMissing), 1);
}

}  // namespace
