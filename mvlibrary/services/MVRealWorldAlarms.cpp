/*
 * Keeps a time-ordered schedule in memory, mirrors it to a document and lets one timer wait for
 * the next alarm. Edits change the schedule, call arm to choose the alarm to wait for, and save.
 * When the timer ends, fire posts what is due and arms again. The pending alarm's time in skipped_
 * links arm and fire, and running_ keeps a stopped object from arming. Times are in seconds, timer
 * delays in milliseconds.
 */
#include "mvlibrary/services/MVRealWorldAlarms.h"

#include "mvlibrary/core/MVTable.h"
#include "platform/app/Engine.h"
#include "platform/core/Print.h"
#include "platform/io/Files.h"
#include "platform/time/Clock.h"

#include <algorithm>
#include <utility>

namespace mvlibrary {

// A value that is not a table gives the default record, so the configuration may leave the entry
// out.
GameObjectNotifications gameObjectNotificationsOf(const mv::Value& record) {
    GameObjectNotifications n;
    const mv::TablePtr t = record.tableOr(nullptr);
    if (!t) return n;
    n.pause = t->string("pause");
    n.resume = t->string("resume");
    n.stop = t->string("stop");
    return n;
}

MVRealWorldAlarms::MVRealWorldAlarms(platform::Engine& engine, mv::TablePtr config)
    : engine_(engine), config_(std::move(config)), file_(MVTableToFile::of(engine)),
      centre_(NotificationCentre::defaultCentre(engine)) {
    if (!config_) config_ = mv::table();
    // Writes the default name into the configuration itself, so config() shows the name in use.
    // That is why create passes in a copy and not the caller's table.
    if (!config_->get("filename").isString()) config_->set("filename", std::string(kDefaultFileName));
    filename_ = config_->string("filename");
}

std::shared_ptr<MVRealWorldAlarms> MVRealWorldAlarms::create(platform::Engine& engine,
                                                             const mv::TablePtr& config) {
    auto alarms = std::make_shared<MVRealWorldAlarms>(engine, config ? table::copy(config) : mv::table());
    GameObjectNotifications notifications =
        gameObjectNotificationsOf(alarms->config_->get("gameObjectNotifications"));
    GameObjectCallbacks callbacks;
    callbacks.onStart = [](GameObject& o, mv::Args) {
        auto& self = dynamic_cast<MVRealWorldAlarms&>(o);
        // Must be set before load, which ends in arm, and arm does nothing while this is false.
        // The cleared skipped_ makes arm look for alarms later than now instead of going back to
        // one from an earlier run.
        self.running_ = true;
        self.skipped_.reset();
        self.load();
    };
    callbacks.onStop = [](GameObject& o, mv::Args) {
        auto& self = dynamic_cast<MVRealWorldAlarms&>(o);
        (void)self.save();
        self.skipped_.reset();
        self.running_ = false;
        // The game object's stop cancels the timer after this.
    };
    return MVGameObject::addFeaturesTo(engine, std::move(alarms), std::move(callbacks),
                                       std::move(notifications));
}

// A table with named keys or gaps has more entries than its list length and is equal only to
// itself. Elements are compared with == and not walked in turn. Two empty lists are equal.
bool MVRealWorldAlarms::sameNotification(const mv::Value& a, const mv::Value& b) {
    if (a == b) return true;
    const mv::TablePtr ta = a.tableOr(nullptr), tb = b.tableOr(nullptr);
    if (!ta || !tb || ta->count() != tb->count() || ta->length() != ta->count()) return false;
    for (std::size_t i = 1; i <= ta->length(); ++i) {
        if (!(ta->get(static_cast<double>(i)) == tb->get(static_cast<double>(i)))) return false;
    }
    return true;
}

double MVRealWorldAlarms::now() const {
    return engine_.wallClock().now();
}

void MVRealWorldAlarms::insert(AlarmSchedule& schedule, const mv::Value& notification, double time) {
    // Finds the first strictly later alarm, so a new alarm goes behind those of the same time:
    // adding 20 to 10, 20, 20, 30 puts it just before 30.
    const auto at = std::find_if(schedule.begin(), schedule.end(),
                                 [time](const RealWorldAlarm& a) { return a.time > time; });
    schedule.insert(at, RealWorldAlarm{notification, time});
}

void MVRealWorldAlarms::removeOf(AlarmSchedule& schedule, const mv::Value& notification,
                                 std::optional<double> upTo) {
    // Without a limit, every alarm of the notification goes. The others keep their order.
    std::erase_if(schedule, [&](const RealWorldAlarm& a) {
        return sameNotification(a.notification, notification) && (!upTo || a.time < *upTo);
    });
}

// Works on the schedule passed in, not on schedule_, so an edited copy can be written before adopt
// puts it in place.
MVTableToFile::Document MVRealWorldAlarms::documentOf(const AlarmSchedule& schedule) const {
    const mv::TablePtr list = mv::table();
    for (const RealWorldAlarm& a : schedule)
        list->append(mv::Value(mv::record({{"notification", a.notification}, {"time", a.time}})));
    return {mv::Value(list), filename_};
}

// The schedule must already be in time order, as insert leaves it, because arm takes the first
// alarm that fits.
void MVRealWorldAlarms::adopt(AlarmSchedule schedule) {
    schedule_ = std::move(schedule);
    arm();
}

void MVRealWorldAlarms::load() {
    schedule_.clear();
    const mv::Value saved = file_->read(filename_, platform::Folder::Documents);
    const mv::TablePtr list = saved.tableOr(nullptr);
    // Nil or a boolean counts as having no document; any other value that is not a table counts as
    // damaged.
    bool damaged = !saved.isTable() && !saved.isBoolean() && !saved.isNil();
    if (list) {
        // Named keys or gaps make the count larger than the list length; the list part is still
        // read.
        damaged = list->length() != list->count();
        for (std::size_t i = 1; i <= list->length(); ++i) {
            const mv::TablePtr entry = list->table(static_cast<double>(i));
            const mv::Value time = entry ? entry->get("time") : mv::Value();
            const mv::Value notification = entry ? entry->get("notification") : mv::Value();
            if (!time.isNumber() || !(notification.isString() || notification.isTable())) {
                damaged = true;
                continue;
            }
            schedule_.push_back({notification, time.number()});
        }
    }
    if (damaged) {
        // Decoded, but not a schedule: kept for a look, and what could be read of it is used.
        platform::print(engine_, "MVRealWorldAlarms: '" + filename_ +
                                     "' does not hold a list of alarms; the alarms that could not be "
                                     "read are left out.");
        // Done before any save, since the next one replaces the document with just the alarms that
        // could be read.
        file_->keepCopyAside(filename_);
    }
    // The document's order is not relied on: arm stops at the first match and fire takes the last
    // due alarm as the latest. The stable sort keeps equal times in the order they were stored.
    std::stable_sort(schedule_.begin(), schedule_.end(),
                     [](const RealWorldAlarm& a, const RealWorldAlarm& b) { return a.time < b.time; });
    // Written from the first start on, so that its first change keeps a last good copy, as every
    // document's does.
    if (!platform::files::exists(file_->path(filename_, platform::Folder::Documents))) (void)save();
    arm();
}

bool MVRealWorldAlarms::save() {
    return file_->write(documentOf(schedule_).record, filename_);
}

void MVRealWorldAlarms::newAbsoluteAlarm(const mv::Value& notification, double time) {
    // A time already past is stored as well, and notifyPastAlarmsOf can post it. Arming again is
    // needed because the new alarm may come before the one being waited for.
    insert(schedule_, notification, time);
    arm();
    (void)save();
}

void MVRealWorldAlarms::newAlarm(const mv::Value& notification, double delayMs) {
    // Converts to the schedule's seconds: 90000 puts the alarm 90 seconds from now.
    newAbsoluteAlarm(notification, now() + delayMs / 1000);
}

void MVRealWorldAlarms::cleanAlarmsOfUpTo(const mv::Value& notification, double upTo) {
    removeOf(schedule_, notification, upTo);
    arm();
    (void)save();
}

void MVRealWorldAlarms::cleanAlarmsOf(const mv::Value& notification) {
    cleanAlarmsOfUpTo(notification, now());
}

void MVRealWorldAlarms::cancelAllAlarmsOf(const mv::Value& notification) {
    removeOf(schedule_, notification, std::nullopt);
    arm();
    (void)save();
}

void MVRealWorldAlarms::cancelAllAlarms() {
    schedule_.clear();
    // The timer is stopped explicitly because arm leaves a running one alone when it finds no
    // alarm.
    stopTimer(mv::Value(kTimer));
    skipped_.reset();
    (void)save();
}

void MVRealWorldAlarms::notifyPastAlarmsOf(const mv::Value& notification) {
    // Read once, so all alarms are judged against the same moment, however long the listeners
    // take.
    const double t = now();
    // A listener may change the schedule: walk a copy.
    const AlarmSchedule past = schedule_;
    for (const RealWorldAlarm& a : past) {
        if (a.time <= t && sameNotification(a.notification, notification))
            centre_->notify(a.notification, a.time);
    }
}

// Normally picks the first alarm strictly later than `from`. If the pending alarm's time has come
// but its timer has not fired, it picks from that time on, so an edit in between does not lose it.
// With alarms at 100 and 200 and the timer waiting for 100, an edit at 100.5 picks 100 again with
// delay 0; the strict test would go on to 200.
void MVRealWorldAlarms::arm(std::optional<double> from) {
    // A stopped object arms nothing: what falls due meanwhile is asked for after the next start.
    if (!running_) return;
    const double wall = now();
    const double at = from.value_or(wall);
    const RealWorldAlarm* picked = nullptr;
    for (const RealWorldAlarm& a : schedule_) {
        if (!skipped_ || at < *skipped_) {
            if (a.time > at) {
                picked = &a;
                break;
            }
        } else if (a.time >= *skipped_) {
            picked = &a;
            break;
        }
    }
    // No alarm picked: a running timer is left running (it fires, posts what is due, and arms again).
    if (!picked) return;
    // Measured from the wall clock as it reads now, whatever `from` said.
    const double delayMs = std::max(0.0, (picked->time - wall) * 1000);
    skipped_ = picked->time;
    const std::weak_ptr<MVRealWorldAlarms> weak =
        std::static_pointer_cast<MVRealWorldAlarms>(shared_from_this());
    startTimer(mv::Value(kTimer), delayMs, mv::Value([weak](mv::Args) {
                   if (const auto self = weak.lock()) self->fire();
               }));
}

void MVRealWorldAlarms::fire() {
    const std::optional<double> fired = skipped_;
    // Cleared before posting: a listener that edits the schedule calls arm, which would otherwise
    // pick the alarm just fired once more.
    skipped_.reset();
    const double t = now();
    // Alarms are copied out first, since a listener may change the schedule while they are posted.
    AlarmSchedule due;
    if (fired) {
        for (const RealWorldAlarm& a : schedule_) {
            if (a.time >= *fired && a.time <= t) due.push_back(a);
        }
    }
    for (const RealWorldAlarm& a : due)
        centre_->notify(a.notification, a.time);
    // Nothing is due if the wall clock was set back while the timer ran, or if the alarm was
    // removed; the search then starts afresh from now.
    if (due.empty()) {
        arm();
    } else {
        // Starts from the last posted time, not from now, to catch alarms that fell due while
        // listeners ran. After posting 100, an alarm at 100.05 is picked with delay 0 even if the
        // clock already reads 100.12.
        arm(due.back().time);
    }
}

}  // namespace mvlibrary
