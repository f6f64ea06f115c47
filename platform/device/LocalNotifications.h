#pragma once
// Local notifications: scheduled for a moment on the wall clock, kept in a file of the documents
// folder so that a later launch still knows what is pending, and delivered by poll() once due.

#include "platform/core/Value.h"
#include "platform/io/Files.h"
#include "platform/time/Clock.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {

struct LocalNotification {
    std::int64_t id = 0;
    double fireAt = 0;  // seconds since the epoch
    std::string alert;
    double badge = 0;
    std::string sound;
    mv::Value custom;  // any JSON-writable value the program hands back to itself

    // {name = "notification", type = "local", id, alert, badge, sound, custom}
    mv::TablePtr toEvent() const;
};

class LocalNotifications {
public:
    // Reads what an earlier launch left pending in `file`; a missing or unreadable file is an empty list.
    LocalNotifications(std::string file, const WallClock& clock);

    // `options`: {alert, badge, sound, custom}. Answers the notification's id.
    std::int64_t scheduleAfter(double seconds, const mv::TablePtr& options);
    // At a calendar moment in UTC: {year, month, day, hour, min (or minute), sec (or second)}.
    std::int64_t scheduleAt(const mv::TablePtr& utcDate, const mv::TablePtr& options);
    // False when no pending notification has that id.
    bool cancel(std::int64_t id);
    void cancelAll();
    // Pending notifications, soonest first.
    std::vector<LocalNotification> pending() const;

    // The per-frame step: every notification whose moment has come leaves the list and goes to
    // `deliver`, soonest first.
    void poll(const std::function<void(const LocalNotification&)>& deliver);

    // The outcome of the last save of the list (every change saves it).
    const IoStatus& saveStatus() const { return saveStatus_; }

    // Seconds since the epoch of a UTC calendar record.
    static double utcSeconds(const mv::TablePtr& date);

private:
    std::int64_t add(double fireAt, const mv::TablePtr& options);
    void save();

    std::string file_;
    const WallClock& clock_;
    std::vector<LocalNotification> pending_;
    std::int64_t nextId_ = 1;
    IoStatus saveStatus_;
};

}  // namespace platform
