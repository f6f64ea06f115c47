/*
 * Drives what appears during a run through timers that are armed again after they fire. Starting
 * the object stores the player and the difficulty, makes a fresh iterator and begins the first
 * wave; beginWave() fetches the record and arms the timers, and each spawn method builds its
 * objects, puts them into a layer, starts them and draws its next delay from that record.
 * currentWave is the shared switch: the timer callbacks do nothing once stopping has cleared it.
 * The tag tables live in the module object, shared by the managers of one engine.
 */
#include "game/run/WavesManager.h"

#include "game/run/EnemyController.h"
#include "game/run/Pickup.h"
#include "game/run/PlayField.h"
#include "game/run/ScreenGameConstants.h"
#include "game/run/Vehicle.h"
#include "game/run/WavesIterator.h"
#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/core/MVScreenDimensions.h"
#include "mvlibrary/core/MVTable.h"
#include "mvlibrary/core/MVTableProxy.h"
#include "mvlibrary/services/MVTagsManager.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"

#include <cmath>
#include <unordered_map>

namespace game::run {
namespace {

struct ManagerModule final : mv::Object {
    std::string_view typeName() const override { return "WavesManager"; }
    mv::TablePtr progression;  // the weight tables
    mv::TablePtr types;        // model key -> EnemyType
    // Weight sums by table address. An entry holds only while its table lives and keeps the
    // weights it had at its first draw.
    std::unordered_map<const mv::Table*, double> sums;
};

// A plain copy of one field of a tag table (a read-only view).
mv::TablePtr fieldOf(platform::Engine& engine, const std::string& table, const char* field) {
    const mv::TablePtr view = runTagsManager(engine)->getTable(table);
    auto out = mv::table();
    if (view)
        mvlibrary::proxy::pairs(*view, [&](const mv::Value& key, const mv::Value& value) {
            // Without a field name the whole table is taken over, with nested tables copied one by
            // one; with a name, just that field counts. A missing table, or a field that is no
            // table, leaves the result empty.
            if (!field)
                out->set(key, value.isTable() ? mv::Value(mvlibrary::table::copy(value.table())) : value);
            else if (key == mv::Value(field) && value.isTable())
                out = mvlibrary::table::copy(value.table());
        });
    return out;
}

const platform::RegisterModule registration(kWavesManagerModule.data(), [](platform::Engine& engine) {
    auto module = std::make_shared<ManagerModule>();
    module->progression = fieldOf(engine, "enemyProgression", "progression");
    module->types = fieldOf(engine, "enemyTypes", nullptr);
    return mv::Value(module);
});

std::shared_ptr<ManagerModule> moduleOf(platform::Engine& engine) {
    auto m = mvlibrary::require(engine, std::string(kWavesManagerModule)).as<ManagerModule>();
    mv::check(m != nullptr, "WavesManager cannot be loaded");
    return m;
}

double rangeMin(const mv::TablePtr& range) {
    return range ? range->number("min") : 0;
}
double rangeMax(const mv::TablePtr& range) {
    return range ? range->number("max") : 0;
}

}  // namespace

mv::TablePtr WavesManager::enemyProgressionTable(platform::Engine& engine) {
    return moduleOf(engine)->progression;
}
mv::TablePtr WavesManager::enemyTypesTable(platform::Engine& engine) {
    return moduleOf(engine)->types;
}

mv::TablePtr WavesManager::weightsFor(const mv::TablePtr& progression, double difficulty) {
    if (!progression || progression->length() == 0) return mv::table();
    const auto n = static_cast<double>(progression->length());
    // With five tables a difficulty of 3 takes the third, while 0, 2.5 and 7 all take the fifth.
    const bool inside = difficulty >= 1 && difficulty <= n && std::floor(difficulty) == difficulty;
    const mv::Value entry = progression->get(inside ? difficulty : n);
    return entry.tableOr(mv::table());
}

std::string WavesManager::drawModel(platform::Engine& engine, const mv::TablePtr& weights) {
    auto module = moduleOf(engine);
    auto cached = module->sums.find(weights.get());
    if (cached == module->sums.end()) {
        double sum = 0;
        weights->forEach([&](const mv::Value&, const mv::Value& w) { sum += w.numberOr(0); });
        cached = module->sums.emplace(weights.get(), sum).first;
    }
    // The draw falls on a line as long as the sum. With weights 1 and 3, r lies below 4: 0.5 picks
    // the first because 1 > 0.5, and 1 picks the second because the comparison is strict.
    const double r = engine.random().next() * cached->second;
    double running = 0;
    std::string winner;
    bool won = false;
    weights->forEach([&](const mv::Value& suffix, const mv::Value& w) {
        // forEach goes on through the table after a hit, so the flag keeps later entries from
        // replacing the winner. Should no running total exceed r, as when the weights are all 0,
        // the last suffix visited stands.
        if (won) return;
        winner = suffix.stringOr("");
        running += w.numberOr(0);
        won = running > r;
    });
    return "kEnemy" + winner;
}

std::shared_ptr<WavesManager> WavesManager::create(platform::Engine& engine,
                                                   const std::shared_ptr<platform::Group>& enemyLayer,
                                                   const std::shared_ptr<platform::Group>& bulletLayer,
                                                   const std::shared_ptr<platform::Group>& obstacleLayer,
                                                   const std::shared_ptr<platform::Group>& itemLayer) {
    (void)moduleOf(engine);  // the tables are read when the module first loads
    auto m = std::make_shared<WavesManager>(engine);
    m->enemyLayer = enemyLayer;
    m->bulletLayer = bulletLayer;
    m->obstacleLayer = obstacleLayer;
    m->itemLayer = itemLayer;
    // The hooks hold a weak pointer, so they do not keep the manager alive by themselves.
    std::weak_ptr<WavesManager> weak = m;
    mvlibrary::MVGameObject::addFeaturesTo(engine, m,
                                           {.onStart =
                                                [weak](mvlibrary::GameObject&, mv::Args args) {
                                                    if (auto s = weak.lock()) s->onStart(args);
                                                },
                                            .onStop =
                                                [weak](mvlibrary::GameObject&, mv::Args) {
                                                    if (auto s = weak.lock()) s->onStop();
                                                }},
                                           runSignals());
    return m;
}

double WavesManager::scrollTime() const {
    return currentWave ? currentWave->number("scrollTime", 10000) : 10000;
}

void WavesManager::onStart(mv::Args args) {
    player = mv::arg(args, 0).as<Vehicle>();
    enemyProgression = mv::arg(args, 1).numberOr(1);
    // The iterator has to exist before beginWave(), which returns at once without one. A new one
    // on every start puts the run back at step 1.
    iterator = WavesIterator::create(engine_);
    beginWave();
}

void WavesManager::onStop() {
    currentWave.reset();
    iterator.reset();
    enemyProgression.reset();
    player.reset();
}

double WavesManager::delayOf(const char* field) {
    const mv::TablePtr range = currentWave->table(field);
    // Rounding inwards keeps the whole number inside the range: 1200.5 to 1800.7 is drawn from
    // 1201 to 1800. A missing range counts as 0 to 0. currentWave must be set.
    const auto lo = static_cast<std::int64_t>(std::ceil(rangeMin(range)));
    const auto hi = static_cast<std::int64_t>(std::floor(rangeMax(range)));
    return static_cast<double>(engine_.random().range(lo, hi));
}

void WavesManager::beginWave() {
    if (!iterator) return;
    currentWave = iterator->next();
    mv::check(currentWave != nullptr, "WavesManager: the progression of \"waves\" is empty");
    // The difficulty is raised before the timers of this wave can draw an enemy: starting at 3
    // with an increase of 1, the first wave already draws at 4.
    enemyProgression = enemyProgression.value_or(1) + currentWave->number("increaseEnemyProgressionBy");
    // Args points at this value, so it needs a name that lasts through the call.
    const mv::Value scroll = scrollTime();
    notifyIngame(engine_, "scrollTimeChanged", mv::Args(&scroll, 1));
    std::weak_ptr<WavesManager> weak = std::static_pointer_cast<WavesManager>(shared_from_this());
    const auto arm = [&](const char* timer, double delay, void (WavesManager::*spawn)()) {
        startTimer(mv::Value(timer), delay, [weak, spawn](mv::Args) {
            if (auto s = weak.lock(); s && s->currentWave) ((*s).*spawn)();
        });
    };
    // As these replace pending timers, a spawn whose drawn delay is longer than the wave does not
    // happen: with a duration of 5000 and a delay of 6000, the next wave starts that timer over.
    arm("nextWave", currentWave->number("duration"), &WavesManager::beginWave);
    arm("enemySpawn", delayOf("enemySpawnDelay"), &WavesManager::spawnEnemy);
    arm("obstacleSpawn", delayOf("obstacleSpawnDelay"), &WavesManager::spawnObstacle);
    arm("coinSpawn", delayOf("coinSpawnDelay"), &WavesManager::spawnCoins);
}

void WavesManager::spawnEnemy() {
    const auto s = mvlibrary::screen::currentScreen(engine_);
    const std::string model =
        drawModel(engine_, weightsFor(enemyProgressionTable(engine_), enemyProgression.value_or(1)));
    const mv::TablePtr type = enemyTypesTable(engine_)->table(model);
    mv::check(type != nullptr, "WavesManager: \"enemyTypes\" has no " + model);
    auto config = mv::record({{"assets", model}, {"obstacleHp", 1}});
    for (const char* field : {"normalHp", "coinsOnDeath", "score", "bulletDamage"})
        config->set(field, type->get(field));
    auto enemy = Vehicle::create(engine_, mv::Value(config), VehicleSide::Enemy);
    // A full width left of the screen and a full height above it, the enemy starts out of sight.
    // Its size is taken from the built vehicle, so placing comes after create().
    enemy->x = s.screenLeft - enemy->width();
    enemy->y = s.screenTop - enemy->height();
    enemyLayer->insert(enemy);
    // Two separate draws, so an enemy may shoot, carry, do both or neither. Taking them in
    // statements of their own fixes their order, which C++ would leave open among call arguments.
    const bool shoots = engine_.random().next() < currentWave->number("chanceOfStrongEnemy");
    const bool carries = engine_.random().next() < currentWave->number("chanceOfItemEnemy");
    auto controller = EnemyController::create(engine_, enemy, bulletLayer, itemLayer, shoots, carries, player,
                                              std::static_pointer_cast<WavesManager>(shared_from_this()));
    enemy->controller = controller;
    enemy->gameObject_start();
    controller->gameObject_start();
    std::weak_ptr<WavesManager> weak = std::static_pointer_cast<WavesManager>(shared_from_this());
    startTimer(mv::Value("enemySpawn"), delayOf("enemySpawnDelay"), [weak](mv::Args) {
        if (auto m = weak.lock(); m && m->currentWave) m->spawnEnemy();
    });
}

void WavesManager::spawnObstacle() {
    const auto s = mvlibrary::screen::currentScreen(engine_);
    const mv::TablePtr gapRange = currentWave->table("obstacleGapSize");
    const double lo = rangeMin(gapRange), hi = rangeMax(gapRange);
    // Evenly spread and, unlike the delays, not rounded: 40 to 100 with a draw of 0.5 gives 70,
    // measured inwards from the top or bottom edge the column belongs to.
    const double gap = lo + engine_.random().next() * (hi - lo);
    auto [column, isTop] = Obstacle::create(engine_);
    column->y = isTop ? s.screenTop + gap : s.screenBottom - gap;
    column->x = s.screenRight + column->width();
    obstacleLayer->insert(column);
    column->gameObject_start();
    column->setScrollTime(scrollTime());
    std::weak_ptr<WavesManager> weak = std::static_pointer_cast<WavesManager>(shared_from_this());
    startTimer(mv::Value("obstacleSpawn"), delayOf("obstacleSpawnDelay"), [weak](mv::Args) {
        if (auto m = weak.lock(); m && m->currentWave) m->spawnObstacle();
    });
}

void WavesManager::spawnCoins() {
    const auto s = mvlibrary::screen::currentScreen(engine_);
    // The draw is kept to the middle 80 percent of the screen: at a height of 320 the offset from
    // the top runs from 32 up to 288.
    const double y = s.screenTop + (0.1 + engine_.random().next() * 0.8) * s.screenHeight;
    const auto count = [this](const char* lo, const char* hi) {
        return static_cast<int>(engine_.random().range(static_cast<std::int64_t>(runConstant(engine_, lo)),
                                                       static_cast<std::int64_t>(runConstant(engine_, hi))));
    };
    const int columns = count("kCoinColumnsMin", "kCoinColumnsMax");
    const int rows = count("kCoinRowsMin", "kCoinRowsMax");
    // Read once so that the whole swarm starts with the same scroll time.
    const double scroll = scrollTime();
    for (auto& row : Coin::newSwarm(engine_, s.screenRight + 10, y, columns, rows, 15))
        for (auto& coin : row) {
            itemLayer->insert(0, coin);
            coin->gameObject_start(scroll);
        }
    std::weak_ptr<WavesManager> weak = std::static_pointer_cast<WavesManager>(shared_from_this());
    startTimer(mv::Value("coinSpawn"), delayOf("coinSpawnDelay"), [weak](mv::Args) {
        if (auto m = weak.lock(); m && m->currentWave) m->spawnCoins();
    });
}

}  // namespace game::run
