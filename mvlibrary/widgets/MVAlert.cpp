/*
 * Decides whether a registered native alert may appear, and records each showing before it is
 * made. Registration puts a row in the database, if the title has none, and a Record in memory;
 * displayAlert needs both, so a title must be registered in the current run before it can show.
 * The row carries the total count and the earliest allowed moment between runs, while the Record
 * holds the texts, the limits and this run's count. If the database can't be opened, db_ stays
 * null and no alert is shown.
 */
#include "mvlibrary/widgets/MVAlert.h"

#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/store/MVDatabaseConnection.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"
#include "platform/core/Print.h"
#include "platform/device/NativeUI.h"
#include "platform/io/Database.h"
#include "platform/time/Clock.h"

#include <cmath>
#include <ctime>

namespace mvlibrary {

namespace {
// The primary key on title is what lets addRow's INSERT OR IGNORE leave an existing row alone.
constexpr const char* kCreate = "CREATE TABLE IF NOT EXISTS alerts (title TEXT PRIMARY KEY, timesDisplayed "
                                "INTEGER, dontShowBefore INTEGER, "
                                "lastDisplayed INTEGER)";
}

// A database error is caught here, so the module still loads; the other methods test for the null
// db_ instead.
MVAlert::MVAlert(platform::Engine& engine) : engine_(engine) {
    // By name: the database module lives on a floor above this one.
    require(engine, "mvlibrary.MVDB");
    try {
        db_ = libraryDatabase(engine);
        db_->execute(kCreate);
    } catch (const platform::DatabaseError& e) {
        platform::print(engine, std::string("ERROR : MVAlert : ") + e.what());
        db_.reset();
    }
}

std::shared_ptr<MVAlert> MVAlert::of(platform::Engine& engine) {
    return requireLibrary(engine, "MVAlert").as<MVAlert>();
}

std::int64_t MVAlert::now() const {
    return static_cast<std::int64_t>(std::floor(engine_.wallClock().now()));
}

// Minutes are rounded to whole ones and may push tm_min past 59, which mktime normalises: 10:30
// plus 90 gives minute 120 of hour 10, so 12:00. Adding 1440 lands on the same clock time the next
// day, even when a clock change makes that day 23 or 25 hours long.
std::int64_t MVAlert::localTimePlusMinutes(double minutes) const {
    const std::time_t t = static_cast<std::time_t>(now());
    std::tm local{};
    localtime_r(&t, &local);
    local.tm_min += static_cast<int>(std::lround(minutes));
    local.tm_isdst = -1;  // mktime works out the offset of the moment it lands on
    return static_cast<std::int64_t>(std::mktime(&local));
}

bool MVAlert::run(const std::string& sql, std::initializer_list<mv::Value> params) {
    if (!db_) {
        platform::print(engine_, "ERROR : MVAlert : no database");
        return false;
    }
    try {
        db_->execute(sql, params);
        return true;
    } catch (const platform::DatabaseError& e) {
        platform::print(engine_, std::string("ERROR : MVAlert : ") + e.what());
        return false;
    }
}

// lastDisplayed starts as the time of registration, so getLastTimeDisplayed gives that time for an
// alert not yet shown.
void MVAlert::addRow(const std::string& title, std::int64_t firstMoment) {
    run("INSERT OR IGNORE INTO alerts (title, timesDisplayed, dontShowBefore, lastDisplayed) VALUES (?, 0, "
        "?, ?)",
        {title, static_cast<double>(firstMoment), static_cast<double>(now())});
}

void MVAlert::addAlert(const std::string& title, const std::string& message, std::vector<std::string> buttons,
                       mv::Value callback, std::optional<int> timesToDisplay,
                       std::optional<int> timesPerSession) {
    addRow(title, now());
    Record r;
    r.message = message;
    r.buttons = std::move(buttons);
    r.callback = std::move(callback);
    r.timesToDisplay = timesToDisplay.value_or(-1);
    r.timesPerSession = timesPerSession.value_or(1);
    // Registering a title again replaces its whole Record, so this run's count restarts at 0 while
    // the stored total carries on.
    records_[title] = std::move(r);
}

void MVAlert::addTimeControledAlert(const std::string& title, const std::string& message,
                                    std::vector<std::string> buttons, mv::Value callback,
                                    std::optional<int> timesToDisplay, double minutes) {
    // The first showing waits one interval, but only for a new title; an existing row keeps the
    // moment it already has.
    addRow(title, localTimePlusMinutes(minutes));
    Record r;
    r.message = message;
    r.buttons = std::move(buttons);
    r.callback = std::move(callback);
    r.timesToDisplay = timesToDisplay.value_or(-1);
    r.timesPerSession = 1;
    r.timeControled = true;
    r.timeInterval = minutes;
    records_[title] = std::move(r);
}

void MVAlert::displayAlert(const std::string& title) {
    const auto it = records_.find(title);
    if (it == records_.end() || !db_) return;
    Record& r = it->second;
    std::vector<mv::TablePtr> rows;
    try {
        rows = db_->query("SELECT timesDisplayed, dontShowBefore FROM alerts WHERE title = ?", {title});
    } catch (const platform::DatabaseError& e) {
        platform::print(engine_, std::string("ERROR : MVAlert : ") + e.what());
        return;
    }
    // There is no row when the insert at registration failed.
    if (rows.empty()) return;
    const double shown = rows[0]->number("timesDisplayed");
    if (static_cast<double>(now()) < rows[0]->number("dontShowBefore")) return;
    if (r.timesPerSession > 0 && r.displayedThisSession >= r.timesPerSession) return;
    // With a limit of 3, stored counts 0, 1 and 2 pass and 3 is refused; a limit of 0 or less
    // never refuses. A negative count is the mark left by dontShowAgain and blocks the alert
    // whatever the limit.
    if ((r.timesToDisplay > 0 && shown >= r.timesToDisplay) || shown < 0) return;
    // The next allowed moment is counted from this showing, and it must be stored before the alert
    // may appear.
    if (r.timeControled && !run("UPDATE alerts SET dontShowBefore = ? WHERE title = ?",
                                {static_cast<double>(localTimePlusMinutes(r.timeInterval)), title}))
        return;
    if (!run("UPDATE alerts SET timesDisplayed = ?, lastDisplayed = ? WHERE title = ?",
             {shown + 1, static_cast<double>(now()), title}))
        return;
    ++r.displayedThisSession;
    // The listener gets its own copy of the callback, because a later registration of the title
    // may overwrite the Record before the user answers.
    const mv::Value callback = r.callback;
    engine_.nativeUI().showAlert(title, r.message, r.buttons, [callback](const mv::TablePtr& event) {
        if (callback.isFunction()) callback(event);
    });
}

// Empty when there is no database, no row for the title, or the query fails.
std::optional<std::int64_t> MVAlert::getLastTimeDisplayed(const std::string& title) {
    if (!db_) return std::nullopt;
    try {
        const auto rows = db_->query("SELECT lastDisplayed FROM alerts WHERE title = ?", {title});
        if (rows.empty()) return std::nullopt;
        return static_cast<std::int64_t>(rows[0]->number("lastDisplayed"));
    } catch (const platform::DatabaseError& e) {
        platform::print(engine_, std::string("ERROR : MVAlert : ") + e.what());
        return std::nullopt;
    }
}

// The -1 is stored, so the block lasts across runs until resetAlert. A title without a row is not
// affected.
void MVAlert::dontShowAgain(const std::string& title) {
    run("UPDATE alerts SET timesDisplayed = -1, lastDisplayed = ? WHERE title = ?",
        {static_cast<double>(now()), title});
}

// Clears the total and any dontShowAgain mark, but not dontShowBefore or this run's count, so the
// alert may still have to wait for its interval or the next run.
void MVAlert::resetAlert(const std::string& title) {
    run("UPDATE alerts SET timesDisplayed = 0, lastDisplayed = ? WHERE title = ?",
        {static_cast<double>(now()), title});
}

namespace {
const platform::RegisterModule kModule("mvlibrary.MVAlert", [](platform::Engine& engine) {
    return mv::Value(std::make_shared<MVAlert>(engine));
});
}  // namespace

}  // namespace mvlibrary
