/*
 * Grows or drains one named credit as wall-clock time passes. A manager keeps the balance in
 * MVCredits and the moment of the last refill in the settings file, under its key. init has to
 * store that moment first, because check, timeToUpdate and checkForNegativeTime fail without a
 * record. check turns the elapsed seconds into whole periods, boundedAmount turns those into an
 * amount that respects the bounds, and balance and moment then move on together.
 */
#include "mvlibrary/economy/MVTrialsManager.h"

#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/core/MVTable.h"
#include "mvlibrary/store/MVTableToFile.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"
#include "platform/time/Clock.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace mvlibrary {

namespace {

constexpr const char* kLastUpdateTime = "lastUpdateTime";

// No trialsCredit is given here, so a manager made from null params fails the constructor's check.
// Managers that leave out the key share one record, and so one refill moment.
mv::TablePtr defaults() {
    return mv::record({{"key", "kTrialsManagerDefaultKey"},
                       {"trialsForUpdate", 1},
                       {"maxTrials", 50},
                       {"minTrials", 0},
                       {"updateTime", 10}});
}

std::string typeError(const char* operation, const mv::Value& v) {
    return std::string("ERROR : MVTrialsManager : ") + operation +
           " - expected type number on argument #2 got " + std::string(mv::typeName(v.type())) + " instead";
}

}  // namespace

TrialsManager::TrialsManager(platform::Engine& engine, mv::TablePtr params)
    : engine_(engine), params_(params ? std::move(params) : mv::table()) {
    table::insertDefaultKeys(params_, defaults());
    key_ = params_->get("key").toString();
    const mv::Value credit = params_->get("trialsCredit");
    mv::check(credit.isString() && !credit.string().empty(),
              "ERROR : MVTrialsManager : new - trialsCredit expected, the name of the refilled credit");
    credit_ = credit.string();
    for (const char* field : {"trialsForUpdate", "maxTrials", "minTrials", "updateTime"}) {
        const mv::Value v = params_->get(field);
        mv::check(v.isNumber() && std::isfinite(v.number()),
                  std::string("ERROR : MVTrialsManager : new - ") + field + " expected a finite number");
    }
    trialsForUpdate_ = params_->number("trialsForUpdate");
    maxTrials_ = params_->number("maxTrials");
    minTrials_ = params_->number("minTrials");
    updateTime_ = params_->number("updateTime");
    // A period of 0 would divide by nothing and save NaN balances.
    mv::check(updateTime_ > 0,
              "ERROR : MVTrialsManager : new - updateTime must be a positive number of seconds");
    credits_ = MVCredits::of(engine_);
    settings_ = MVSettingsFile::of(engine_);
    mv::check(credits_ != nullptr, "ERROR : MVTrialsManager : new - MVCredits not found");
    mv::check(settings_ != nullptr, "ERROR : MVTrialsManager : new - MVSettingsFile not found");
}

double TrialsManager::now() const {
    return std::floor(engine_.wallClock().now());
}

mv::TablePtr TrialsManager::record() const {
    return settings_->read(key_).tableOr(nullptr);
}

void TrialsManager::init() {
    if (record()) return;
    (void)settings_->write(key_, mv::Value(mv::record({{kLastUpdateTime, now()}})));
}

double TrialsManager::getLastUpdateTime() const {
    const mv::TablePtr r = record();
    mv::check(r != nullptr, "ERROR : MVTrialsManager : '" + key_ + "' has no record: init must run first");
    return r->number(kLastUpdateTime);
}

void TrialsManager::setLastUpdateTime(double seconds) {
    (void)settings_->write(key_, mv::Value(mv::record({{kLastUpdateTime, seconds}})), true);
}

// Cuts a refill to the room left between the balance and the bounds. With 48 of 50 and five
// periods of 1, min(2, 5) gives 2. With a balance of 60 the room is -10, so the result is -10 and
// an update brings the balance down to 50.
double TrialsManager::boundedAmount(double times) const {
    const double balance = getCurrentTrials();
    return std::max(minTrials_ - balance, std::min(maxTrials_ - balance, trialsForUpdate_ * times));
}

void TrialsManager::update(double times, bool dontSave) {
    const double amount = boundedAmount(times);
    if (amount != 0) credits_->addCredits(credit_, amount, dontSave);
}

