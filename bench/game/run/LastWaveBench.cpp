// One frame of the last wave of the default progression, headless, every phase but drawing: the
// waves manager spawning enemies, columns and coin swarms at the last step's pace and difficulty,
// the player's chopper firing its machine gun with its magnet on (invulnerable, so the run goes on),
// destroyed enemies removed as the run controller would. The field is played for 20 s before the
// timing so it is full. Goal: at most 1 ms per frame in the release build with at least 30 enemies,
// bullets and pickups on screen (the counter "entities").

#include "game/run/PlayField.h"
#include "game/run/ScreenGameConstants.h"
#include "game/run/Vehicle.h"
#include "game/run/WavesIterator.h"
#include "game/run/WavesManager.h"
#include "game/run/Weapon.h"
#include "mvlibrary/core/MVNotification.h"
#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/core/MVScreenDimensions.h"
#include "mvlibrary/media/MVAudio.h"
#include "platform/app/Engine.h"
#include "platform/display/DisplayFactory.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <memory>

namespace {

using namespace game::run;

void BM_LastWave(benchmark::State& state) {
    const auto documents = std::filesystem::temp_directory_path() / "zavru-last-wave-bench";
    std::filesystem::create_directories(documents);
    platform::Engine engine{
        platform::EngineOptions{.documentsDir = documents.string(), .resourceDir = ZAVRU_RESOURCE_DIR}};
    engine.globals().set("print", mv::Value([](mv::Args) {}));
    const mv::TablePtr audio = mvlibrary::requireConfig(engine, "MVAudioConfig").table();
    mvlibrary::MVAudio::of(engine)->loadSoundGroup(audio->table("groups")->get("kGameSoundGroup"));
    engine.physics().start();
    const auto s = mvlibrary::screen::currentScreen(engine);

    auto group = engine.display().newGroup();
    auto background = ScrollingBackground::create(engine);
    background->x = s.centerX;
    background->y = s.screenBottom;
    group->insert(background);
    auto despawner = Despawner::create(engine);
    group->insert(despawner);
    auto wall = Wall::create(engine);
    group->insert(wall);
    auto bullets = engine.display().newGroup(group.get());
    auto enemies = engine.display().newGroup(group.get());
    auto players = engine.display().newGroup(group.get());
    auto items = engine.display().newGroup(group.get());
    auto obstacles = engine.display().newGroup(group.get());
    for (mvlibrary::GameObject* o :
         std::initializer_list<mvlibrary::GameObject*>{&*background, &*despawner, &*wall})
        o->gameObject_start();

    auto player = Vehicle::create(
        engine, mv::Value(mv::record({{"assets", "kPlayerB2"}, {"normalHp", 20}, {"magnetRadius", 30}})),
        VehicleSide::Player);
    player->x = runConstant(engine, "kPlayerStartX");
    player->y = s.centerY;
    players->insert(player);
    player->weapon =
        Weapon::create(engine, bullets, player, player->weaponOffsets(),
                       mv::Value(mv::record({{"assets", "kWeaponMachineGun"}, {"shootDelay", 150}})));
    player->gameObject_start();
    player->invulnerable = true;
    player->weapon->gameObject_start();

    // Destroyed enemies leave the display, as the run controller has them.
    auto removal = ingameDefinition("vehicleDestroyed", [player](mv::Args args) {
        auto v = mv::arg(args, 1).as<Vehicle>();
        if (v && v != player && !v->removed()) v->removeSelf();
    });
    mvlibrary::NotificationCentre::defaultCentre(engine)->registerListeners(removal);

    auto manager = WavesManager::create(engine, enemies, bullets, obstacles, items);
    manager->gameObject_start(mv::Value(player), 1);
    const std::size_t steps = WavesIterator::defaultProgression(engine)->length();
    for (std::size_t i = 1; i < steps; ++i)
        manager->beginWave();
    engine.runFrames(20 * 60);

    std::size_t entities = 0, frames = 0;
    for (auto _ : state) {
        player->invulnerable = true;
        engine.runFrame();
        entities += enemies->numChildren() + bullets->numChildren() + items->numChildren();
        ++frames;
    }
    state.counters["entities"] =
        benchmark::Counter(static_cast<double>(entities) / static_cast<double>(frames));
    state.counters["wave"] = manager->currentWave->number("index");
    mvlibrary::NotificationCentre::defaultCentre(engine)->deregisterListeners(removal);
    manager->gameObject_stop();
    player->weapon->gameObject_stop();
    group->removeSelf();
    std::filesystem::remove_all(documents);
}
BENCHMARK(BM_LastWave)->Unit(benchmark::kMicrosecond);

}  // namespace
