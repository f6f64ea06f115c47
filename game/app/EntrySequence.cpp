/*
 * Brings the program from a bare engine to its home scene in one fixed order of steps.
 * runEntrySequence loads modules as loosely typed values and passes them to the callbacks in
 * StartupCalls; programStartupCalls supplies callbacks that cast each value to its concrete class
 * and do nothing when the cast fails. Loads before startLibrary use the engine's loader, later
 * ones the library's. Two pieces go on working after the sequence returns: a frame step that
 * reports damaged saves, and a system-event handler that reschedules reminders. Both hold the
 * engine by reference, so it must outlive them.
 */
#include "game/app/EntrySequence.h"

#include "game/app/Constants.h"
#include "game/app/MVConfig.h"
#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/economy/MVPlayerLevelManager.h"
#include "mvlibrary/engagement/MVFBService.h"
#include "mvlibrary/media/MVAudio.h"
#include "mvlibrary/services/MVAnalytics.h"
#include "mvlibrary/services/MVLocalNotifications.h"
#include "mvlibrary/services/MVRegister.h"
#include "mvlibrary/store/MVTableToFile.h"
#include "mvlibrary/store/MVVersion.h"
#include "mvlibrary/ui/MVLoadingScreen.h"
#include "platform/app/Scenes.h"
#include "platform/core/Events.h"
#include "platform/core/Modules.h"
#include "platform/core/Print.h"
#include "platform/device/NativeUI.h"
#include "platform/device/Store.h"
#include "platform/display/DisplayFactory.h"
#include "platform/display/Renderer.h"
#include "platform/physics/Physics.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace game {

namespace {

constexpr double kBasicReminderDelay = 518400;  // six days, in seconds

// A load through the engine's own loader, before the library's is installed: a failure is
// printed and answered as nothing, so an absent module never stops the start-up.
mv::Value engineLoad(platform::Engine& engine, const std::string& name) {
    // Only exceptions derived from std::exception are turned into nothing; anything else thrown by
    // a module still leaves the start-up sequence.
    try {
        return engine.modules().require(name);
    } catch (const std::exception& e) {
        platform::print(engine, e.what());
    }
    return {};
}

// Joins the two parts with no separator, so the prefix must end in its own dot: "Configs." and
// "GTMItemData" give "Configs.GTMItemData". It goes through the library's loader and therefore
// belongs after step 5.
mv::Value gameLoad(platform::Engine& engine, std::string_view prefix, std::string_view module) {
    return mvlibrary::require(engine, std::string(prefix) + std::string(module));
}

}  // namespace

// Splits the current time into local date fields, moves them to the next day, sets the hour and
// minute, and subtracts now from the result. At 20:15:30 with no clock change ahead, morning is
// 07:00:30 tomorrow, 38700 seconds away, and night is 22:00:30 tomorrow, 92700 seconds away. At
// 06:00 the morning reminder is still tomorrow's, 25 hours away, not the one an hour later.
ReminderDelays reminderDelays(double nowEpochSeconds) {
    // Whole seconds, as the platform's date functions count them.
    const double now = std::floor(nowEpochSeconds);
    platform::DateFields next = platform::WallClock::toLocal(now);
    // The day is not wrapped here: on the 31st fromLocal receives day 32 and the month unchanged.
    next.day += 1;
    next.hour = 7;
    next.min = 0;
    const double morning = platform::WallClock::fromLocal(next);
    // Reuses the fields already moved to the next day, so both reminders fall on the same date;
    // adding another day here would separate them.
    next.hour = 22;
    const double night = platform::WallClock::fromLocal(next);
    return {kBasicReminderDelay, morning - now, night - now};
}

