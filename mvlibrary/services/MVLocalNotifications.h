#pragma once
// The reminder notifications: schedules notification records on the device, keeps each occurrence
// inside the record's window of hours of the day (moving it to the window's first hour), switches
// all of them on or off for the player (setting "kMVLocalNotificationsEnabled", read once at load)
// and clears the application's badge.

#include "platform/core/Value.h"

#include <optional>
#include <utility>

namespace platform {
class Engine;
}

namespace mvlibrary {

// What the window check decided for one occurrence.
struct NotificationOutcome {
    bool scheduled = true;
    bool rescheduled = false;  // the window moved the time
    double secondsFromNow = 0;
    mv::TablePtr toRecord() const;
};

class MVLocalNotifications final : public mv::Object {
public:
    static constexpr const char* kEnabledKey = "kMVLocalNotificationsEnabled";

    explicit MVLocalNotifications(platform::Engine& engine) : engine_(engine) {}
    std::string_view typeName() const override { return "MVLocalNotifications"; }

    static std::shared_ptr<MVLocalNotifications> of(platform::Engine& engine);

    // The occurrence i (from 0) at secondsFromNow + i × repeatAfterSeconds, each through the window
    // check; all are handed to the system, or none when any one is refused. Answers whether all were
    // scheduled and the list of outcomes.
    std::pair<bool, mv::TablePtr> registerNotification(const mv::TablePtr& info, double secondsFromNow,
                                                       int repeatTimes = 0, double repeatAfterSeconds = 0);
    // registerNotification when the switch is on; otherwise false and {disabled = true}.
    std::pair<bool, mv::TablePtr> registerIfEnabled(const mv::TablePtr& info, double secondsFromNow,
                                                    int repeatTimes = 0, double repeatAfterSeconds = 0);
    // One notification at a UTC calendar moment; neither the switch nor the window applies.
    void registerUTC(const mv::TablePtr& info, const mv::TablePtr& utcDate);

    static mv::TablePtr formatUTCDate(double epochSeconds);
    mv::TablePtr getUTCDate() const;
    void clearBadge();
    void unregisterAll();

    bool initEnableLocalNotifications();
    bool getEnableLocalNotifications();
    void setEnableLocalNotifications(bool enabled, bool force = false);

    // The window check of an occurrence `delay` seconds after `now` (seconds since the epoch).
    static NotificationOutcome windowCheck(const mv::TablePtr& info, double now, double delay);

private:
    platform::Engine& engine_;
    std::optional<bool> isEnabled_;
};

}  // namespace mvlibrary
