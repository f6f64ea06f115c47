/*
 * Schedules local notifications, moving those that fall outside an allowed span of hours and
 * honouring a stored on/off switch. registerIfEnabled tests the switch and passes on to
 * registerNotification, which runs windowCheck on each repeat and hands the whole series to the
 * platform only if none is refused. The switch is read from the settings when the module loads,
 * cached in isEnabled_, and written back on change. Switching it off also cancels what is pending.
 */
#include "mvlibrary/services/MVLocalNotifications.h"

#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/store/MVSettingsFile.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"
#include "platform/device/LocalNotifications.h"
#include "platform/device/SystemInfo.h"
#include "platform/time/Clock.h"

#include <algorithm>
#include <cmath>
#include <ctime>

namespace mvlibrary {

mv::TablePtr NotificationOutcome::toRecord() const {
    mv::TablePtr r = mv::record({{"scheduled", scheduled}, {"secondsFromNow", secondsFromNow}});
    if (rescheduled) r->set("rescheduled", true);
    return r;
}

std::shared_ptr<MVLocalNotifications> MVLocalNotifications::of(platform::Engine& engine) {
    return requireLibrary(engine, "MVLocalNotifications").as<MVLocalNotifications>();
}

// Works out when one notification may fire. With a window from 9 to 21, now at 20:00 and a delay
// of 12600 seconds, the target is 23:30; 9:00 that day is past, so it moves to 9:00 the next day,
// 46800 seconds from now if no clock change falls between.
NotificationOutcome MVLocalNotifications::windowCheck(const mv::TablePtr& info, double now, double delay) {
    NotificationOutcome out;
    out.secondsFromNow = delay;
    const mv::TablePtr window = info ? info->table("timeWindow") : nullptr;
    if (!window) return out;
    const int from = static_cast<int>(window->number("from"));
    const int to = static_cast<int>(window->number("to"));
    const double t = now + delay;
    platform::DateFields local = platform::WallClock::toLocal(t);
    // The end hour is exclusive: with to at 21, 20:59 is inside and 21:00 is not.
    if (from <= local.hour && local.hour < to) return out;

    // To from:00 of that day, or of the next calendar day when that is already past; the next day
    // goes through the local conversion, so a clock change between the two stays right.
    local.hour = from;
    local.min = 0;
    local.sec = 0;
    double moved = platform::WallClock::fromLocal(local);
    // A target before the window, such as 7:15 with from at 9, stays on its own day; only one
    // after it needs the next.
    if (moved < t) {
        local.day += 1;
        moved = platform::WallClock::fromLocal(local);
    }
    out.rescheduled = true;
    // Counted from now, not from the original target, since scheduling takes a delay from the
    // present.
    out.secondsFromNow = std::max(0.0, moved - now);
    // With dontReschedule the notification is refused, but the outcome still tells the time it
    // would have moved to.
    out.scheduled = !window->boolean("dontReschedule");
    return out;
}

// repeatTimes counts the extra ones: a delay of 60 with 2 repeats every 3600 seconds gives 60,
// 3660 and 7260. A negative count still gives one notification.
std::pair<bool, mv::TablePtr> MVLocalNotifications::registerNotification(const mv::TablePtr& info,
                                                                         double secondsFromNow,
                                                                         int repeatTimes,
                                                                         double repeatAfterSeconds) {
    // Taken once, so each outcome in the series is measured from the same whole second.
    const double now = std::floor(engine_.wallClock().now());
    mv::TablePtr outcomes = mv::table();
    std::vector<NotificationOutcome> list;
    bool all = true;
    for (int i = 0; i <= std::max(0, repeatTimes); ++i) {
        // Each repeat is checked on its own, so two that fall in the same closed night can both
        // move to the same opening hour.
        const NotificationOutcome o = windowCheck(info, now, secondsFromNow + i * repeatAfterSeconds);
        all = all && o.scheduled;
        list.push_back(o);
        outcomes->append(o.toRecord());
    }
    if (all && info) {
        const mv::TablePtr options = mv::record(
            {{"alert", info->get("alert")}, {"badge", info->get("badge")}, {"sound", info->get("sound")}});
        // Repeats are all or none: only now that every one is allowed are they handed over.
        for (const NotificationOutcome& o : list)
            engine_.localNotifications().scheduleAfter(o.secondsFromNow, options);
    }
    return {all, outcomes};
}

std::pair<bool, mv::TablePtr> MVLocalNotifications::registerIfEnabled(const mv::TablePtr& info,
                                                                      double secondsFromNow, int repeatTimes,
                                                                      double repeatAfterSeconds) {
    // The second value here is a single record with disabled set, not the list of outcomes that
    // registerNotification returns.
    if (!getEnableLocalNotifications()) return {false, mv::record({{"disabled", true}})};
    return registerNotification(info, secondsFromNow, repeatTimes, repeatAfterSeconds);
}

// Takes an absolute date and goes straight to the platform; neither the time window nor the
// enabled switch is consulted here.
void MVLocalNotifications::registerUTC(const mv::TablePtr& info, const mv::TablePtr& utcDate) {
    if (!info || !utcDate) return;
    engine_.localNotifications().scheduleAt(utcDate, mv::record({{"alert", info->get("alert")},
                                                                 {"badge", info->get("badge")},
                                                                 {"sound", info->get("sound")}}));
}

mv::TablePtr MVLocalNotifications::formatUTCDate(double epochSeconds) {
    // floor rounds times before the epoch down as well: -0.5 becomes -1, where a plain cast would
    // give 0.
    const std::time_t t = static_cast<std::time_t>(std::floor(epochSeconds));
    std::tm tm{};
    gmtime_r(&t, &tm);
    // The C fields count years from 1900 and months, weekdays and year days from 0, so they are
    // shifted here. Epoch 0 gives 1970, month 1, day 1, wday 5 (Thursday, with Sunday as 1) and
    // yday 1.
    return mv::record({{"year", tm.tm_year + 1900},
                       {"month", tm.tm_mon + 1},
                       {"day", tm.tm_mday},
                       {"hour", tm.tm_hour},
                       {"min", tm.tm_min},
                       {"sec", tm.tm_sec},
                       {"wday", tm.tm_wday + 1},
                       {"yday", tm.tm_yday + 1},
                       {"isdst", false}});
}

mv::TablePtr MVLocalNotifications::getUTCDate() const {
    return formatUTCDate(engine_.wallClock().now());
}

void MVLocalNotifications::clearBadge() {
    engine_.services().setBadge(0);
}

void MVLocalNotifications::unregisterAll() {
    engine_.localNotifications().cancelAll();
}

// Notifications count as enabled when nothing is stored or there are no settings. Calling this
// again rereads the stored value over the cached one.
bool MVLocalNotifications::initEnableLocalNotifications() {
    const auto settings = MVSettingsFile::of(engine_);
    const mv::Value stored = settings ? settings->read(kEnabledKey, true) : mv::Value(true);
    isEnabled_ = stored.truthy();
    return *isEnabled_;
}

bool MVLocalNotifications::getEnableLocalNotifications() {
    if (!isEnabled_) return initEnableLocalNotifications();
    return *isEnabled_;
}

void MVLocalNotifications::setEnableLocalNotifications(bool enabled, bool force) {
    // An unchanged value is skipped only once the cache is filled; force writes it again and, when
    // disabling, cancels again.
    if (!force && isEnabled_ && *isEnabled_ == enabled) return;
    isEnabled_ = enabled;
    if (const auto settings = MVSettingsFile::of(engine_)) (void)settings->write(kEnabledKey, enabled);
    // Enabling later does not bring cancelled notifications back; they have to be registered anew.
    if (!enabled) unregisterAll();
}

namespace {

const platform::RegisterModule registration("mvlibrary.MVLocalNotifications", [](platform::Engine& engine) {
    // The program-wide global of the same name is kept when it already exists.
    if (auto existing = engine.globals().get("MVLocalNotifications").as<MVLocalNotifications>())
        return mv::Value(existing);
    auto module = std::make_shared<MVLocalNotifications>(engine);
    // Fills the cache before the module is published as a global, so its first user finds the
    // switch already read.
    module->initEnableLocalNotifications();
    engine.globals().set("MVLocalNotifications", mv::Value(module));
    return mv::Value(module);
});

}  // namespace

}  // namespace mvlibrary
