/*
 * Runs the daily reward streak: a saved record holds the day and whether its reward can be
 * claimed, and two alarms at local midnights move it on. A claim pays the day's level, makes the
 * record inactive and sets a start alarm for the next midnight and an expire alarm for the one
 * after. The start alarm makes the reward claimable again; the expire alarm puts the streak back
 * to day 1. Starting the object delivers alarms that passed meanwhile, and a resume of the
 * application restarts it for the same purpose. Balances, settings and alarms are saved jointly.
 */
#include "game/data/DailyRewardManager.h"

#include "game/data/GameItemsData.h"
#include "mvlibrary/core/MVNotification.h"
#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/core/MVTable.h"
#include "mvlibrary/economy/MVCredits.h"
#include "mvlibrary/services/MVAnalytics.h"
#include "mvlibrary/store/MVSettingsFile.h"
#include "platform/app/Engine.h"
#include "platform/core/Events.h"
#include "platform/core/Print.h"
#include "platform/time/Clock.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace game {

namespace {

// Alarms are found and removed by comparing this two-part list, so each use has to build it here.
// The listener record in create() nests the same signal and phase.
mv::Value alarmOf(const char* phase) {
    return mv::Value(mv::list({std::string(kDailyRewardAlarmSignal), phase}));
}

// Turns a date into a number that sorts like the calendar: year 2001, month 3, day 5 gives
// 20010305.
int dateKey(const platform::DateFields& d) {
    return d.year * 10000 + d.month * 100 + d.day;
}

}  // namespace

// Changes the given table by filling in defaults; create() passes a copy, so the caller's table
// keeps its contents.
DailyRewardManager::DailyRewardManager(platform::Engine& engine, mv::TablePtr config)
    : engine_(engine), config_(config ? std::move(config) : mv::table()) {
    const mv::TablePtr levels = config_->table("levels");
    // At least one level must exist, because claim() limits the day to the range 1 to n. The
    // substitute level is empty and pays no credits.
    if (!levels || levels->length() == 0)
        config_->set("levels", mv::Value(mv::list({mv::Value(mv::table())})));
    if (!config_->get("settingsKey").isString())
        config_->set("settingsKey", std::string(kDefaultSettingsKey));
    if (!config_->get("filename").isString()) config_->set("filename", std::string(kDefaultFileName));
    key_ = config_->string("settingsKey");
    // Comes last, since the alarms receive the same config and need the defaults in it.
    alarms_ = mvlibrary::MVRealWorldAlarms::create(engine, config_);
}

// Finishes what the constructor cannot: the listeners need a weak pointer to the manager, which
// exists only once a shared pointer owns it.
std::shared_ptr<DailyRewardManager> DailyRewardManager::create(platform::Engine& engine,
                                                               const mv::TablePtr& config) {
    auto manager =
        std::make_shared<DailyRewardManager>(engine, config ? mvlibrary::table::copy(config) : mv::table());
    mvlibrary::GameObjectNotifications notifications =
        mvlibrary::gameObjectNotificationsOf(manager->config_->get("gameObjectNotifications"));
    mvlibrary::GameObjectCallbacks callbacks;
    callbacks.onStart = [](mvlibrary::GameObject& o, mv::Args) {
        dynamic_cast<DailyRewardManager&>(o).onStart();
    };
    callbacks.onStop = [](mvlibrary::GameObject& o, mv::Args) {
        dynamic_cast<DailyRewardManager&>(o).onStop();
    };
    manager = mvlibrary::MVGameObject::addFeaturesTo(engine, std::move(manager), std::move(callbacks),
                                                     std::move(notifications));

    // The manager stores these closures itself, so a shared pointer in them would keep it alive
    // for ever. It is taken after addFeaturesTo, because `manager` was moved into that call.
    const std::weak_ptr<DailyRewardManager> weak = manager;
    auto method = [weak](const char* phase) {
        return mv::Value([weak, phase](mv::Args args) -> mv::Value {
            const auto self = weak.lock();
            if (!self) return {};
            const double time = mv::arg(args, 2).numberOr(self->alarms_->now());
            // Older alarms of the kind are handled by this one; the fired one stays until a claim.
            self->alarms_->cleanAlarmsOfUpTo(alarmOf(phase), time);
            // Compared as text; comparing the bare pointers would compare addresses.
            if (std::string_view(phase) == "start") {
                self->startDailyReward();
            } else {
                self->expireDailyReward();
            }
            return {};
        });
    };
    manager->alarmListener_ =
        mv::record({{std::string(kDailyRewardAlarmSignal),
                     mv::record({{"start", method("start")}, {"expire", method("expire")}})}});
    // Kept as a member so that onStop can remove the very value that onStart added.
    manager->systemListener_ = mv::Value([weak](mv::Args args) -> mv::Value {
        const auto self = weak.lock();
        const mv::TablePtr event = mv::arg(args, 0).tableOr(nullptr);
        if (self && event) self->onSystemEvent(event);
        return {};
    });

    // With no record yet, the first run begins like an expired streak: day 1, claimable at once.
    const auto settings = mvlibrary::MVSettingsFile::of(engine);
    if (!settings || settings->get()->get(manager->key_).isNil()) manager->expireDailyReward();
    return manager;
}

