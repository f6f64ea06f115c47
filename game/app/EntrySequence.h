#pragma once
// The entry sequence: the first code the program runs, once, before any event is delivered. It
// loads the constants and configuration records, starts the library, creates the program-wide
// services, builds the item model, sets the display and physics defaults, starts the music, opens
// the home scene and installs the system-event handler that reschedules the reminders.

#include "mvlibrary/core/MVLibrary.h"
#include "platform/app/Engine.h"
#include "platform/core/Value.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace game {

// Delays, in whole seconds from now, of the three reminders scheduled on suspend and exit.
struct ReminderDelays {
    double basic = 0;    // six days
    double morning = 0;  // 07:00 local time of the next day, seconds of now kept
    double night = 0;    // 22:00 local time of the next day, seconds of now kept
};
ReminderDelays reminderDelays(double nowEpochSeconds);

// What the system-event handler calls on the reminder notifications module.
struct ReminderCalls {
    std::function<void(const mv::Value& notifications)> clearBadge;
    std::function<void(const mv::Value& notifications)> unregisterAll;
    std::function<void(const mv::Value& notifications, const mv::TablePtr& info, double secondsFromNow)>
        registerIfEnabled;
};

// The calls the entry sequence makes into engine facilities and into operations of the modules it
// loads. Each is wired by the owner of that facility or module; an unset call is skipped, and a
// module operation is never called when its module answered nothing.
struct StartupCalls {
    mvlibrary::LibraryCalls library;
    // MVFBService.new() and start(); answers the started social service object.
    std::function<mv::Value(const mv::Value& fbServiceModule)> startSocialService;
    // ItemDataTableParser.parse(GTMItemData.new()); answers the item model.
    std::function<mv::Value(const mv::Value& gtmItemData, const mv::Value& itemDataTableParser)>
        buildItemModel;
    // The engine's physics: start it, then set the gravity.
    std::function<void(double gravityX, double gravityY)> startPhysics;
    // MVPlayerLevelManager.new(PlayerLevelManagerConfig):getLevel().
    std::function<std::optional<int>(const mv::Value& levelManager, const mv::Value& levelConfig)>
        playerLevel;
    // MVAnalytics.setScreenName(name).
    std::function<void(const mv::Value& analytics, const std::string& screenName)> setScreenName;
    std::function<void()> hideStatusBar;
    // Off: the device neither dims nor sleeps.
    std::function<void(bool enabled)> setIdleTimer;
    // Display defaults of texture magnification and minification filtering ("nearest").
    std::function<void(std::string_view magnification, std::string_view minification)> setTextureFilters;
    // MVAudio.playSound(sound).
    std::function<void(const mv::Value& audio, const mv::Value& sound)> playSound;
    // The scene manager discards the previous scene whenever another one opens.
    std::function<void()> discardPreviousScenes;
    // The scene manager's change behind the loading screen, with no options.
    std::function<void(const std::string& sceneModule)> gotoSceneWithLoading;
    ReminderCalls reminders;
    // Tells the player, once, when the first screen is up, which saves were found damaged and what
    // was restored.
    std::function<void()> tellRestoredSaves;
};

// The calls wired so far in this build, on `engine`.
StartupCalls programStartupCalls(platform::Engine& engine);

void runEntrySequence(platform::Engine& engine, const StartupCalls& calls);
inline void runEntrySequence(platform::Engine& engine) {
    runEntrySequence(engine, programStartupCalls(engine));
}

// A save found damaged at this start: the file, whether a copy was restored and when that copy was made.
struct RestoredSave {
    std::string fileName;
    bool restored = false;
    double copyTime = 0;  // seconds since the epoch
};
// The alert's title and message in the player's words, one line per save (each file once); an empty
// message when there is nothing to tell. Times are local.
std::pair<std::string, std::string> restoredSavesAlert(const std::vector<RestoredSave>& saves);

// The handler of the engine's "system" events: on "applicationSuspend" and "applicationExit" it
// clears the badge, cancels every reminder and schedules the three reminders of `config` again.
// Without a notifications module it does nothing; without a config record it only clears and cancels.
mv::Value makeSystemEventHandler(platform::Engine& engine, ReminderCalls calls, mv::Value notifications,
                                 mv::TablePtr config);

}  // namespace game
