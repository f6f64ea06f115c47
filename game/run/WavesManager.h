#pragma once
// The run's content ("Screens.ScreenGame.WavesManager"): keeps the wave in force and runs four named
// timers on it: "nextWave" after the wave's `duration` begins the next one, and "enemySpawn",
// "obstacleSpawn" and "coinSpawn" each spawn after a delay drawn from the wave's range and are
// re-armed after every spawn. A new wave replaces the pending delays of the last one.
//
// Enemies are drawn by weight from the tag table "enemyProgression" at the difficulty value, which
// starts at the player's level and grows by every wave's `increaseEnemyProgressionBy` (the first
// wave's too); a value past the end of the list, below 1 or not whole, takes the last weight table.
// An enemy is built from its model's row of "enemyTypes". Both tables are read once per engine, when
// the module loads. Each wave begins with {"kIngame", "scrollTimeChanged"} and its `scrollTime`.

#include "mvlibrary/objects/MVGameObject.h"
#include "platform/core/Value.h"
#include "platform/display/Display.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {
class Engine;
}

namespace game::run {

class Vehicle;
class WavesIterator;

inline constexpr std::string_view kWavesManagerModule = "Screens.ScreenGame.WavesManager";

class WavesManager final : public mv::Object, public mvlibrary::GameObject {
public:
    // The manager, not started; gameObject_start(player, enemyProgression) starts the waves (an
    // absent value means level 1).
    static std::shared_ptr<WavesManager> create(platform::Engine& engine,
                                                const std::shared_ptr<platform::Group>& enemyLayer,
                                                const std::shared_ptr<platform::Group>& bulletLayer,
                                                const std::shared_ptr<platform::Group>& obstacleLayer,
                                                const std::shared_ptr<platform::Group>& itemLayer);
    std::string_view typeName() const override { return "WavesManager"; }

    std::shared_ptr<platform::Group> enemyLayer, bulletLayer, obstacleLayer, itemLayer;
    std::shared_ptr<Vehicle> player;         // while started
    std::optional<double> enemyProgression;  // the difficulty value, while started
    std::shared_ptr<WavesIterator> iterator;
    mv::TablePtr currentWave;  // the WaveData in force, while started

    // The scroll time of the wave in force (10000 without one).
    double scrollTime() const;

    // The spawns the timers run, each re-arming its timer.
    void beginWave();
    void spawnEnemy();
    void spawnObstacle();
    void spawnCoins();

    // The engine's "enemyProgression" list and "enemyTypes" record, as read at load.
    static mv::TablePtr enemyProgressionTable(platform::Engine& engine);
    static mv::TablePtr enemyTypesTable(platform::Engine& engine);
    // The weight table for a difficulty value in a list of tables.
    static mv::TablePtr weightsFor(const mv::TablePtr& progression, double difficulty);
    // A weighted draw of an enemy model ("kEnemy" + suffix) from a weight table; a table's weight
    // sum is computed at its first draw and kept.
    static std::string drawModel(platform::Engine& engine, const mv::TablePtr& weights);

    explicit WavesManager(platform::Engine& engine) : engine_(engine) {}

private:
    void onStart(mv::Args args);
    void onStop();
    // A whole number of ms between the range's min and max.
    double delayOf(const char* field);
    platform::Engine& engine_;
};

}  // namespace game::run