// Answers an empty table when nothing is saved, so callers test the fields and not the pointer.
// Copy the result before changing it, as startDailyReward does.
mv::TablePtr DailyRewardManager::getData() const {
    const auto settings = mvlibrary::MVSettingsFile::of(engine_);
    const mv::TablePtr record = settings ? settings->get()->table(key_) : nullptr;
    return record ? record : mv::table();
}

void DailyRewardManager::writeRecord(const mv::TablePtr& record) {
    const auto settings = mvlibrary::MVSettingsFile::of(engine_);
    // A failed save is reported by the store; the record lives in memory until the next save.
    if (settings) (void)settings->write(key_, mv::Value(record));
}

void DailyRewardManager::post(const char* phase) {
    mvlibrary::NotificationCentre::defaultCentre(engine_)->notify(
        mv::Value(mv::list({std::string(kDailyRewardSignal), phase})));
}

void DailyRewardManager::report(const std::string& text) {
    platform::print(engine_, text);
    if (const auto analytics = mvlibrary::MVAnalytics::of(engine_)) analytics->sendErrorHit(text);
}

// Keeps the day reached and only makes it claimable; a record without a day begins at 1.
void DailyRewardManager::startDailyReward() {
    const mv::TablePtr record = mvlibrary::table::shallowcopy(getData());
    record->set("active", true);
    if (!record->get("day").isNumber()) record->set("day", 1);
    writeRecord(record);
    post("started");
}

// A missed day costs the streak, not the reward: day 1 can be claimed immediately.
void DailyRewardManager::expireDailyReward() {
    writeRecord(mv::record({{"day", 1}, {"active", true}}));
    post("expired");
}

// Answers the first second of the local day that lies `days` after `now`. Adding 86400 seconds
// would go wrong on days when the clocks change.
double DailyRewardManager::startOfLocalDay(double now, int days) {
    using platform::WallClock;
    // The day is counted at noon, far from the hours at which clocks usually change. Day 31 plus 1
    // gives 32, which the conversion there and back turns into the first of the next month.
    platform::DateFields noon = WallClock::toLocal(std::floor(now));
    noon.day += days;
    noon.hour = 12;
    noon.min = 0;
    noon.sec = 0;
    const platform::DateFields target = WallClock::toLocal(WallClock::fromLocal(noon));
    const int want = dateKey(target);
    platform::DateFields midnight = target;
    midnight.hour = midnight.min = midnight.sec = 0;
    const double t = WallClock::fromLocal(midnight);
    // Midnight counts only if it falls on the wanted date and the second before it does not. The
    // latter fails when 00:00 occurs twice and the later one was found.
    if (dateKey(WallClock::toLocal(t)) == want && dateKey(WallClock::toLocal(t - 1)) < want) return t;
    // No 00:00 that day (the clocks jumped over it): its first second, between the noons around it.
    platform::DateFields before = target;
    before.day -= 1;
    before.hour = 12;
    before.min = before.sec = 0;
    // Throughout the search `lo` lies before the wanted date and `hi` on it, so when they are one
    // second apart `hi` is the day's first second. A span of 86400 seconds takes about 17
    // halvings.
    double lo = WallClock::fromLocal(before), hi = WallClock::fromLocal(target);
    while (hi - lo > 1) {
        const double mid = std::floor((lo + hi) / 2);
        if (dateKey(WallClock::toLocal(mid)) >= want) {
            hi = mid;
        } else {
            lo = mid;
        }
    }
    return hi;
}