// The returned handler owns copies of the callbacks, the notifications value and the config table,
// so the caller's may go away, but the engine is captured by reference. The delays are worked out
// at each event rather than once at start-up, because they count from the moment the player
// leaves.
mv::Value makeSystemEventHandler(platform::Engine& engine, ReminderCalls calls, mv::Value notifications,
                                 mv::TablePtr config) {
    return [&engine, calls = std::move(calls), notifications = std::move(notifications),
            config = std::move(config)](mv::Args args) {
        const mv::TablePtr event = mv::arg(args, 0).tableOr(nullptr);
        // A first argument that is not a table ends the handler here, before any field of the
        // event is read.
        if (!event || notifications.isNil()) return;
        const std::string type = event->string("type");
        if (type != "applicationSuspend" && type != "applicationExit") return;

        if (calls.clearBadge) calls.clearBadge(notifications);
        // Cancelling comes before scheduling. Suspend and exit can both occur, and suspends
        // repeat, so without it each event would add another set of reminders to the pending ones.
        if (calls.unregisterAll) calls.unregisterAll(notifications);
        if (!config || !calls.registerIfEnabled) return;
        const ReminderDelays delays = reminderDelays(engine.wallClock().now());
        const std::pair<const char*, double> reminders[] = {
            {"BasicLocalNotification", delays.basic},
            {"MorningNotification", delays.morning},
            {"NightNotification", delays.night},
        };
        // A record absent from the config leaves out just that reminder; the others are still
        // scheduled.
        for (const auto& [record, delay] : reminders) {
            if (const mv::TablePtr info = config->table(record))
                calls.registerIfEnabled(notifications, info, delay);
        }
    };
}

namespace {

// What a saved file holds, as the player knows it.
std::string whatItHolds(const std::string& fileName) {
    static const std::pair<const char*, const char*> kNames[] = {
        {"MVCreditsFile.json", "Your coins and gems"},
        {"MVProductsFile.json", "Your upgrades and purchases"},
        {"MVSettingsFile.json", "Your level, daily reward and settings"},
        {"saves.sqlite", "Your choppers and weapons"},
        {"dailyrewardalarms.json", "The daily reward's timing"},
        {"MVShopFile.json", "The shop's record of store purchases"},
        {"store-account.json", "The store's record of your purchases"},
    };
    // The file name must match exactly; a file not in the table is still reported, under its raw
    // name.
    for (const auto& [file, words] : kNames)
        if (fileName == file) return words;
    return "Saved data (" + fileName + ")";
}

// Gives text such as "05 Mar 2024 at 14:30", dropping fractions of a second. If the time cannot be
// converted, the buffer keeps its initial empty string and the result is empty.
std::string localDateTime(double seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local{};
    char text[64] = "";
    if (localtime_r(&t, &local)) std::strftime(text, sizeof text, "%d %b %Y at %H:%M", &local);
    return text;
}

}  // namespace

// Builds one line per distinct file while noting whether anything was restored and anything lost.
// Those two flags choose the title and the closing sentence: one file restored and one lost gives
// "Saved data restored", with the loss told in its own line; "Saved data lost" appears when
// nothing was restored.
std::pair<std::string, std::string> restoredSavesAlert(const std::vector<RestoredSave>& saves) {
    std::vector<std::string> told;
    std::string lines;
    bool anyRestored = false, anyLost = false;
    for (const RestoredSave& save : saves) {
        // The first entry for a file decides its line; later entries with the same name are
        // ignored, even if their outcome differs.
        if (std::find(told.begin(), told.end(), save.fileName) != told.end()) continue;
        told.push_back(save.fileName);
        lines += "\n" + whatItHolds(save.fileName);
        if (save.restored) {
            lines += ": restored from the copy of " + localDateTime(save.copyTime) + ".";
            anyRestored = true;
        } else {
            lines += ": could not be restored and starts again.";
            anyLost = true;
        }
    }
    if (told.empty()) return {};
    std::string message = "Some saved data was damaged." + lines;
    if (anyRestored) message += "\nWhat happened after a copy was made is lost.";
    return {anyLost && !anyRestored ? "Saved data lost" : "Saved data restored", message};
}

