#pragma once
// Alerts with display limits: native alerts (a title, a message, buttons and a listener) shown at most
// so many times in all, at most so many times per run, not before a stored moment, and for
// time-controlled alerts not again until an interval has passed. One module object per engine
// ("mvlibrary.MVAlert").
//
// The lasting counts are rows of the table `alerts` of the library database (the global `db`), one
// per title; the counts of this run live in memory. Loading the module first loads the library's
// database module "mvlibrary.MVDB" by name (it sits on the economy floor, above this one); the
// connection itself is the store floor's. Times are whole epoch seconds of the wall clock; intervals
// are minutes added to the local time (calendar arithmetic, so they roll over hours and days).
// Every statement binds its values. A statement that fails is printed, and the alert is then not
// shown, because its count could not be kept.

#include "platform/core/Value.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class Database;
class Engine;
}  // namespace platform

namespace mvlibrary {

class MVAlert final : public mv::Object {
public:
    explicit MVAlert(platform::Engine& engine);
    std::string_view typeName() const override { return "MVAlert"; }
    static std::shared_ptr<MVAlert> of(platform::Engine& engine);

    // timesToDisplay: the most showings in all (-1, also when absent: no limit); timesPerSession:
    // the most per run (absent: 1; 0 or less: no limit). A title that has a row keeps it unchanged.
    void addAlert(const std::string& title, const std::string& message, std::vector<std::string> buttons,
                  mv::Value callback, std::optional<int> timesToDisplay = {},
                  std::optional<int> timesPerSession = {});
    // One showing per run, and none before `minutes` after the first registration or after the
    // previous showing.
    void addTimeControledAlert(const std::string& title, const std::string& message,
                               std::vector<std::string> buttons, mv::Value callback,
                               std::optional<int> timesToDisplay, double minutes);
    // Shows the alert when its limits allow it; the counts include the showing before it shows.
    void displayAlert(const std::string& title);
    std::optional<std::int64_t> getLastTimeDisplayed(const std::string& title);
    void dontShowAgain(const std::string& title);
    void resetAlert(const std::string& title);

    // The local time `minutes` from now, in whole epoch seconds.
    std::int64_t localTimePlusMinutes(double minutes) const;

private:
    struct Record {
        std::string message;
        std::vector<std::string> buttons;
        mv::Value callback;
        int timesToDisplay = -1, timesPerSession = 1;
        int displayedThisSession = 0;
        bool timeControled = false;
        double timeInterval = 0;
    };
    std::int64_t now() const;
    void addRow(const std::string& title, std::int64_t firstMoment);
    // Runs a statement; false (after printing why) when it fails.
    bool run(const std::string& sql, std::initializer_list<mv::Value> params);

    platform::Engine& engine_;
    std::shared_ptr<platform::Database> db_;
    std::map<std::string, Record, std::less<>> records_;
};

}  // namespace mvlibrary
