#pragma once
// Wall-clock alarms: a persistent schedule of notifications at wall-clock times (seconds since the
// epoch), each posted on the default notification centre with its time as the argument when that time
// comes while the object runs. A game object: starting it loads the schedule from its document and arms
// the one timer "kAlarm" for the next alarm; stopping it saves the schedule and drops the timer.
//
// The schedule is kept in time order; alarms of equal times stay in the order they were added. It is
// written through the JSON file store after every change. Alarms whose time passed while the object
// was stopped (or the program was not running) are never posted by the timer: the owner asks for them
// with notifyPastAlarmsOf after starting. Posting never removes an alarm; the listener removes what it
// has handled.
//
// A firing posts, in order, every alarm from the fired one's time up to now; the next delay is measured
// from the wall clock at that moment, so a firing that came late does not make the later ones late too.
//
// Lives above the file store and the game objects, which share a floor and cannot see each other.

#include "mvlibrary/objects/MVGameObject.h"
#include "mvlibrary/store/MVTableToFile.h"
#include "platform/core/Value.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class Engine;
}

namespace mvlibrary {

struct RealWorldAlarm {
    mv::Value notification;  // a signal name, or a list {name, phase, ...}
    double time = 0;         // wall-clock seconds
};
using AlarmSchedule = std::vector<RealWorldAlarm>;

class MVRealWorldAlarms final : public mv::Object, public GameObject {
public:
    static constexpr std::string_view kDefaultFileName = "mvrealworldalarms.json";
    static constexpr std::string_view kTimer = "kAlarm";

    // Configuration: filename (default kDefaultFileName), gameObjectNotifications {pause, resume, stop}.
    // The schedule starts empty; the file is read at start.
    static std::shared_ptr<MVRealWorldAlarms> create(platform::Engine& engine,
                                                     const mv::TablePtr& config = {});
    std::string_view typeName() const override { return "MVRealWorldAlarms"; }

    // Two notifications are equal when they are the same value, or lists of the same length with equal
    // elements in order.
    static bool sameNotification(const mv::Value& a, const mv::Value& b);

    const mv::TablePtr& config() const { return config_; }
    const std::string& filename() const { return filename_; }
    const AlarmSchedule& schedule() const { return schedule_; }
    // The time of the alarm the timer waits for; nothing while no timer is pending.
    std::optional<double> skippedTime() const { return skipped_; }

    // The file's schedule, or an empty one when it is missing or cannot be used (a document that is no
    // list of alarms is kept aside); then arms the timer.
    void load();
    // Writes the schedule; answers whether the file now holds it.
    bool save();

    void newAbsoluteAlarm(const mv::Value& notification, double time);
    // `delayMs` in milliseconds from now.
    void newAlarm(const mv::Value& notification, double delayMs);
    // Removes the alarms of the notification strictly earlier than `upTo` (an alarm at `upTo` stays).
    void cleanAlarmsOfUpTo(const mv::Value& notification, double upTo);
    void cleanAlarmsOf(const mv::Value& notification);
    void cancelAllAlarmsOf(const mv::Value& notification);
    // Empties the schedule, stops the timer, saves.
    void cancelAllAlarms();
    // Posts every alarm of the notification at or before now, in schedule order, each with its time.
    // They stay in the schedule.
    void notifyPastAlarmsOf(const mv::Value& notification);

    // For a change saved together with other documents: the schedule edits as pure functions of a
    // copy, its document, and the copy put in place (timer armed, no write) once the joint write
    // succeeded.
    static void insert(AlarmSchedule& schedule, const mv::Value& notification, double time);
    static void removeOf(AlarmSchedule& schedule, const mv::Value& notification, std::optional<double> upTo);
    MVTableToFile::Document documentOf(const AlarmSchedule& schedule) const;
    void adopt(AlarmSchedule schedule);

    double now() const;

    MVRealWorldAlarms(platform::Engine& engine, mv::TablePtr config);

private:
    // The arming rule: `from` chooses which alarm is next (the current wall clock without it).
    void arm(std::optional<double> from = std::nullopt);
    void fire();

    platform::Engine& engine_;
    mv::TablePtr config_;
    std::string filename_;
    MVTableToFilePtr file_;
    NotificationCentrePtr centre_;
    AlarmSchedule schedule_;
    std::optional<double> skipped_;
    bool running_ = false;
};

using MVRealWorldAlarmsPtr = std::shared_ptr<MVRealWorldAlarms>;

// The notifications a game object follows, read from a configuration record {pause, resume, stop}.
GameObjectNotifications gameObjectNotificationsOf(const mv::Value& record);

}  // namespace mvlibrary