namespace {

// Shows the restorations the player has not seen in one alert at the first frame on which the first
// screen is the current one, and those found later (a document read by a later screen) at the first
// frame after that with no alert up. Each stays on the disk until its alert is answered.
void tellRestoredSavesOnFirstScreen(platform::Engine& engine) {
    // State kept between frames. It is held through a shared pointer, so copies of the step's
    // closure still share one count. told is the number of entries at the front of the store's
    // restoration list that have already been put in an alert.
    struct Telling {
        bool firstScreen = false, storeRecordNoted = false;
        std::size_t told = 0;
        std::weak_ptr<mvlibrary::MVTableToFile> store;  // looked up once, not every frame
    };
    auto telling = std::make_shared<Telling>();
    telling->store = mvlibrary::MVTableToFile::of(engine);
    engine.addFrameStep(platform::FramePhase::EnterFrame, [&engine, telling](double) {
        // The weak pointer keeps this step from extending the store's life; once the store is
        // gone, each frame returns here.
        const auto store = telling->store.lock();
        if (!store) return;
        // Done once, and ahead of the screen check, so the store's own record joins the list
        // before the first alert is put together. The file store takes the notice before the
        // engine's store is told it was noted; the other order could lose it in between.
        if (!telling->storeRecordNoted) {
            if (const auto& record = engine.store().recordRestoration()) {
                store->noteRestoration({"store-account.json", record->restored, record->copyTime});
                engine.store().restorationNoted();  // the file store's notice holds it from here
            }
            telling->storeRecordNoted = true;
        }
        // The flag latches: after the home scene has been current once, later finds are told on
        // whichever scene is open.
        if (!telling->firstScreen && engine.scenes().currentSceneName() != homeScreenZekFile) return;
        telling->firstScreen = true;
        const auto& restorations = store->restorations();
        // While another alert is up, told stays unchanged, so the same entries are tried again on
        // the next frame.
        if (restorations.size() <= telling->told || engine.nativeUI().currentAlert()) return;
        std::vector<RestoredSave> saves;
        for (std::size_t i = telling->told; i < restorations.size(); ++i)
            saves.push_back({restorations[i].fileName, restorations[i].restored, restorations[i].copyTime});
        // Advanced before the alert opens so that the following frames do not announce these
        // entries again. With told at 1 and three restorations, entries 1 and 2 go into the alert
        // and both told and upTo become 3.
        const std::size_t upTo = telling->told = restorations.size();
        const auto [title, message] = restoredSavesAlert(saves);
        platform::print(engine, title + ": " + message);
        const std::weak_ptr<mvlibrary::MVTableToFile> weak = store;
        // Only a click marks the entries as seen; an alert that ends in another way leaves them
        // unmarked. The captured count covers just what this alert showed, so a save found damaged
        // while it is open is not marked along with it.
        engine.nativeUI().showAlert(title, message, {"OK"}, [weak, upTo](const mv::TablePtr& answer) {
            const auto s = weak.lock();
            if (s && answer && answer->string("action") == "clicked") s->seen(upTo);
        });
    });
}

// The catalogue's store products as the store's console lists them: titles and prices are the store's.
std::vector<platform::StoreProduct> storeListings(const mv::TablePtr& catalogue) {
    static constexpr double kPrices[] = {0.99, 2.99, 4.99, 9.99, 19.99};
    std::vector<platform::StoreProduct> listings;
    // The catalogue is used without a null check, so callers must pass a real table. Records
    // without a text productId are skipped and get no listing.
    catalogue->forEach([&](const mv::Value& name, const mv::Value& record) {
        const mv::TablePtr p = record.tableOr(nullptr);
        if (!p || !p->get("productId").isString()) return;
        // Only the first purchase credit, at index 1, shapes the title; further ones are not
        // looked at.
        const mv::TablePtr grant =
            p->table("purchaseCredits") ? p->table("purchaseCredits")->table(1) : nullptr;
        const std::string credit = grant ? grant->string("name") : std::string();
        const long long quantity = grant ? static_cast<long long>(grant->number("quantity")) : 0;
        const std::string key = name.toString();
        // The last character of the catalogue key picks the price. A key ending in 3 gives tier 2
        // and 4.99; one ending in 0 gives -1, clamped to 0.99; one ending in 9 gives 8, clamped to
        // 19.99. A key without a final digit takes tier 1, 2.99.
        const int tier = std::isdigit(static_cast<unsigned char>(key.back())) ? key.back() - '1' : 1;
        const double price = kPrices[std::clamp(tier, 0, 4)];
        char localized[32];
        std::snprintf(localized, sizeof localized, "$%.2f", price);
        // The title for a product that grants neither of the two currencies, including one with no
        // credits at all.
        std::string title = "Remove ads";
        if (credit == "kCreditSoftCurrency") title = std::to_string(quantity) + " coins";
        if (credit == "kCreditHardCurrency") title = std::to_string(quantity) + " gems";
        listings.push_back(
            {p->string("productId"), title, title, price, localized, p->boolean("consumable")});
    });
    return listings;
}

}  // namespace

