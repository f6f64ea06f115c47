#pragma once
// A staged moment of a run, as the run controller would build it: the sliding background, the
// despawner and the walls, three columns, the player's chopper with its magnet and weapon, enemies
// facing left on station joints, bullets of several patterns, a coin swarm, a gem and the three
// power-ups, two of them pulled by the magnet. The screenshot test and the frame benchmark share it.

#include "game/app/Constants.h"
#include "game/run/Bullet.h"
#include "game/run/Pickup.h"
#include "game/run/PlayField.h"
#include "game/run/ScreenGameConstants.h"
#include "game/run/Vehicle.h"
#include "game/run/Weapon.h"
#include "mvlibrary/core/MVNotification.h"
#include "mvlibrary/core/MVScreenDimensions.h"
#include "platform/app/Engine.h"
#include "platform/display/DisplayFactory.h"
#include "platform/physics/Physics.h"

#include <cmath>
#include <memory>
#include <vector>

namespace staged {

struct Field {
    std::shared_ptr<platform::Group> group, bullets, enemies, players, items, obstacles;
    std::shared_ptr<game::run::ScrollingBackground> background;
    std::shared_ptr<game::run::Despawner> despawner;
    std::shared_ptr<game::run::Wall> wall;
    std::shared_ptr<game::run::Vehicle> player;
    std::vector<std::shared_ptr<game::run::Vehicle>> enemyList;
    std::vector<std::shared_ptr<game::run::Obstacle>> columns;
    std::vector<std::shared_ptr<platform::TouchJoint>> stations;
    std::vector<std::shared_ptr<game::run::Weapon>> weapons;

    // Everything the staging counts: enemies, bullets and pickups.
    std::size_t entities() const {
        return enemies->numChildren() + bullets->numChildren() + items->numChildren();
    }

