// The game's three interactions: the five-star content after enough item upgrades, the rate dialogue
// for players who voted but were never asked by mail, and the rate dialogue again after an update of
// the game for players who rated an earlier version.

#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/engagement/MVInteraction.h"
#include "mvlibrary/engagement/MVInteractionCommonActions.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"

#include <string>

namespace {

namespace interaction = mvlibrary::interaction;

// The first threshold of the list that the count has reached and that is not spent yet; nil when none.
mv::Value unspentThreshold(const mv::Value& usageData, const mv::Value& name, const mv::Value& target) {
    // The result serves two callers: as a condition, a number means the criterion holds and nil
    // that it does not, and spendUpgradeThreshold uses the number to know what to mark. Nothing is
    // changed here, so asking repeatedly gives the same answer until the count or the spent set
    // changes.
    const mv::TablePtr data = interaction::sliceData(usageData);
    // A count that was never stored reads as 0, which reaches none of the thresholds from 5
    // upwards.
    const double count = data->get(name).numberOr(0);
    // The spent set lies beside the count under the criterion's name plus "Used", so "upgrade"
    // gives "upgradeUsed". It is absent until the first threshold is spent.
    const mv::TablePtr used = data->table(name.stringOr("") + "Used");
    const mv::TablePtr thresholds = target.tableOr(nullptr);
    if (!thresholds) return {};
    // List order decides, so the targets should ascend. With 5, 10, 20, 30, 40 and a count of 12,
    // the result is 5; once 5 is spent it is 10, and once both are spent it is nil until the count
    // reaches 20.
    for (const mv::Value& t : thresholds->items()) {
        if (!t.isNumber() || t.number() > count) continue;
        // Keys are the text form of the number, and spendUpgradeThreshold must write them through
        // the same numberKey or spent thresholds would come up again.
        if (used && !used->get(interaction::numberKey(t.number())).isNil()) continue;
        return t;
    }
    return {};
}

// Spends the threshold the "upgrade" criterion holds for, as its text in the slice's "upgradeUsed".
mv::Value spendUpgradeThreshold(const mv::Value& interactionValue) {
    // Finds the threshold anew instead of being told it, by running the condition's own search on
    // the same usage data. The two agree as long as the count and the spent set have not changed
    // in between. The name "upgrade" is fixed here, so an interaction using this function must
    // give its criterion that name.
    const auto object = interactionValue.as<mvlibrary::MVInteraction>();
    if (!object) return {};
    const mv::TablePtr criterion = object->criterion("upgrade");
    const mv::Value slice(object->usageData());
    // An interaction without the criterion passes a nil target, which yields nil, and the function
    // then leaves the usage data as it was.
    const mv::Value threshold =
        unspentThreshold(slice, "upgrade", criterion ? criterion->get("target") : mv::Value());
    if (!threshold.isNumber()) return {};
    const mv::TablePtr data = interaction::sliceData(slice);
    mv::TablePtr used = data->table("upgradeUsed");
    if (!used) {
        used = mv::table();
        data->set("upgradeUsed", used);
    }
    // Marks a single threshold per run. A player who jumps to 12 upgrades has 5 marked now and 10
    // still open for a later time.
    used->set(interaction::numberKey(threshold.number()), true);
    return {};
}

// The button text is fixed, so the rate and mail dialogues share one form of error box and differ
// in title and message.
mv::TablePtr errorAlert(const char* title, const char* message) {
    return mv::record({{"title", title}, {"message", message}, {"button", "Close"}});
}

// Assembles the interactions from the stock functions, the two local ones and the texts of the
// rating and mail modules, which it loads on the way. Functions and actions come first because the
// interaction records below store them by value or share them.
const platform::RegisterModule registration("MVConfig.MVInteractionConfig", [](platform::Engine& engine) {
    const mv::TablePtr stock = interaction::commonActions(engine);
    // Has to come before the next statement, which reads both function tables out of `stock`.
    mv::check(stock != nullptr,
              "ERROR : MVInteractionConfig - the stock criterion functions cannot be loaded");
    const mv::TablePtr update = stock->table("update"), condition = stock->table("condition");
    // Put directly in front of module names in the `config` fields, so it must end with its own
    // separator.
    const std::string lib = mvlibrary::libPath(engine);

    // The arguments are positional: the usage data, the criterion's name and its target.
    const mv::Value conditionUpgrade = [](mv::Args a) {
        return unspentThreshold(mv::arg(a, 0), mv::arg(a, 1), mv::arg(a, 2));
    };
    const mv::Value rateAfterAction = [](mv::Args a) { return spendUpgradeThreshold(mv::arg(a, 0)); };
    // Pairs the stock counting with the local condition, since the target is a list of thresholds
    // and not one value. Each call makes a new record, so the two interactions that use it do not
    // share a target list. Like the next two helpers it captures by reference and may run only
    // while this function does.
    const auto upgrades = [&] {
        return mv::record({{"target", mv::list({5, 10, 20, 30, 40})},
                           {"update", update->get("incremental")},
                           {"condition", conditionUpgrade}});
    };
    const auto flag = [&](bool target) {
        return mv::record(
            {{"target", target}, {"update", update->get("flag")}, {"condition", condition->get("flag")}});
    };
    const auto oncePerDay = [&] {
        return mv::record({{"target", 1},
                           {"update", update->get("value")},
                           {"condition", condition->get("timeDiffInDays")}});
    };

    // The whole rating record becomes the rateAlert, so its text keys must match those written out
    // for rateOnUpdate below.
    const mv::Value ratingTexts = mvlibrary::requireConfig(engine, "MVRatingConfig");
    // If the module gives no table, the mail alert is still built, with a nil mail.
    const mv::TablePtr mailConfig = mvlibrary::requireConfig(engine, "MVMailConfig").tableOr(nullptr);
    // One shared record: the two best stars and the rateInteraction all point to it, so a change
    // here reaches all three.
    const mv::TablePtr rateAction = mv::record(
        {{"config", lib + "MVRateDialogue"},
         {"params",
          mv::record({{"rateAlert", ratingTexts},
                      {"errorAlert", errorAlert("Rate Alert", "Rate is unavailable at the moment.")}})}});
    const mv::TablePtr mailAction = mv::record(
        {{"config", lib + "MVMailDialogue"},
         {"params",
          mv::record({{"mailAlert",
                       mv::record({{"title", "Help us Improve!"},
                                   {"message", "Would you help us to improve by sending some feedback?"},
                                   {"mailButton", "Sure!"},
                                   {"mailLaterButton", "Not now."},
                                   {"mailCancelButton", "No, thanks."},
                                   {"mail", mailConfig ? mailConfig->get("Feedback") : mv::Value()}})},
                      {"errorAlert", errorAlert("Mail Alert", "Mail is unavailable at the moment.")}})}});
    // The list's length before each append picks the action: at 0, 1 and 2 the label gets the mail
    // dialogue, at 3 and 4 the rate dialogue. So "Good." still leads to mail and "Great!" is the
    // first to lead to rating; moving a label changes what it does.
    const mv::TablePtr stars = mv::table();
    for (const char* label : {"\"Awful.\"", "\"Bad.\"", "\"Good.\"", "\"Great!\"", "\"Awesome!\""})
        stars->append(
            mv::record({{"label", label}, {"action", stars->length() < 3 ? mailAction : rateAction}}));

    const mv::TablePtr feedback = mv::record({
        {"criteria", mv::record({{"displayedRateDialogue", flag(false)},
                                 {"displayedFeedbackContent", oncePerDay()},
                                 {"acceptedRating", flag(false)},
                                 {"refusedRating", flag(false)},
                                 {"acceptedMail", flag(false)},
                                 {"refusedMail", flag(false)},
                                 {"upgrade", upgrades()}})},
        {"afterAction", rateAfterAction},
        {"action",
         mv::record(
             {{"config", lib + "MVContents.MVContentFeedback.MVContentFeedback"},
              {"params", mv::record({{"title", "Hi! How would you rate your experience in this game so far?"},
                                     {"stars", stars}})}})},
    });
    // Differs from the feedback interaction in asking for acceptedFeedback to be true, and in
    // limiting the rate dialogue by day where the other wants its flag false.
    const mv::TablePtr rate = mv::record({
        {"criteria", mv::record({{"acceptedFeedback", flag(true)},
                                 {"displayedMailDialogue", flag(false)},
                                 {"acceptedRating", flag(false)},
                                 {"refusedRating", flag(false)},
                                 {"upgrade", upgrades()},
                                 {"displayedRateDialogue", oncePerDay()}})},
        {"afterAction", rateAfterAction},
        {"action", rateAction},
    });
    // Has no "upgrade" criterion and hence no afterAction, as there is no threshold to spend.
    // acceptedRating takes the version-aware stock pair for both update and condition; the two
    // must be changed together.
    const mv::TablePtr rateOnUpdate = mv::record({
        {"criteria",
         mv::record({{"acceptedRating", mv::record({{"target", false},
                                                    {"update", update->get("flagVersion")},
                                                    {"condition", condition->get("flagVersion")}})},
                     {"refusedRating", flag(false)},
                     {"displayedRateDialogue", oncePerDay()}})},
        {"action",
         mv::record(
             {{"config", lib + "MVRateDialogue"},
              {"params",
               mv::record(
                   {{"rateAlert",
                     mv::record({{"title", "Rate ZAVRU!"},
                                 {"message", "We need your support to keep updates coming! Help us "
                                             "and rate ZAVRU!"},
                                 {"rateButton", "Lets do it!"},
                                 {"rateCancelButton", "No, Thanks."},
                                 {"rateLaterButton", "Not now."}})},
                    {"errorAlert", errorAlert("Rate Alert", "Rate is unavailable at the moment.")}})}})},
    });

    // The two local functions are also handed out by name, as the same values that the
    // interactions hold.
    return mv::Value(mv::record({
        {"interactions", mv::record({{"feedbackInteraction", feedback},
                                     {"rateInteraction", rate},
                                     {"rateOnUpdateInteraction", rateOnUpdate}})},
        {"conditionUpgrade", conditionUpgrade},
        {"rateAfterAction", rateAfterAction},
    }));
});

}  // namespace
