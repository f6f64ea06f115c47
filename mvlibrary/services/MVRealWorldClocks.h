#pragma once
// Wall-clock countdowns: named clocks {startTime, endTime} in wall-clock seconds, kept in a notifying
// data store (MVAsyncData) saved as "mvrealworldclocks.json", whose notifications every clock posts
// with its record once per tick while the object runs. A game object: starting it restores the saved
// clocks (posting each) and starts the repeating timer "kUpdate"; stopping it cancels the timer, saves
// the clocks and clears them from memory.
//
// Configuration: filename, tickDelay (ms, default 1000), gameObjectNotifications; the data store's
// dataNotifications, notificationsPrefix and staticFields pass through; nils are never notified.

#include "mvlibrary/objects/MVGameObject.h"
#include "mvlibrary/store/MVAsyncData.h"
#include "platform/core/Value.h"

#include <memory>
#include <string_view>

namespace platform {
class Engine;
}

namespace mvlibrary {

class MVRealWorldClocks final : public mv::Object, public GameObject {
public:
    static constexpr std::string_view kDefaultFileName = "mvrealworldclocks.json";
    static constexpr std::string_view kTimer = "kUpdate";
    static constexpr double kDefaultTickDelay = 1000;

    static std::shared_ptr<MVRealWorldClocks> create(platform::Engine& engine,
                                                     const mv::TablePtr& config = {});
    std::string_view typeName() const override { return "MVRealWorldClocks"; }

    struct Values {
        double elapsedFraction, now, startTime, endTime;
    };
    // (now − start) / (end − start) with the three times; a clock of no length counts as elapsed once
    // its end has come (fraction 1) and not before (0).
    static Values getValuesOf(const mv::TablePtr& record, double now);
    Values getValuesOf(const mv::TablePtr& record) const { return getValuesOf(record, now()); }
    static double clampElapsedFraction(double fraction);

    bool setAbsoluteClock(const mv::Value& key, double startTime, double endTime);
    // {now, now + delayMs / 1000}.
    bool setClock(const mv::Value& key, double delayMs);
    bool clearClock(const mv::Value& key);
    bool clearAllClocks();

    const AsyncDataStorePtr& data() const { return data_; }
    const mv::TablePtr& config() const { return config_; }
    double now() const;

    MVRealWorldClocks(platform::Engine& engine, mv::TablePtr config);

private:
    platform::Engine& engine_;
    mv::TablePtr config_;
    AsyncDataStorePtr data_;
};

using MVRealWorldClocksPtr = std::shared_ptr<MVRealWorldClocks>;

}  // namespace mvlibrary
