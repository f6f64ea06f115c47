/*
 * Tops up one credit by elapsed wall-clock time. init stores the parameters and seeds the refill
 * time, check turns the time since then into whole periods, and update adds the credit up to the
 * maximum. The refill time lives in the settings and the balance in the credits; both are fetched
 * anew on each use, so the object itself holds only its parameters and the flag that init has run.
 */
#include "mvlibrary/old/MVTrialsManagerV1.h"

#include "mvlibrary/economy/MVCredits.h"
#include "mvlibrary/store/MVSettingsFile.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"
#include "platform/time/Clock.h"

#include <algorithm>
#include <cmath>

namespace mvlibrary {

namespace {

const platform::RegisterModule registration(MVTrialsManagerV1::kModuleName.data(),
                                            [](platform::Engine& engine) {
                                                return mv::Value(std::make_shared<MVTrialsManagerV1>(engine));
                                            });

std::shared_ptr<MVSettingsFile> settingsOf(platform::Engine& engine) {
    auto settings = MVSettingsFile::of(engine);
    mv::check(settings != nullptr, "ERROR : MVTrialsManager : the settings store cannot be loaded");
    return settings;
}

std::shared_ptr<MVCredits> creditsOf(platform::Engine& engine) {
    auto credits = MVCredits::of(engine);
    mv::check(credits != nullptr, "ERROR : MVTrialsManager : the credits cannot be loaded");
    return credits;
}

}  // namespace

void MVTrialsManagerV1::init(Params params) {
    // Both checks come before the assignment, so refused parameters leave the earlier ones in
    // force. A positive updateTime also keeps the division in check() from dividing by zero.
    mv::check(!params.trialsCredit.empty(),
              "ERROR : MVTrialsManager : init - trialsCredit is required (there is no default credit)");
    mv::check(params.updateTime > 0, "ERROR : MVTrialsManager : init - updateTime must be more than 0");
    params_ = std::move(params);
    initialised_ = true;
    auto settings = settingsOf(engine_);
    // A refill time from an earlier run is kept, so time spent with the program closed counts
    // towards the next refill.
    if (!settings->read(std::string(kSettingsKey)).isTable()) {
        (void)settings->write(std::string(kSettingsKey), mv::Value(mv::record({{"lastUpdateTime", now()}})));
    }
}

const MVTrialsManagerV1::Params& MVTrialsManagerV1::params() const {
    requireInit("params");
    return params_;
}

void MVTrialsManagerV1::requireInit(std::string_view operation) const {
    mv::check(initialised_, "ERROR : MVTrialsManager : " + std::string(operation) + " - init must run first");
}

double MVTrialsManagerV1::now() const {
    return std::floor(engine_.wallClock().now());
}

double MVTrialsManagerV1::lastUpdateTime() const {
    const mv::Value stored = settingsOf(engine_)->read(std::string(kSettingsKey));
    // A record lost since init (settings replaced by hand) counts as a refill now.
    return stored.isTable() ? stored.table()->number("lastUpdateTime", now()) : now();
}

double MVTrialsManagerV1::balance() const {
    return creditsOf(engine_)->getCredits(params_.trialsCredit);
}

void MVTrialsManagerV1::check() {
    requireInit("check");
    const double current = now();
    const double passed = current - lastUpdateTime();
    // A clock set back makes `passed` negative and also ends here, leaving the stored time as it
    // was.
    if (passed < params_.updateTime) return;
    // With updateTime 10 and 37 seconds passed this gives 3 periods; the other 7 seconds are lost,
    // because the current time is stored as the refill time. That happens even when the balance is
    // already full.
    const double periods = std::floor(passed / params_.updateTime);
    (void)settingsOf(engine_)->write(std::string(kSettingsKey),
                                     mv::Value(mv::record({{"lastUpdateTime", current}})));
    update(periods);
}

void MVTrialsManagerV1::update(double multipleUpdates) {
    requireInit("update");
    const double have = balance();
    if (have >= params_.maxTrials) return;
    // At a balance of 48 with a maximum of 50, three periods of 1 add only 2. A balance already
    // above the maximum is left alone by the return above.
    const double add = std::min(params_.trialsForUpdate * multipleUpdates, params_.maxTrials - have);
    creditsOf(engine_)->addCredits(params_.trialsCredit, add);
}

double MVTrialsManagerV1::timeToUpdate() const {
    requireInit("timeToUpdate");
    // With updateTime 10, 4 seconds after a refill gives 6, and 13 seconds after gives -3 until
    // check() runs.
    return params_.updateTime - (now() - lastUpdateTime());
}

bool MVTrialsManagerV1::isMaxed() const {
    requireInit("isMaxed");
    return balance() >= params_.maxTrials;
}

double MVTrialsManagerV1::timeToFullTrials() const {
    requireInit("timeToFullTrials");
    const double have = balance();
    if (have >= params_.maxTrials) return 0;
    // At 47 of 50 with updateTime 10 this gives 30.
    return (params_.maxTrials - have) * params_.updateTime;
}

}  // namespace mvlibrary
