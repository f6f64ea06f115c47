#pragma once
// The player's named balances (coins, gems, the no-ads entitlement, gift markers and any other counter
// kept as a credit), held in memory as one record and saved whole as "MVCreditsFile.json" in the
// documents folder. Also the global MVCredits.
//
// The file is read once, at the first operation; from then on the record in memory is the truth and
// the file is only written: after each change made without `notSave`, and when the application is
// suspended or exits. A name that is not in the record reads as 0; nothing keeps a balance whole or
// at or above zero.
//
// A stored balance that is not a whole number from 0 to 2^53 (a damaged file that still decodes) makes
// the document damaged when it is read: it is kept aside and the last good copy taken (see
// MVTableToFile), else the starting balances; a purchase must never stop halfway on it.

#include "mvlibrary/store/MVTableToFile.h"
#include "platform/core/Value.h"

#include <memory>
#include <string>
#include <string_view>

namespace platform {
class Engine;
}

namespace mvlibrary {

class MVCredits final : public mv::Object {
public:
    static constexpr std::string_view kFileName = "MVCreditsFile.json";
    static constexpr double kLargestBalance = 9007199254740992.0;  // 2^53

    // Whether a decoded document holds only balances someone can have.
    static bool usableBalances(const mv::Value& record);

    // Balances saved through `file`; `startingBalances` is the configuration record of credit name to
    // starting balance (nil: none, said when init runs). Failures go to `report`, warnings to `print`.
    MVCredits(MVTableToFilePtr file, mv::TablePtr startingBalances, MVTableToFile::Report report,
              MVTableToFile::Report print);
    std::string_view typeName() const override { return "MVCredits"; }

    // The module value of an engine (nil when it cannot be loaded).
    static std::shared_ptr<MVCredits> of(platform::Engine& engine);

    // Adds every starting balance the record lacks (present names keep theirs), then saves.
    bool init();
    double getCredits(const std::string& name);
    // Answers false only when a save was asked for and failed; the balance is changed in memory either way.
    bool setCredits(const std::string& name, double quantity, bool notSave = false);
    // The new balance. Whether its save (when asked for) succeeded: lastSaveSucceeded().
    double addCredits(const std::string& name, double quantity = 1, bool notSave = false);
    double removeCredits(const std::string& name, double quantity = 1, bool notSave = false);
    [[nodiscard]] bool saveCredits();
    bool lastSaveSucceeded() const { return lastSave_; }

    // For a change saved together with other documents: a copy of the balances to change, and the
    // copy put in place once the joint write succeeded.
    mv::TablePtr copyOfBalances();
    void adopt(mv::TablePtr balances);
    // The balance of `name` in `balances` moved by `delta`; the assertion names `operation`.
    static double move(const mv::TablePtr& balances, const std::string& name, double delta,
                       std::string_view operation);

private:
    const mv::TablePtr& balances();

    MVTableToFilePtr file_;
    mv::TablePtr starting_;
    MVTableToFile::Report report_, print_;
    mv::TablePtr balances_;  // nil until the first operation
    bool lastSave_ = true;
};

using MVCreditsPtr = std::shared_ptr<MVCredits>;

}  // namespace mvlibrary
