/*
 * Carries one run from its construction to its settlement. `create` builds the layers and the
 * listener tables, `onStart` equips the player and registers those listeners, and the first touch
 * calls `start`, which swaps the hover controller for the normal one and sets the chronometer and
 * waves going. Signals then drive the scoring methods. The player's destruction leads through a
 * timer to the revive offer, and `onResume` turns its answer into `revive` or `finish`. The flags
 * `active`, `paused_`, `reviveOffered` and `finishing` decide which of these steps may still
 * happen.
 */
#include "game/run/Game.h"

#include "game/app/Constants.h"
#include "game/data/ConfigConstants.h"
#include "game/data/GameItemsData.h"
#include "game/data/ItemFacets.h"
#include "game/run/HudEffect.h"
#include "game/run/ScreenGameConstants.h"
#include "game/run/SideVehicle.h"
#include "game/run/WavesManager.h"
#include "game/run/Weapon.h"
#include "game/run/end/RunEnd.h"
#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/core/MVScreenDimensions.h"
#include "mvlibrary/economy/MVCredits.h"
#include "mvlibrary/economy/MVPlayerLevelManager.h"
#include "mvlibrary/economy/MVUpgradables.h"
#include "mvlibrary/services/MVAnalytics.h"
#include "mvlibrary/ui/MVContentStack.h"
#include "mvlibrary/ui/MVLifeBar.h"
#include "mvlibrary/ui/MVPushButton.h"
#include "mvlibrary/ui/MVText.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"
#include "platform/display/DisplayFactory.h"
#include "platform/physics/Physics.h"

#include <cmath>