// Several of these callbacks capture the engine by reference, so the returned set must not be used
// after the engine is gone.
StartupCalls programStartupCalls(platform::Engine& engine) {
    StartupCalls calls;
    calls.library.initDataVersion = [](const mv::Value& version) {
        if (auto v = version.as<mvlibrary::MVVersion>()) v->init();
    };
    calls.library.registerInstall = [](const mv::Value& reg) {
        if (auto r = reg.as<mvlibrary::MVRegister>()) r->registerInstall();
    };
    calls.library.storeProducts = [&engine](const mv::Value& catalogue) {
        // This check is what meets storeListings' need for a real table.
        if (catalogue.isTable()) engine.store().setCatalogue(storeListings(catalogue.table()));
    };
    calls.startSocialService = [](const mv::Value& module) -> mv::Value {
        const auto services = module.as<mvlibrary::MVFBService>();
        if (!services) return {};
        const auto service = services->newService();
        service->start();
        // The started service is handed back so that the sequence can keep it in a global;
        // otherwise the local pointer here would be dropped on return.
        return mv::Value(service);
    };
    calls.setScreenName = [](const mv::Value& analytics, const std::string& name) {
        if (auto a = analytics.as<mvlibrary::MVAnalytics>()) a->setScreenName(name);
    };
    calls.reminders.clearBadge = [](const mv::Value& n) {
        if (auto m = n.as<mvlibrary::MVLocalNotifications>()) m->clearBadge();
    };
    calls.reminders.unregisterAll = [](const mv::Value& n) {
        if (auto m = n.as<mvlibrary::MVLocalNotifications>()) m->unregisterAll();
    };
    calls.reminders.registerIfEnabled = [](const mv::Value& n, const mv::TablePtr& info, double seconds) {
        if (auto m = n.as<mvlibrary::MVLocalNotifications>()) (void)m->registerIfEnabled(info, seconds);
    };
    calls.hideStatusBar = [&engine] { engine.services().setStatusBarVisible(false); };
    calls.setIdleTimer = [&engine](bool enabled) { engine.services().setIdleTimer(enabled); };
    // The engine has a single filter setting, so the minification name is ignored, and every
    // magnification name other than "linear" selects nearest.
    calls.setTextureFilters = [&engine](std::string_view magnification, std::string_view) {
        engine.display().textureFilter =
            magnification == "linear" ? platform::TextureFilter::Linear : platform::TextureFilter::Nearest;
    };
    calls.discardPreviousScenes = [&engine] { engine.scenes().purgeOnSceneChange = true; };
    calls.startPhysics = [&engine](double gravityX, double gravityY) {
        engine.physics().start();
        engine.physics().setGravity(gravityX, gravityY);
    };
    calls.playerLevel = [](const mv::Value& levels, const mv::Value& config) -> std::optional<int> {
        const auto managers = levels.as<mvlibrary::MVPlayerLevelManagers>();
        const mv::TablePtr params = config.tableOr(nullptr);
        // No level, rather than a default one, is answered here, which makes the sequence leave
        // the screen name unset.
        if (!managers || !params) return std::nullopt;
        return managers->make(params)->getLevel();
    };
    // The item modules answer the records {new} and {parse}; the model is what parse answers.
    calls.buildItemModel = [](const mv::Value& items, const mv::Value& parser) -> mv::Value {
        const mv::TablePtr i = items.tableOr(nullptr), p = parser.tableOr(nullptr);
        if (!i || !p || !i->get("new").isFunction() || !p->get("parse").isFunction()) return {};
        return p->get("parse")(i->get("new")());
    };
    calls.playSound = [](const mv::Value& audio, const mv::Value& sound) {
        if (const auto player = audio.as<mvlibrary::MVAudio>()) player->playSound(sound);
    };
    calls.gotoSceneWithLoading = [&engine](const std::string& scene) {
        if (const auto loading = mvlibrary::MVLoadingScreen::of(engine)) loading->gotoSceneWithLoading(scene);
    };
    calls.tellRestoredSaves = [&engine] { tellRestoredSavesOnFirstScreen(engine); };
    return calls;
}