    void stop() {
        for (auto& w : weapons)
            w->gameObject_stop();
        group->removeSelf();
    }
};

inline void announce(platform::Engine& engine, double scrollTime) {
    const mv::Value t = scrollTime;
    mvlibrary::NotificationCentre::defaultCentre(engine)->notify(mv::list({"kIngame", "scrollTimeChanged"}),
                                                                 mv::Args(&t, 1));
}

// Fires one shot of a pattern from the player's gun, as its weapon would.
inline void volley(platform::Engine& engine, Field& f, const char* key, const char* bullet, double dy) {
    auto w = game::run::Weapon::create(
        engine, f.bullets, f.player,
        platform::Point{f.player->weaponOffsets().x, f.player->weaponOffsets().y + dy},
        mv::Value(mv::record({{"assets", key}, {"bullet", bullet}, {"shootDelay", 100000}})));
    w->gameObject_start();
    f.weapons.push_back(w);
}

inline Field stage(platform::Engine& engine) {
    using namespace game::run;
    const auto s = mvlibrary::screen::currentScreen(engine);
    Field f;
    f.group = engine.display().newGroup();
    f.background = ScrollingBackground::create(engine);
    f.background->x = s.centerX;
    f.background->y = s.screenBottom;
    f.group->insert(f.background);
    f.despawner = Despawner::create(engine);
    f.group->insert(f.despawner);
    f.wall = Wall::create(engine);
    f.group->insert(f.wall);
    for (auto* layer : {&f.bullets, &f.enemies, &f.players, &f.items, &f.obstacles}) {
        *layer = engine.display().newGroup(f.group.get());
    }
    f.background->gameObject_start();
    f.despawner->gameObject_start();
    f.wall->gameObject_start();
    announce(engine, 6000);

    // Columns: one standing with its passage above, one hanging, one coming in.
    const struct {
        bool isTop;
        double x, gap;
    } columns[] = {
        {true, s.centerX + 20, 170}, {false, s.centerX + 110, 210}, {true, s.screenRight + 30, 200}};
    for (const auto& c : columns) {
        auto column = Obstacle::create(engine, c.isTop);
        column->x = c.x;
        column->y = c.isTop ? s.screenTop + c.gap : s.screenBottom - c.gap;
        f.obstacles->insert(column);
        column->gameObject_start();
        column->setScrollTime(6000);
        f.columns.push_back(column);
    }

    // The player's chopper at its fixed x, with its magnet.
    f.player = Vehicle::create(
        engine,
        mv::Value(
            mv::record({{"assets", "kPlayerB2"}, {"normalHp", 20}, {"obstacleHp", 3}, {"magnetRadius", 30}})),
        VehicleSide::Player);
    f.player->x = runConstant(engine, "kPlayerStartX");
    f.player->y = s.centerY + 10;
    f.players->insert(f.player);
    f.player->weapon =
        Weapon::create(engine, f.bullets, f.player, f.player->weaponOffsets(),
                       mv::Value(mv::record({{"assets", "kWeaponMachineGun"}, {"shootDelay", 150}})));
    f.player->gameObject_start();
    f.player->updateMagnet(runConstant(engine, "kPickupMagnetSpecialRadius") * 0.25);

    // Enemies held on their stations, in two files on the right.
    const char* models[] = {"kEnemyA1", "kEnemyB2", "kEnemyC1", "kEnemyD2",
                            "kEnemyE1", "kEnemyA2", "kEnemyC2", "kEnemyE2"};
    for (int i = 0; i < 8; ++i) {
        auto e = Vehicle::create(engine, mv::Value(mv::record({{"assets", models[i]}, {"normalHp", 1000}})),
                                 VehicleSide::Enemy);
        e->x = s.screenRight - 40 - (i % 2) * 55;
        e->y = s.screenTop + 40 + i * 32;
        f.enemies->insert(e);
        e->gameObject_start();
        e->body()->setSensor(true);
        e->body()->setLinearDamping(runConstant(engine, "kEnemyDamping"));
        f.stations.push_back(engine.physics().newTouchJoint(e.get(), e->x, e->y, {.maxForce = 1000}));
        f.enemyList.push_back(e);
    }

    // A swarm of coins, a gem, the three power-ups; two of the power-ups inside the magnet's reach.
    for (auto& row : Coin::newSwarm(engine, s.centerX - 20, s.screenTop + 60, 6, 3, 15))
        for (auto& coin : row) {
            f.items->insert(coin);
            coin->gameObject_start(6000);
        }
    auto gem = Gem::create(engine);
    gem->x = s.centerX + 65;
    gem->y = s.screenBottom - 40;
    f.items->insert(gem);
    gem->gameObject_start(6000);
    const mv::TablePtr configs = pickupConfigs(engine);
    const platform::Point at[] = {{s.centerX + 70, s.centerY + 40},
                                  {f.player->x + 45, f.player->y - 35},
                                  {f.player->x + 40, f.player->y + 40}};
    for (std::size_t i = 0; i < 3; ++i) {
        auto p = Pickup::create(engine, configs->get(static_cast<std::int64_t>(i + 1)));
        p->x = at[i].x;
        p->y = at[i].y;
        f.items->insert(p);
        p->gameObject_start(6000);
    }
    return f;
}

// Shots of several patterns from the player's gun, and the enemies' answers flying at it.
inline void fire(platform::Engine& engine, Field& f) {
    using namespace game::run;
    volley(engine, f, "kWeaponWave", "kBulletSmallRoundBlue", 0);
    volley(engine, f, "kWeaponBeam", "kBulletLaserPurple", -20);
    volley(engine, f, "kWeaponFlame", "kBulletFlame", 25);
    volley(engine, f, "kSideWeaponAlien", "kBulletGlowingGreen", -45);
    for (int i = 0; i < 4; ++i) {
        const auto& e = f.enemyList[static_cast<std::size_t>(2 * i)];
        auto b = Bullet::create(
            engine,
            mv::Value(mv::record({{"bulletType", "enemy"},
                                  {"assets", i % 2 ? "kBulletGlowingGreen" : "kBulletMediumRoundRed"}})));
        b->x = e->x - 40;
        b->y = e->y;
        f.bullets->insert(b);
        b->gameObject_start(1);
        const double a = std::atan2(f.player->y - b->y, f.player->x - b->x);
        b->body()->setLinearVelocity(250 * std::cos(a), 250 * std::sin(a));
    }
}

// More of the same for a heavier frame: per step one more enemy on its station, one coin and one
// enemy bullet, spread over the right half of the screen.
inline void thicken(platform::Engine& engine, Field& f, int steps) {
    using namespace game::run;
    const auto s = mvlibrary::screen::currentScreen(engine);
    for (int i = 0; i < steps; ++i) {
        const double x = s.centerX + 30 + (i % 6) * 35, y = s.screenTop + 20 + (i / 6) * 45;
        auto e = Vehicle::create(engine, mv::Value(mv::record({{"assets", "kEnemyB1"}, {"normalHp", 1000}})),
                                 VehicleSide::Enemy);
        e->x = x;
        e->y = y;
        f.enemies->insert(e);
        e->gameObject_start();
        e->body()->setSensor(true);
        f.stations.push_back(engine.physics().newTouchJoint(e.get(), x, y, {.maxForce = 1000}));
        f.enemyList.push_back(e);
        auto coin = Coin::create(engine);
        coin->x = x + 15;
        coin->y = y + 20;
        f.items->insert(coin);
        coin->gameObject_start(6000);
        auto b = Bullet::create(engine, mv::Value(mv::record({{"bulletType", "enemy"}})));
        b->x = x - 20;
        b->y = y;
        f.bullets->insert(b);
        b->gameObject_start(1);
        b->body()->setLinearVelocity(-120, 0);
    }
}

}  // namespace staged