namespace game::run {
namespace {

mvlibrary::GameObjectNotifications sceneSignals() {
    return {.pause = "kPauseGame", .resume = "kResumeGame", .stop = "kStopGame"};
}

// The run hears the plain signals of `sceneSignals` itself and passes them on under the separate
// `...GameObjects` names, so its handlers can do their own work before or after the other objects
// react.
void notifyObjects(platform::Engine& engine, std::string_view signal) {
    mvlibrary::NotificationCentre::defaultCentre(engine)->notify(mv::Value(signal));
}

// The equipped item of a type, the default one equipped (and saved) when the slot is empty or holds
// a key the catalogue lacks; null when neither can be had.
GameItemPtr equippedOrDefault(platform::Engine& engine, const std::string& type) {
    const auto model = GameItemsData::of(engine);
    if (!model) return nullptr;
    // An entry whose item is missing counts as an empty slot and falls through to the default.
    if (const auto equipped = model->getEquipped(type); equipped && equipped->item) return equipped->item;
    const mv::TablePtr constants =
        mvlibrary::require(engine, std::string(kConfigConstantsModule)).tableOr(nullptr);
    const mv::TablePtr defaults = constants ? constants->table("defaultEquips") : nullptr;
    const mv::Value key = defaults ? defaults->get(type) : mv::Value();
    if (!key.isString()) return nullptr;
    GameItemPtr item = model->item(key.string());
    if (!item) return nullptr;
    // The item is returned whatever `equip` reports, so the run can use it even when equipping did
    // not succeed.
    if (auto facet = item->equippable()) (void)facet->equip();
    return item;
}

// Never returns null: a missing item, an item without an upgradable facet and a facet without
// level info each give an empty table, so callers can wrap the result without a check.
mv::TablePtr levelInfoOf(const GameItemPtr& item) {
    if (!item) return mv::table();
    auto upgradable = item->upgradable();
    mv::TablePtr info = upgradable ? upgradable->getLevelInfo() : nullptr;
    return info ? info : mv::table();
}

}  // namespace

std::shared_ptr<Game> Game::create(platform::Engine& engine,
                                   const std::shared_ptr<mvlibrary::MVContentStack>& stack) {
    const auto s = mvlibrary::screen::currentScreen(engine);
    // The handlers receive the general `GameObject&` and cast it back; a reference `dynamic_cast`
    // throws if the object is not a `Game`.
    auto g = mvlibrary::MVGameObject::addFeaturesTo(
        engine, std::make_shared<Game>(engine),
        {.onStart = [](mvlibrary::GameObject& o, mv::Args a) { dynamic_cast<Game&>(o).onStart(a); },
         .onStop = [](mvlibrary::GameObject& o, mv::Args) { dynamic_cast<Game&>(o).onStop(); },
         .onPause = [](mvlibrary::GameObject& o, mv::Args a) { dynamic_cast<Game&>(o).onPause(a); },
         .onResume = [](mvlibrary::GameObject& o, mv::Args a) { dynamic_cast<Game&>(o).onResume(a); }},
        sceneSignals());

    // Without the library or its config `playerLevelManager` stays null, and `start` then begins
    // the waves at level 1.
    if (auto managers =
            mvlibrary::requireLibrary(engine, "MVPlayerLevelManager").as<mvlibrary::MVPlayerLevelManagers>())
        if (auto levels = mvlibrary::require(engine, "Configs.PlayerLevelManagerConfig").tableOr(nullptr))
            g->playerLevelManager = managers->make(levels);
    g->config = newGameData();

    // The listener tables below are members of the game, so a shared pointer captured in them
    // would form a cycle and keep the game alive for good. Each callback locks the weak pointer
    // and does nothing once the game is gone.
    std::weak_ptr<Game> weak = g;
    g->firstTouchListener_ = mv::record({{"kInput", mv::record({{"began", mv::Value([weak](mv::Args) {
                                                                     if (auto self = weak.lock())
                                                                         self->start();
                                                                 })}})}});
    auto phases = mv::table();
    phases->set("coinCollected", mv::Value([weak](mv::Args) {
                    if (auto self = weak.lock()) self->collectCoin();
                }));
    phases->set("gemCollected", mv::Value([weak](mv::Args) {
                    if (auto self = weak.lock()) self->collectGem();
                }));
    // The vehicle is read from index 1; a value that is not a `Vehicle` is ignored.
    phases->set("vehicleDestroyed", mv::Value([weak](mv::Args a) {
                    auto self = weak.lock();
                    auto v = mv::arg(a, 1).as<Vehicle>();
                    if (self && v) self->checkVehicleDestroyed(v);
                }));
    // A missing hit point value counts as 0, which would show the player's life bar as empty.
    phases->set("vehicleModifyNormalHp", mv::Value([weak](mv::Args a) {
                    auto self = weak.lock();
                    auto v = mv::arg(a, 1).as<Vehicle>();
                    if (self && v) self->checkModifyVehicleHp(v, mv::arg(a, 2).numberOr(0));
                }));
    // The factor is replaced, not stacked: "started" with 2 and then with 3 leaves 3, and a single
    // "ended" puts it back to 1.
    phases->set("scoreMultiplier", mv::record({{"started", mv::Value([weak](mv::Args a) {
                                                    if (auto self = weak.lock())
                                                        self->scoreMultiplier = mv::arg(a, 1).numberOr(1);
                                                })},
                                               {"ended", mv::Value([weak](mv::Args) {
                                                    if (auto self = weak.lock()) self->scoreMultiplier = 1;
                                                })}}));
    g->inGameListener_ = mv::record({{"kIngame", phases}});

    // Bottom to top: the catcher, the field, the five layers, (the HUD), the cover.
    g->inputManager = InputManager::create(engine);
    g->insert(g->inputManager);
    g->background = ScrollingBackground::create(engine);
    g->background->x = s.centerX;
    g->background->y = s.screenBottom;
    g->insert(g->background);
    g->despawner = Despawner::create(engine);
    g->insert(g->despawner);
    g->wall = Wall::create(engine);
    g->insert(g->wall);
    // Each group is added to the game as it is made, so the order of this list is the drawing
    // order: bullets lie lowest and obstacles highest.
    for (auto* layer : {&g->bulletLayer, &g->enemyLayer, &g->playerLayer, &g->itemLayer, &g->obstacleLayer})
        *layer = engine.display().newGroup(g.get());

    // Needs the layers made above, since it takes four of them; the player's layer is not handed
    // over.
    g->wavesManager =
        WavesManager::create(engine, g->enemyLayer, g->bulletLayer, g->obstacleLayer, g->itemLayer);
    g->hud = Hud::create(engine, stack ? mv::Value(stack) : mv::Value());
    g->insert(g->hud);

    // The config must hold a "chronometer" table, which is used without a check; only its two
    // numbers have fallbacks, 30 and 0.
    const mv::TablePtr settings = g->config->table("chronometer");
    g->chronometer = mvlibrary::chronometersOf(engine)->newChronometer(
        {.tick = settings->number("tick", 30), .initialTime = settings->number("initialTime", 0)});

    // Made last, so the black cover lies over the HUD as well until `onStart` fades it out.
    g->fadeRect = engine.display().newRect(s.centerX, s.centerY, s.screenWidth, s.screenHeight, g.get());
    g->fadeRect->setFillColor(0, 0, 0);
    return g;
}

// The first argument is the content stack. The game keeps it only weakly, so every later use has
// to lock it and cope with null.
void Game::onStart(mv::Args args) {
    contentStack = mv::arg(args, 0).as<mvlibrary::MVContentStack>();
    hud->gameObject_start(mv::arg(args, 0));

    // The member is cleared before the fade begins, so a second start finds no cover and skips
    // this block. The fade waits 30 ms and runs 200 ms, so the cover removes itself after about
    // 230 ms.
    if (fadeRect) {
        auto cover = fadeRect;
        fadeRect.reset();
        platform::TweenParams fade{.time = 200, .delay = 30};
        fade.set("alpha", 0);
        std::weak_ptr<platform::Rect> weakCover = cover;
        fade.onComplete = mv::Value([weakCover](mv::Args) {
            if (auto c = weakCover.lock()) c->removeSelf();
        });
        transitionTo(cover, std::move(fade), mv::Value("fadeRect"));
    }

    background->gameObject_start();
    despawner->gameObject_start();
    wall->gameObject_start();

    // Has to come before the controller is created, because `player` is null until then.
    equipPlayer();

    idleController = PlayerIdleController::create(engine_, player, inputManager->currentInput);
    player->controller = idleController;
    idleController->gameObject_start();

    const mv::Value scroll = 10000.0;
    notifyIngame(engine_, "scrollTimeChanged", mv::Args(&scroll, 1));

    auto centre = mvlibrary::NotificationCentre::defaultCentre(engine_);
    // The two flags record which tables are registered, so that `start` and `onStop` deregister
    // only what is still in place.
    centre->registerListeners(firstTouchListener_);
    firstTouchRegistered_ = true;
    centre->registerListeners(inGameListener_);
    inGameRegistered_ = true;

    // Only reset here; the chronometer starts running in `start`, at the first touch.
    chronometer->reset();
    activate();
}

// Builds the chopper first, because the weapon takes the chopper and its weapon offsets, and the
// drones are started with the chopper as their argument. The level info of each equipped item
// serves as the config of the object made from it.
void Game::equipPlayer() {
    const auto s = mvlibrary::screen::currentScreen(engine_);
    const GameItemPtr vehicleItem = equippedOrDefault(engine_, "vehicle");
    player = Vehicle::create(engine_, mv::Value(levelInfoOf(vehicleItem)), VehicleSide::Player);
    player->x = runConstant(engine_, "kPlayerStartX");
    player->y = s.centerY;
    playerLayer->insert(player);
    player->gameObject_start();

    const GameItemPtr weaponItem = equippedOrDefault(engine_, "weapon");
    player->weapon = Weapon::create(engine_, bulletLayer, player, player->weaponOffsets(),
                                    mv::Value(levelInfoOf(weaponItem)));

    // The side weapon has no default: without one the run has no drones.
    GameItemPtr sideItem;
    if (auto model = GameItemsData::of(engine_))
        if (auto equipped = model->getEquipped("sideweapon"); equipped && equipped->item)
            sideItem = equipped->item;
    if (sideItem) {
        for (auto& drone : SideVehicle::newSwarm(engine_, bulletLayer, mv::Value(levelInfoOf(sideItem)))) {
            // Just below the layer's top-most object: the chopper's banner stays above the drones.
            const std::size_t n = playerLayer->numChildren();
            // With two objects in the layer the first drone goes in at index 1; the layer then
            // holds three, so the next goes in at index 2. The drones thus stack upwards in order
            // while the top object stays on top.
            playerLayer->insert(n > 0 ? n - 1 : 0, drone);
            player->sideVehicles.push_back(drone);
            drone->gameObject_start(mv::Value(player));
        }
    }

    if (auto analytics = mvlibrary::MVAnalytics::of(engine_)) {
        // An item that could not be had is reported as "none", so the three events are sent for
        // every run that has analytics.
        const auto pretty = [](const GameItemPtr& item) {
            return item ? mv::Value(item->pretty()) : mv::Value("none");
        };
        analytics->sendEventHit("Game Start", "Started game with chopper", pretty(vehicleItem));
        analytics->sendEventHit("Game Start", "Started game with weapon", pretty(weaponItem));
        analytics->sendEventHit("Game Start", "Started game with sideweapon", pretty(sideItem));
    }
}

// Resets the tallies of the run, so the early return matters: a second call in the middle of a run
// would otherwise wipe the score and add a second listener.
void Game::activate() {
    if (active) return;
    active = true;
    coins = 0;
    score = 0;
    scoreMultiplier = 1;
    reviveCount = 0;
    lastDeciElapsedSeconds.reset();
    inputManager->gameObject_start();
    std::weak_ptr<Game> weak = std::static_pointer_cast<Game>(self());
    // Kept in a member because `deactivate` must hand the very same value to
    // `removeEventListener`.
    chronometerListener_ = mv::Value([weak](mv::Args a) -> mv::Value {
        auto event = mv::arg(a, 0).tableOr(nullptr);
        if (auto self = weak.lock(); self && event) self->onChronometer(event);
        return false;
    });
    engine_.runtime().addEventListener(mvlibrary::kChronometerEvent, chronometerListener_);
}

// Called by `finish` and again by `onStop`; the check makes the second call do nothing.
void Game::deactivate() {
    if (!active) return;
    active = false;
    chronometer->stop();
    engine_.runtime().removeEventListener(mvlibrary::kChronometerEvent, chronometerListener_);
    inputManager->gameObject_stop();
}

void Game::start() {
    // Set before the chronometer starts, since `onChronometer` drops events until this flag is
    // true.
    firstTouched_ = true;
    if (hud->pauseButton) hud->pauseButton->isVisible = true;
    auto centre = mvlibrary::NotificationCentre::defaultCentre(engine_);
    chronometer->start();
    // Without this, each later touch would run `start` again and replace the controller.
    if (firstTouchRegistered_) centre->deregisterListeners(firstTouchListener_);
    firstTouchRegistered_ = false;

    // The hover controller is stopped before its successor is attached, as both are built on the
    // same player and the same input.
    if (idleController) idleController->gameObject_stop();
    idleController.reset();
    normalController = PlayerNormalController::create(engine_, player, inputManager->currentInput);
    player->controller = normalController;
    normalController->gameObject_start();

    // The waves begin at the step of the enemy mix the player's level has reached.
    const double level = playerLevelManager ? playerLevelManager->getLevel() : 1;
    wavesManager->gameObject_start(mv::Value(player), mv::Value(level));
}

void Game::onChronometer(const mv::TablePtr& event) {
    // The event arrives through the runtime, where other chronometers may report too, so the
    // target is compared by identity.
    if (event->get("target").object().get() != chronometer.get()) return;
    // Before the first touch the chronometer stands still; the event of a pause in the hover counts
    // no time.
    if (!firstTouched_) return;
    // Elapsed seconds become whole tenths: 1.23 s and 1.26 s both give 12, so the second event
    // adds nothing, while 1.31 s gives 13 and adds one step. The time score does not use
    // `scoreMultiplier`.
    const auto tenths = static_cast<long long>(std::floor(chronometer->elapsedTime() * 10));
    if (lastDeciElapsedSeconds && *lastDeciElapsedSeconds == tenths) return;
    score += runConstant(engine_, "kScorePerDeciSecond");
    lastDeciElapsedSeconds = tenths;
    showScore();
}

void Game::showScore() {
    if (hud->scoreText) hud->scoreText->setText(mv::Value(score).toString());
}

// Only counts the coin; the total leaves the run in the tally that `finish` hands over.
void Game::collectCoin() {
    ++coins;
    if (hud->coinsText) hud->coinsText->setText(std::to_string(coins));
}

void Game::collectGem() {
    if (auto credits = mvlibrary::MVCredits::of(engine_)) (void)credits->addCredits("kCreditHardCurrency", 1);
}

// Destroying the player scores nothing and leaves the object in place, because `revive` shows and
// starts the same chopper again. Another vehicle is scored and then removed.
void Game::checkVehicleDestroyed(const std::shared_ptr<Vehicle>& vehicle) {
    if (vehicle == player) {
        onPlayerDestroyed();
        return;
    }
    // Rounded down after multiplying: a score of 15 at factor 1.5 is 22.5 and adds 22. A vehicle
    // without a score adds 0 but still shows its label.
    const double amount = std::floor(scoreMultiplier * vehicle->config->number("score", 0));
    score += amount;
    showScore();
    // The order is fixed by the HUD's listener, which reads config, x and y. The position is taken
    // before the vehicle is removed.
    const mv::Value effect[] = {mv::Value(scoreLabelEffect(engine_, amount)), vehicle->x, vehicle->y};
    mvlibrary::NotificationCentre::defaultCentre(engine_)->notify(mv::Value("kHudEffect"),
                                                                  mv::Args(effect, 3));
    vehicle->removeSelf();
}

void Game::onPlayerDestroyed() {
    // The rest of the run goes on for a second; the timer is the controller's, so it pauses with it.
    std::weak_ptr<Game> weak = std::static_pointer_cast<Game>(self());
    startTimer(1000, mv::Value([weak](mv::Args) {
                   if (auto me = weak.lock()) me->showRevivePopup();
               }));
}

void Game::showRevivePopup() {
    auto stack = contentStack.lock();
    // The run may have been settled or its stack released while the timer ran, so both are checked
    // again here.
    if (!stack || finishing) return;
    // Set before the offer is made, because `onResume` treats an answer as a plain resume while
    // this is false.
    reviveOffered = true;
    offerRevive(*stack, reviveCount);
}

// Restarts the chopper, then its drones, then its controller. `onResume` calls it after the world
// is running again.
void Game::revive() {
    player->isVisible = true;
    player->gameObject_start();
    for (const auto& side : player->sideVehicles) {
        if (auto* g = dynamic_cast<mvlibrary::GameObject*>(side.get()))
            g->gameObject_start(mv::Value(player));
        if (auto* d = dynamic_cast<platform::DisplayObject*>(side.get())) d->isVisible = true;
    }
    // The normal controller is missing only if the first touch never came; otherwise the one made
    // by `start` is reused.
    if (!normalController)
        normalController = PlayerNormalController::create(engine_, player, inputManager->currentInput);
    player->controller = normalController;
    normalController->gameObject_start(mv::Value(true));
    // Read after the chopper has been started again. The bar takes a fraction, so 50 of 100 points
    // shows half, and a full value of 0 is skipped to avoid a division by zero.
    const double full = player->config->number("normalHp", 0);
    if (hud->playerLifeBar && full > 0) hud->playerLifeBar->setValue(player->normalHp / full, true);
    ++reviveCount;
}

void Game::finish() {
    if (finishing) return;
    // Set before anything else, so a repeated call returns at once and a revive timer still
    // pending makes no offer.
    finishing = true;
    deactivate();
    auto stack = contentStack.lock();
    if (!stack) return;
    // A run that ends before its first wave has no current wave and is tallied as wave 0.
    const double wave = wavesManager->currentWave ? wavesManager->currentWave->number("index", 0) : 0;
    (void)finishRun(std::static_pointer_cast<platform::Group>(self()), *this, *stack,
                    RunTally{score, static_cast<double>(coins), reviveCount, static_cast<int>(wave)});
}

// Takes the hit points from the signal, not from the vehicle: 30 of a configured 120 sets the bar
// to 0.25. Other vehicles have no bar here.
void Game::checkModifyVehicleHp(const std::shared_ptr<Vehicle>& vehicle, double normalHp) {
    if (vehicle != player || !hud->playerLifeBar) return;
    const double full = player->config->number("normalHp", 0);
    if (full > 0) hud->playerLifeBar->setValue(normalHp / full, true);
}

void Game::onPause(mv::Args args) {
    paused_ = true;
    // A finger held at the pause is let go first, so the climb control's timers are started before
    // everything pauses (and the engine loop stays silent through the pause).
    inputManager->releaseHeldTouch();
    notifyObjects(engine_, kPauseGameObjects);
    chronometer->pause();
    engine_.physics().pause();
    // A truthy first argument pauses the run without the pause popup. The HUD's button sends no
    // argument, so it brings up the popup.
    const bool noPopup = mv::arg(args, 0).truthy();
    if (noPopup) return;
    auto stack = contentStack.lock();
    if (!stack || !engine_.modules().exists(std::string(popupPauseZekFile))) return;
    // The bottom content is pushed first so that the pause popup comes above it.
    stack->pushContentAndStart(mv::Value(popupBottomZekFile));
    stack->pushContentAndStart(mv::Value(popupPauseZekFile));
}

void Game::onResume(mv::Args args) {
    // "kResumeGame" carries (nil, revive flag): true revives, false declines the offer, and no flag
    // is a plain resume. Once settled, a resume (after a pause in the closing fade) only lets the
    // fade go on.
    const mv::Value flag = mv::arg(args, 1);
    if (finishing) {
        paused_ = false;
        return;
    }
    // Returns before the resume steps below, so the world stays still behind the closing sequence.
    // `paused_` is left set, and `onStop` goes by it when it ends the pause.
    if (reviveOffered && flag.isBoolean() && !flag.boolean()) {
        reviveOffered = false;
        finish();
        return;
    }
    // Worked out before the offer is cleared on the next line. A true flag without a pending offer
    // is a plain resume.
    const bool revived = reviveOffered && flag.isBoolean() && flag.boolean();
    reviveOffered = false;
    paused_ = false;
    engine_.physics().start();
    chronometer->resume();
    notifyObjects(engine_, kResumeGameObjects);
    // Comes last, so the chopper and drones are started in a world that already runs and do not
    // receive the resume signal afterwards.
    if (revived) revive();
}

void Game::onStop() {
    // The physics engine belongs to the platform engine, not to the run, so a pause left in force
    // would outlast it. Objects are resumed before they are told to stop.
    if (paused_) {
        paused_ = false;
        engine_.physics().start();
        chronometer->resume();
        notifyObjects(engine_, kResumeGameObjects);
    }
    notifyObjects(engine_, kStopGameObjects);
    deactivate();
    auto centre = mvlibrary::NotificationCentre::defaultCentre(engine_);
    if (inGameRegistered_) centre->deregisterListeners(inGameListener_);
    if (firstTouchRegistered_) centre->deregisterListeners(firstTouchListener_);
    inGameRegistered_ = firstTouchRegistered_ = false;
    contentStack.reset();
    hud->gameObject_stop();
}

namespace {
// Registers the module while static objects are initialised, before any run exists. The name views
// a whole string literal, so `data()` is null-terminated.
const platform::RegisterModule registration(kGameModule.data(), [](platform::Engine&) {
    return mv::Value(mvlibrary::ContentModule::from(
        [](const std::shared_ptr<mvlibrary::MVContentStack>& stack, mv::Args) -> mvlibrary::ContentPtr {
            return Game::create(stack->engine(), stack);
        }));
});
}  // namespace

}  // namespace game::run
