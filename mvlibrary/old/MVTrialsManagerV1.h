#pragma once
// The first version of the time-refilled credit manager ("mvlibrary.old.MVTrialsManager-v1"): one
// program-wide instance that adds a fixed amount to one credit for every whole period of wall-clock
// time passed, up to a maximum, remembering its last refill under the settings key "kTrialsManagerKey".
//
// This version had a default credit name that nothing defines, so `init` demands `trialsCredit`;
// every other operation stops with a programming error until `init` has run.

#include "platform/core/Value.h"

#include <string>
#include <string_view>

namespace platform {
class Engine;
}

namespace mvlibrary {

class MVTrialsManagerV1 final : public mv::Object {
public:
    static constexpr std::string_view kModuleName = "mvlibrary.old.MVTrialsManager-v1";
    static constexpr std::string_view kSettingsKey = "kTrialsManagerKey";

    struct Params {
        std::string trialsCredit;    // the credit refilled; required
        double trialsForUpdate = 1;  // added per whole period
        double maxTrials = 50;       // refills stop at this balance
        double updateTime = 10;      // seconds per period
    };

    explicit MVTrialsManagerV1(platform::Engine& engine) : engine_(engine) {}
    std::string_view typeName() const override { return "MVTrialsManager"; }

    // Replaces the parameters; stores the first refill time (now) when the settings hold none.
    void init(Params params);
    const Params& params() const;
    // Refills for every whole period since the last refill; the rest of a period is dropped.
    void check();
    // Adds trialsForUpdate x periods, never beyond maxTrials.
    void update(double multipleUpdates = 1);
    // Seconds to the next refill (0 or less when one is due).
    double timeToUpdate() const;
    bool isMaxed() const;
    // One period per missing unit of credit; 0 when maxed.
    double timeToFullTrials() const;

private:
    void requireInit(std::string_view operation) const;
    double now() const;
    double lastUpdateTime() const;
    double balance() const;

    platform::Engine& engine_;
    Params params_;
    bool initialised_ = false;
};

}  // namespace mvlibrary