// Pays the current day once and answers whether it did. Everything is prepared on copies, saved
// together, and only then taken over in memory, so a failed save leaves balances, record and
// alarms as they were.
bool DailyRewardManager::claim() {
    const mv::TablePtr data = getData();
    if (data->get("active") != mv::Value(true)) return false;
    const mv::TablePtr levels = config_->table("levels");
    const int n = static_cast<int>(levels->length());
    // A saved day beyond the configured levels pays the last one: day 9 with 7 levels becomes 7.
    const int d = std::clamp(static_cast<int>(data->number("day", 1)), 1, n);

    // All three stores are checked before anything changes, so a missing one cannot lead to half a
    // claim.
    const auto settings = mvlibrary::MVSettingsFile::of(engine_);
    const auto credits = mvlibrary::MVCredits::of(engine_);
    const auto file = mvlibrary::MVTableToFile::of(engine_);
    if (!settings || !credits || !file) {
        report("DailyRewardManager: the settings or credit store is missing; the reward of day " +
               std::to_string(d) + " was not paid.");
        return false;
    }

    // The chopper first: its save is its own, and unlocking it again changes nothing, so a claim that
    // stops later can be made again.
    if (d == n) {
        const auto items = GameItemsData::of(engine_);
        const auto vehicle = items ? items->item(std::string(kDailyRewardVehicle)) : nullptr;
        const auto unlockable = vehicle ? vehicle->unlockable() : nullptr;
        if (!unlockable) {
            report("DailyRewardManager: the item '" + std::string(kDailyRewardVehicle) +
                   "' is not in the item model; the reward of day " + std::to_string(d) + " was not paid.");
            return false;
        }
        if (!unlockable->isUnlocked() && unlockable->unlock() == ItemUnlockable::Unlock::Failed) {
            report("DailyRewardManager: '" + std::string(kDailyRewardVehicle) +
                   "' could not be unlocked; the reward of day " + std::to_string(d) + " was not paid.");
            return false;
        }
    }

    const mv::TablePtr balances = credits->copyOfBalances();
    // Levels are counted from 1, so day d is entry d. Entries without a text name and a numeric
    // amount are skipped.
    if (const mv::TablePtr level = levels->table(static_cast<double>(d))) {
        level->forEach([&](const mv::Value& name, const mv::Value& amount) {
            if (name.isString() && amount.isNumber())
                mvlibrary::MVCredits::move(balances, name.toString(), amount.number(), "addCredits");
        });
    }
    // The streak stays on the last level: with 7 levels, day 3 leads to 4 and day 7 to 7 again.
    const mv::TablePtr record = mv::record({{"day", std::min(d + 1, n)}, {"active", false}});
    // The whole settings file is written, so the other settings have to be carried along; only
    // this key is replaced.
    const mv::TablePtr settingsRecord = mvlibrary::table::shallowcopy(settings->get());
    settingsRecord->set(key_, mv::Value(record));

    const double now = alarms_->now();
    mvlibrary::AlarmSchedule schedule = alarms_->schedule();
    // Old alarms of both phases go first; removed after the inserts, the new ones would go with
    // them.
    mvlibrary::MVRealWorldAlarms::removeOf(schedule, alarmOf("start"), std::nullopt);
    mvlibrary::MVRealWorldAlarms::removeOf(schedule, alarmOf("expire"), std::nullopt);
    // After a claim at 15:00 the next reward opens at the coming midnight and lapses at the one
    // after, which leaves one full local day to claim it.
    mvlibrary::MVRealWorldAlarms::insert(schedule, alarmOf("start"), startOfLocalDay(now, 1));
    mvlibrary::MVRealWorldAlarms::insert(schedule, alarmOf("expire"), startOfLocalDay(now, 2));

    const std::vector<mvlibrary::MVTableToFile::Document> documents = {
        {mv::Value(balances), std::string(mvlibrary::MVCredits::kFileName)},
        {mv::Value(settingsRecord), std::string(mvlibrary::MVSettingsFile::kFileName)},
        alarms_->documentOf(schedule)};
    if (!file->writeJoint(documents)) {
        report("DailyRewardManager: the claim of day " + std::to_string(d) +
               " could not be saved; nothing was paid and the reward can still be claimed.");
        return false;
    }
    // Reached only after the joint save, so memory never shows a payment that the files lack.
    credits->adopt(balances);
    (void)settings->write(key_, mv::Value(record), true);
    alarms_->adopt(std::move(schedule));

    // Sent last, so listeners that read the balances or the record already find the new state.
    post("claimed");
    if (const auto analytics = mvlibrary::MVAnalytics::of(engine_))
        analytics->sendEventHit("Daily Reward", "Claimed reward of day number", d, d);
    return true;
}

