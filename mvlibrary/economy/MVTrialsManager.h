#pragma once
// Time-refilled credits: managers of a credit whose balance grows (or drains) by a fixed amount for
// every whole period of wall-clock time that passes, between a lower and an upper bound, counting
// the time the application was closed from the last refill's moment kept in the settings store.
//
// A refill that is saved moves the balance and its moment in one joint write of the file store, so a
// crash between them can neither refill twice nor lose the refill's moment.

#include "mvlibrary/economy/MVCredits.h"
#include "mvlibrary/store/MVSettingsFile.h"
#include "platform/core/Value.h"

#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace platform {
class Engine;
}

namespace mvlibrary {

class TrialsManager final : public mv::Object {
public:
    // `params` is completed in place with the defaults; it must name `trialsCredit` and have a
    // positive `updateTime` (mv::Error otherwise).
    TrialsManager(platform::Engine& engine, mv::TablePtr params);
    std::string_view typeName() const override { return "MVTrialsManager.manager"; }

    const mv::TablePtr& params() const { return params_; }

    // Stores {lastUpdateTime = now} under the key when there is no record yet, and saves.
    void init();
    // The refill: whole periods since the last refill, the remainder dropped; time spent at the top
    // never counts.
    void check(bool dontSave = false);
    // Adds trialsForUpdate × times, bounded into [minTrials, maxTrials].
    void update(double times = 1, bool dontSave = false);

    double timeToUpdate() const;
    double getLastUpdateTime() const;
    double getUpdateTime() const { return updateTime_; }
    double getTrialsForUpdate() const { return trialsForUpdate_; }
    double getMaxTrials() const { return maxTrials_; }
    double getMinTrials() const { return minTrials_; }
    // For this manager only; a value that is not a number (or, for the period, not positive) is a
    // programming error.
    void setUpdateTime(const mv::Value& seconds);
    void setTrialsForUpdate(const mv::Value& amount);

    double getCurrentTrials() const;
    double addCurrentTrials(double amount);
    bool isMaxed() const;
    double timeToTrials(double trials) const;
    double timeToMinTrials() const { return timeToTrials(minTrials_); }
    double timeToMaxTrials() const { return timeToTrials(maxTrials_); }
    double timeToFullTrials() const { return timeToMaxTrials(); }
    // (went back, seconds); with shouldFix and a clock gone back, the moment becomes now (not saved).
    std::pair<bool, double> checkForNegativeTime(bool shouldFix = false);

private:
    double now() const;
    mv::TablePtr record() const;
    void setLastUpdateTime(double seconds);
    double boundedAmount(double times) const;

    platform::Engine& engine_;
    mv::TablePtr params_;
    std::string key_, credit_;
    double trialsForUpdate_, maxTrials_, minTrials_, updateTime_;
    MVCreditsPtr credits_;
    MVSettingsFilePtr settings_;
};

using TrialsManagerPtr = std::shared_ptr<TrialsManager>;

// The module value of "mvlibrary.MVTrialsManager" (the global `MVTrialsManager`).
class MVTrialsManager final : public mv::Object {
public:
    explicit MVTrialsManager(platform::Engine& engine) : engine_(engine) {}
    std::string_view typeName() const override { return "MVTrialsManager"; }
    static std::shared_ptr<MVTrialsManager> of(platform::Engine& engine);

    // A manager; `params` may be null (all defaults, which name no usable credit).
    TrialsManagerPtr make(mv::TablePtr params);

private:
    platform::Engine& engine_;
};

}  // namespace mvlibrary
