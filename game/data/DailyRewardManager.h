#pragma once
// The daily reward: one claim per local calendar day, growing over a streak of days (the levels of
// DailyRewardConfig), the first claim on the last level also unlocking the reward's chopper, and a
// whole missed day sending the streak back to day 1.
//
// The streak is the settings record under `settingsKey` {day, active}: `day` the streak day whose
// reward is offered, `active` true while it can be claimed. A claim arms two wall-clock alarms: "start"
// at the next local midnight (the next reward becomes claimable) and "expire" at the midnight after it
// (the streak ends). Midnights are found on the calendar, so days of 23 or 25 hours and days that begin
// after 00:00 come out right.
//
// A claim is one durable step: the credits, the streak record and the alarm schedule are written as
// one joint write, so a kill at any moment leaves the claim whole or not made. A claim whose write fails
// pays nothing, stays claimable and is reported.
//
// A game object built on an empty group that is never shown; alarms fire only while it runs, and
// midnights that passed meanwhile take effect when it starts (or when the application resumes).
// Notifications on the default centre: {"kDailyReward", "started" | "claimed" | "expired"}.

#include "mvlibrary/objects/MVGameObject.h"
#include "mvlibrary/services/MVRealWorldAlarms.h"
#include "platform/core/Value.h"
#include "platform/display/Display.h"

#include <memory>
#include <string_view>

namespace platform {
class Engine;
}

namespace game {

inline constexpr std::string_view kDailyRewardConfigModule = "Configs.DailyRewardConfig";
inline constexpr std::string_view kDailyRewardSignal = "kDailyReward";
inline constexpr std::string_view kDailyRewardAlarmSignal = "kDailyRewardAlarm";

class DailyRewardManager final : public platform::Group, public mvlibrary::GameObject {
public:
    static constexpr std::string_view kDefaultSettingsKey = "kDailyReward";
    static constexpr std::string_view kDefaultFileName = "dailyrewardalarms.json";

    // Configuration: levels (list of credit name -> amount), settingsKey, filename,
    // gameObjectNotifications; completed with the defaults. Without a saved record the streak starts
    // at a claimable day 1 ("expired" posted).
    static std::shared_ptr<DailyRewardManager> create(platform::Engine& engine, const mv::TablePtr& config);
    std::string_view typeName() const override { return "DailyRewardManager"; }

    // The saved record {day, active}; an empty record when there is none.
    mv::TablePtr getData() const;
    // Pays today's reward when it can be claimed. False: nothing was claimable, or the claim could not
    // be saved (reported; nothing paid, still claimable).
    [[nodiscard]] bool claim();
    // Makes the current day's reward claimable.
    void startDailyReward();
    // Resets the streak to a claimable day 1.
    void expireDailyReward();

    const mv::TablePtr& config() const { return config_; }
    const mvlibrary::MVRealWorldAlarmsPtr& alarms() const { return alarms_; }

    // The first moment of the local calendar day `days` after the day of `now`: 00:00:00, or the day's
    // first moment when its clocks skip midnight.
    static double startOfLocalDay(double now, int days);

    DailyRewardManager(platform::Engine& engine, mv::TablePtr config);

private:
    void onStart();
    void onStop();
    void onSystemEvent(const mv::TablePtr& event);
    void writeRecord(const mv::TablePtr& record);
    void post(const char* phase);
    void report(const std::string& text);
    bool hasAlarmsOfItsOwn() const;

    platform::Engine& engine_;
    mv::TablePtr config_;
    std::string key_;
    mvlibrary::MVRealWorldAlarmsPtr alarms_;
    mv::TablePtr alarmListener_;
    mv::Value systemListener_;
    bool listening_ = false;
};

using DailyRewardManagerPtr = std::shared_ptr<DailyRewardManager>;

}  // namespace game
