/*
 * Keeps one table of named balances in memory and writes it whole through the JSON file store.
 * Each operation goes through balances(), which reads the file on first use, and changes are then
 * saved at once or left for a later save. init fills in starting balances, and lastSave_ carries
 * the outcome of the latest save to callers that get a balance back instead of a flag. Joint saves
 * work on a copy that adopt later puts in place.
 */
#include "mvlibrary/economy/MVCredits.h"

#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/core/MVTable.h"
#include "mvlibrary/store/MVSaveOnExit.h"
#include "platform/app/Engine.h"
#include "platform/core/Events.h"
#include "platform/core/Modules.h"
#include "platform/core/Print.h"

#include <cmath>
#include <utility>

namespace mvlibrary {

MVCredits::MVCredits(MVTableToFilePtr file, mv::TablePtr startingBalances, MVTableToFile::Report report,
                     MVTableToFile::Report print)
    : file_(std::move(file)), starting_(std::move(startingBalances)), report_(std::move(report)),
      print_(std::move(print)) {
    // The member is tested, not the parameter, which was moved from in the initialiser list.
    mv::check(file_ != nullptr, "ERROR : MVCredits : no JSON file store");
}

std::shared_ptr<MVCredits> MVCredits::of(platform::Engine& engine) {
    return requireLibrary(engine, "MVCredits").as<MVCredits>();
}

// The flag can only go from true to false, since forEach runs over the whole table. 12.5 fails
// because its floor is 12, a text "10" fails because it becomes NAN, and -3 passes. An empty table
// passes too; whether it is acceptable is decided by the Empty argument in balances().
bool MVCredits::usableBalances(const mv::Value& record) {
    if (!record.isTable()) return false;
    bool usable = true;
    record.table()->forEach([&](const mv::Value&, const mv::Value& balance) {
        // Whole numbers up to 2^53 either side of 0: every one of them is exact in a double. A balance
        // below 0 is one a removal left (nothing floors them), and stays as it was saved.
        const double n = balance.isNumber() ? balance.number() : NAN;
        usable = usable && std::isfinite(n) && std::fabs(n) <= kLargestBalance && std::floor(n) == n;
    });
    return usable;
}

const mv::TablePtr& MVCredits::balances() {
    if (balances_) return balances_;
    // A balance no one can have makes the whole document damaged: it is kept aside and the last good
    // copy taken, else the starting balances.
    // Every save holds the starting balances: an empty document was emptied from outside.
    const mv::Value saved = file_->readRecord(
        std::string(kFileName), platform::Folder::Documents, std::nullopt, &usableBalances,
        starting_ && !starting_->empty() ? MVTableToFile::Empty::Damage : MVTableToFile::Empty::Allowed);
    // With nothing readable the record starts empty; the starting balances are not merged here but
    // in init.
    balances_ = saved.isTable() ? saved.table() : mv::table();
    return balances_;
}

bool MVCredits::init() {
    const mv::TablePtr& record = balances();
    if (!starting_) {
        if (print_) print_("WARNING : MVCredits : init - MVCreditsConfig not found!");
    } else {
        starting_->forEach([&](const mv::Value& name, const mv::Value& balance) {
            // Only nil counts as lacking, so a balance spent down to 0 is not refilled. With
            // starting coins 100 and gems 5 and a saved record of coins 40, the result is coins 40
            // and gems 5.
            if (record->get(name).isNil()) record->set(name, balance);
        });
    }
    return saveCredits();
}

double MVCredits::getCredits(const std::string& name) {
    return balances()->get(name).numberOr(0);
}

bool MVCredits::setCredits(const std::string& name, double quantity, bool notSave) {
    balances()->set(name, quantity);
    // With notSave the file is not touched and lastSave_ becomes true, so a true value then means
    // no save failed, not that the change is on disk.
    lastSave_ = notSave || saveCredits();
    return lastSave_;
}

double MVCredits::move(const mv::TablePtr& balances, const std::string& name, double delta,
                       std::string_view operation) {
    const mv::Value current = balances->get(name);
    // The type is checked before the table is written. A missing name counts as 0, so removing 30
    // from nothing leaves -30.
    mv::check(current.isNil() || current.isNumber(),
              "ERROR : MVCredits : " + std::string(operation) + " - credits currentValue not found");
    const double now = current.numberOr(0) + delta;
    balances->set(name, now);
    return now;
}

double MVCredits::addCredits(const std::string& name, double quantity, bool notSave) {
    const double now = move(balances(), name, quantity, "addCredits");
    lastSave_ = notSave || saveCredits();
    return now;
}

double MVCredits::removeCredits(const std::string& name, double quantity, bool notSave) {
    // The quantity is negated, so a negative one raises the balance.
    const double now = move(balances(), name, -quantity, "removeCredits");
    lastSave_ = notSave || saveCredits();
    return now;
}

bool MVCredits::saveCredits() {
    lastSave_ = file_->write(mv::Value(balances()), std::string(kFileName));
    return lastSave_;
}

// Changes to the copy leave the live balances alone until adopt is called.
mv::TablePtr MVCredits::copyOfBalances() {
    return table::shallowcopy(balances());
}

// Saves nothing and leaves lastSave_ as it was. A null table would make the next operation read
// the file again.
void MVCredits::adopt(mv::TablePtr balances) {
    balances_ = std::move(balances);
}

namespace {

const platform::RegisterModule registration("mvlibrary.MVCredits", [](platform::Engine& engine) {
    const auto file = MVTableToFile::of(engine);
    const std::shared_ptr<ErrorHitSender> analytics =
        requireLibrary(engine, "MVAnalytics").as<ErrorHitSender>();
    auto credits = std::make_shared<MVCredits>(
        file, requireConfig(engine, "MVCreditsConfig").tableOr(nullptr),
        [&engine, analytics](const std::string& text) {
            platform::print(engine, text);
            if (analytics) analytics->sendErrorHit(text);
        },
        [&engine](const std::string& text) { platform::print(engine, text); });
    // The hook gets a weak pointer, so that it does not own the credits.
    saveOnSuspendAndExit(engine, std::weak_ptr<MVCredits>(credits),
                         [](MVCredits& c) { (void)c.saveCredits(); });
    credits->init();
    engine.globals().set("MVCredits", mv::Value(credits));
    return mv::Value(credits);
});

}  // namespace

}  // namespace mvlibrary
