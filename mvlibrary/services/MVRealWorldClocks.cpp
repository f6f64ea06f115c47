/*
 * Keeps named pairs of start and end times in a data store and announces them on a repeating
 * timer. create ties the store to the object's life: a start restores the data and then starts the
 * timer, a stop ends the timers and then hibernates the data. Setting and clearing both go through
 * the store's write-and-save calls, and elapsed time is not stored but worked out from a record
 * when asked.
 */
#include "mvlibrary/services/MVRealWorldClocks.h"

#include "mvlibrary/core/MVTable.h"
#include "mvlibrary/services/MVRealWorldAlarms.h"
#include "platform/app/Engine.h"
#include "platform/time/Clock.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace mvlibrary {

MVRealWorldClocks::MVRealWorldClocks(platform::Engine& engine, mv::TablePtr config)
    : engine_(engine), config_(config ? std::move(config) : mv::table()) {
    // Defaults are written into the table itself, which is why create passes a copy of the
    // caller's.
    if (!config_->get("filename").isString()) config_->set("filename", std::string(kDefaultFileName));
    if (!config_->get("tickDelay").isNumber()) config_->set("tickDelay", kDefaultTickDelay);
    // The store gets its own copy with tickDelay and gameObjectNotifications blanked; config_ must
    // keep both, since create reads them from it later.
    const mv::TablePtr storeConfig = table::copy(config_);
    storeConfig->set("tickDelay", mv::Value());
    storeConfig->set("gameObjectNotifications", mv::Value());
    storeConfig->set("shouldNotifyNils", false);
    data_ = MVAsyncData::of(engine)->newStore(storeConfig);
}

std::shared_ptr<MVRealWorldClocks> MVRealWorldClocks::create(platform::Engine& engine,
                                                             const mv::TablePtr& config) {
    auto clocks = std::make_shared<MVRealWorldClocks>(engine, config ? table::copy(config) : mv::table());
    GameObjectNotifications notifications =
        gameObjectNotificationsOf(clocks->config_->get("gameObjectNotifications"));
    GameObjectCallbacks callbacks;
    callbacks.onStart = [](GameObject& o, mv::Args) {
        auto& self = dynamic_cast<MVRealWorldClocks&>(o);
        self.data_->restoreLocalData();
        // The timer's callback holds a weak pointer, so it does not keep the object alive and a
        // tick after its end does nothing.
        const std::weak_ptr<MVRealWorldClocks> weak =
            std::static_pointer_cast<MVRealWorldClocks>(self.shared_from_this());
        self.startTimer(mv::Value(kTimer), self.config_->number("tickDelay"), mv::Value([weak](mv::Args) {
                            if (const auto me = weak.lock()) me->data_->notifyAllCurrentData();
                        }),
                        0);
    };
    callbacks.onStop = [](GameObject& o, mv::Args) {
        auto& self = dynamic_cast<MVRealWorldClocks&>(o);
        self.stopAllTimers();
        // A failed save keeps the clocks in memory for the next one.
        (void)self.data_->hibernateData();
    };
    return MVGameObject::addFeaturesTo(engine, std::move(clocks), std::move(callbacks),
                                       std::move(notifications));
}

double MVRealWorldClocks::now() const {
    return engine_.wallClock().now();
}

MVRealWorldClocks::Values MVRealWorldClocks::getValuesOf(const mv::TablePtr& record, double now) {
    const double start = record ? record->number("startTime") : 0;
    const double end = record ? record->number("endTime") : 0;
    const double span = end - start;
    // Not clamped: from 100 to 200, a now of 150 gives 0.5 and 250 gives 1.5. An end at or before
    // the start takes the second branch, which avoids dividing by zero.
    const double fraction = span > 0 ? (now - start) / span : (now >= end ? 1.0 : 0.0);
    return {fraction, now, start, end};
}

double MVRealWorldClocks::clampElapsedFraction(double fraction) {
    // NaN compares false with both bounds, so std::clamp would return it unchanged.
    if (std::isnan(fraction)) return 0;
    return std::clamp(fraction, 0.0, 1.0);
}

bool MVRealWorldClocks::setAbsoluteClock(const mv::Value& key, double startTime, double endTime) {
    return data_->writeLocalDataAndSave(
        key, mv::Value(mv::record({{"startTime", startTime}, {"endTime", endTime}})));
}

bool MVRealWorldClocks::setClock(const mv::Value& key, double delayMs) {
    // One reading serves both ends: at 1000, a delay of 90000 ms gives {1000, 1090}.
    const double t = now();
    return setAbsoluteClock(key, t, t + delayMs / 1000);
}

bool MVRealWorldClocks::clearClock(const mv::Value& key) {
    return data_->writeLocalDataAndSave(key, mv::Value());
}

bool MVRealWorldClocks::clearAllClocks() {
    return data_->clearLocalDataAndSave();
}

}  // namespace mvlibrary