// One alarm of either phase is enough, since both make the reward claimable when they fire.
bool DailyRewardManager::hasAlarmsOfItsOwn() const {
    const mv::Value start = alarmOf("start"), expire = alarmOf("expire");
    return std::any_of(alarms_->schedule().begin(), alarms_->schedule().end(), [&](const auto& a) {
        return mvlibrary::MVRealWorldAlarms::sameNotification(a.notification, start) ||
               mvlibrary::MVRealWorldAlarms::sameNotification(a.notification, expire);
    });
}

// The listeners are registered before past alarms are delivered; otherwise those alarms would find
// nobody to handle them.
void DailyRewardManager::onStart() {
    const auto self = std::static_pointer_cast<DailyRewardManager>(shared_from_this());
    mvlibrary::NotificationCentre::defaultCentre(engine_)->registerListeners(alarmListener_, mv::Value(self));
    alarms_->gameObject_start();
    // Start before expire: when both midnights passed, the streak ends claimable on day 1.
    alarms_->notifyPastAlarmsOf(alarmOf("start"));
    alarms_->notifyPastAlarmsOf(alarmOf("expire"));
    // Read only now, because the alarms just delivered may have rewritten the record.
    const mv::TablePtr data = getData();
    if (data->get("active") != mv::Value(true)) {
        const mv::Value day = data->get("day");
        // A waiting streak with no alarm left (its schedule lost or damaged) would wait for ever.
        if (!day.isNumber() || day.number() < 2 || !hasAlarmsOfItsOwn()) startDailyReward();
    }
    const std::weak_ptr<DailyRewardManager> weak = self;
    // Put off to a timer because onStart also runs inside a system event, when onSystemEvent
    // restarts the object. The flag keeps the listener from being added twice.
    startTimer(0, mv::Value([weak](mv::Args) {
                   const auto me = weak.lock();
                   if (!me || me->listening_) return;
                   me->engine_.runtime().addEventListener("system", me->systemListener_);
                   me->listening_ = true;
               }));
}

void DailyRewardManager::onStop() {
    // The flag is still false when the object stops before that timer has run; there is then
    // nothing to remove.
    if (listening_) {
        engine_.runtime().removeEventListener("system", systemListener_);
        listening_ = false;
    }
    alarms_->gameObject_stop();
    const auto self = std::static_pointer_cast<DailyRewardManager>(shared_from_this());
    mvlibrary::NotificationCentre::defaultCentre(engine_)->deregisterListeners(alarmListener_,
                                                                               mv::Value(self));
}

// Stopping and starting again runs onStart, which delivers the alarms that are due. An object that
// is not alive is left alone, so a resume cannot start it.
void DailyRewardManager::onSystemEvent(const mv::TablePtr& event) {
    if (event->string("type") != "applicationResume" || !gameObject_isAlive()) return;
    // Midnights that passed in the background take effect now.
    gameObject_stop();
    gameObject_start();
}

}  // namespace game