// The first read is made only for its check: without it, a full balance would write a moment for a
// key that init never set up.
void TrialsManager::check(bool dontSave) {
    (void)getLastUpdateTime();
    const double t = now();
    // At the top the moment is pulled along to now, so elapsed becomes 0 and the method ends
    // below. A clock that went back ends there too, with a negative elapsed.
    if (isMaxed()) setLastUpdateTime(t);
    const double elapsed = t - getLastUpdateTime();
    if (elapsed < updateTime_) return;
    // With a period of 10 and 25 seconds gone this gives 2; the moment then moves to t, which
    // drops the other 5 seconds.
    const double periods = std::floor(elapsed / updateTime_);
    if (dontSave) {
        setLastUpdateTime(t);
        update(periods, true);
        return;
    }
    // The new balance and the new moment go to their documents together, or neither does.
    const mv::TablePtr balances = credits_->copyOfBalances();
    const double amount = boundedAmount(periods);
    if (amount != 0) MVCredits::move(balances, credit_, amount, "addCredits");
    // A shallow copy is enough, because the key gets a new record and the one shared with the live
    // settings is not touched. The live balance and moment follow only after the write has
    // succeeded.
    const mv::TablePtr settings = table::shallowcopy(settings_->get());
    settings->set(key_, mv::Value(mv::record({{kLastUpdateTime, t}})));
    const auto file = MVTableToFile::of(engine_);
    if (!file || !file->writeJoint({{mv::Value(balances), std::string(MVCredits::kFileName)},
                                    {mv::Value(settings), std::string(MVSettingsFile::kFileName)}})) {
        return;  // nothing changed: the refill is counted again at the next check
    }
    credits_->adopt(balances);
    setLastUpdateTime(t);
}

// Zero or less means that a whole period has passed: with a period of 10 and the last refill at
// 100, it gives 6 at 104 and -5 at 115.
double TrialsManager::timeToUpdate() const {
    return updateTime_ - (now() - getLastUpdateTime());
}

void TrialsManager::setUpdateTime(const mv::Value& seconds) {
    mv::check(seconds.isNumber(), typeError("setUpdateTime", seconds));
    mv::check(seconds.number() > 0, "ERROR : MVTrialsManager : setUpdateTime - a period must be positive");
    updateTime_ = seconds.number();
}

void TrialsManager::setTrialsForUpdate(const mv::Value& amount) {
    mv::check(amount.isNumber(), typeError("setTrialsForUpdate", amount));
    trialsForUpdate_ = amount.number();
}

double TrialsManager::getCurrentTrials() const {
    return credits_->getCredits(credit_);
}

double TrialsManager::addCurrentTrials(double amount) {
    return credits_->addCredits(credit_, amount);
}

bool TrialsManager::isMaxed() const {
    return getCurrentTrials() >= maxTrials_;
}

// Ignores the part of the current period already gone: from 47 to 50 at 1 per 10 seconds it gives
// 30. Infinity means that the rate is 0 or leads away from the target.
double TrialsManager::timeToTrials(double trials) const {
    constexpr double kNever = std::numeric_limits<double>::infinity();
    const double balance = getCurrentTrials();
    const double d = trials - balance;
    if (d == 0) return 0;
    if (trialsForUpdate_ > 0) {
        if (d < 0) return kNever;
        if (balance >= maxTrials_) return 0;
        return d * updateTime_ / trialsForUpdate_;
    }
    if (trialsForUpdate_ < 0) {
        if (d > 0) return kNever;
        if (balance <= minTrials_) return 0;
        // Both d and the rate are negative here, so the time comes out positive: from 5 to 0 at
        // -1, -5 * 10 / -1 = 50.
        return d * updateTime_ / trialsForUpdate_;
    }
    return kNever;
}

// The gap uses the moment read before the fix, so it still tells how far the clock went back: last
// 500 and now 440 give (true, 60).
std::pair<bool, double> TrialsManager::checkForNegativeTime(bool shouldFix) {
    const double t = now();
    const double last = getLastUpdateTime();
    const bool back = t < last;
    if (back && shouldFix) setLastUpdateTime(t);
    return {back, std::abs(t - last)};
}

std::shared_ptr<MVTrialsManager> MVTrialsManager::of(platform::Engine& engine) {
    return requireLibrary(engine, "MVTrialsManager").as<MVTrialsManager>();
}

TrialsManagerPtr MVTrialsManager::make(mv::TablePtr params) {
    return std::make_shared<TrialsManager>(engine_, std::move(params));
}

namespace {
const platform::RegisterModule registration("mvlibrary.MVTrialsManager", [](platform::Engine& engine) {
    return mv::Value(std::make_shared<MVTrialsManager>(engine));
});
}  // namespace

}  // namespace mvlibrary