// The order matters: constants precede the library that reads one of them, and the scene policy is
// set before the first scene change. A module that loads as nothing, or an unset callback, skips
// its own step and the rest goes on.
void runEntrySequence(platform::Engine& engine, const StartupCalls& calls) {
    auto& globals = engine.globals();

    // 1. The engine's controls library, under its usual global; the style factory later replaces it
    //    with the library's copy.
    globals.set(std::string(kControlsModule), engineLoad(engine, std::string(kControlsModule)));

    // 2-4. Constants, the engine configuration record and the library's configuration records.
    engineLoad(engine, "Constants");
    engineLoad(engine, "config");
    engineLoad(engine, "MVConfig");

    // 5. The library, its loader first.
    mvlibrary::startLibrary(engine, calls.library);

    // 6. The step after the library: the time-refilled credits and the started social service.
    mvlibrary::loadLibraryGlobal(engine, "MVTrialsManager", "MVTrialsManager");
    if (mv::Value service = mvlibrary::requireLibrary(engine, "MVFBService");
        !service.isNil() && calls.startSocialService) {
        globals.set("fbService", calls.startSocialService(service));
    }

    // 7. The empty default style sheet.
    mvlibrary::require(engine, "MVStyleConfig");

    // 8. The item model from the tag-manager item tables.
    {
        const mv::Value items = gameLoad(engine, configsPath, "GTMItemData");
        const mv::Value parser = gameLoad(engine, configsPath, "ItemDataTableParser");
        if (!items.isNil() && !parser.isNil() && calls.buildItemModel) {
            // The global receives whatever the callback answers, which is nothing when either
            // module lacks its expected function.
            globals.set("GameItemsData", calls.buildItemModel(items, parser));
        }
    }

    // 9. Physics with gravity pointing down.
    if (calls.startPhysics) calls.startPhysics(0, kGravity);

    // 10. The player's level as the analytics screen name.
    {
        const mv::Value levels = mvlibrary::requireLibrary(engine, "MVPlayerLevelManager");
        const mv::Value levelConfig = gameLoad(engine, configsPath, "PlayerLevelManagerConfig");
        const mv::Value analytics = mvlibrary::requireLibrary(engine, "MVAnalytics");
        std::optional<int> level;
        if (!levels.isNil() && !levelConfig.isNil() && calls.playerLevel)
            level = calls.playerLevel(levels, levelConfig);
        if (level && !analytics.isNil() && calls.setScreenName) {
            char name[48];
            // Level 12 gives "PlayerExperienceLevel-12". The fixed part takes 22 characters, so
            // any 32-bit int fits the buffer.
            std::snprintf(name, sizeof name, "PlayerExperienceLevel-%d", *level);
            calls.setScreenName(analytics, name);
        }
    }

    // 11. No status bar; the device stays awake.
    if (calls.hideStatusBar) calls.hideStatusBar();
    if (calls.setIdleTimer) calls.setIdleTimer(false);

    // 12. The reminder notifications and their records.
    const mv::Value notifications =
        mvlibrary::loadLibraryGlobal(engine, "MVLocalNotifications", "MVLocalNotifications");
    const mv::TablePtr notificationsConfig =
        mvlibrary::requireConfig(engine, "MVLocalNotificationsConfig").tableOr(nullptr);

    // 13. Pixel art stays sharp: applies to every image made from here on.
    if (calls.setTextureFilters) calls.setTextureFilters("nearest", "nearest");

    // 14. The background music.
    {
        const mv::Value audio = mvlibrary::requireLibrary(engine, "MVAudio");
        const mv::TablePtr audioConfig = mvlibrary::requireConfig(engine, "MVAudioConfig").tableOr(nullptr);
        // Each lookup tolerates a missing parent, so an absent config, sound table or entry ends
        // in no music rather than a failure.
        const mv::TablePtr sounds = audioConfig ? audioConfig->table("sounds") : nullptr;
        const mv::Value music = sounds ? sounds->get("kBGMGame") : mv::Value();
        if (!audio.isNil() && !music.isNil() && calls.playSound) calls.playSound(audio, music);
    }

    // 15-16. Scenes replace each other; the home scene opens behind the loading screen.
    if (calls.discardPreviousScenes) calls.discardPreviousScenes();
    if (calls.gotoSceneWithLoading) calls.gotoSceneWithLoading(std::string(homeScreenZekFile));

    // The player hears of damaged saves once the first screen is up, whatever read them.
    if (calls.tellRestoredSaves) calls.tellRestoredSaves();

    // 17. Last: the handler that reschedules the reminders on suspend and exit.
    engine.runtime().addEventListener(
        "system", makeSystemEventHandler(engine, calls.reminders, notifications, notificationsConfig));
}

}  // namespace game
