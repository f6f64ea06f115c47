// The default data of the five-star content: its question, five stars from "Awful." to "Awesome!"
// (one to three open the mail dialogue, four and five the rate dialogue) and its style sheet.

#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/engagement/MVMail.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"

#include <string>

namespace mvlibrary {

namespace {

// Registers a factory for the table that describes a star-rating screen: title, list of stars and
// style sheet. Each star carries an action that names a dialogue module in "config" and its
// arguments in "params", so which dialogue follows is data and not code. The mail and rate actions
// are each built once and shared by the stars that use them. This helper gives both the same kind
// of fallback alert, with a single "Close" button.
mv::TablePtr errorAlert(const char* title, const char* message) {
    return mv::record({{"title", title}, {"message", message}, {"button", "Close"}});
}

const platform::RegisterModule registration(
    "mvlibrary.MVContents.MVContentFeedback.MVContentFeedbackDefaultData", [](platform::Engine& engine) {
        const std::string lib = libPath(engine);
        const mv::TablePtr rate = mv::record(
            {{"config", lib + "MVRateDialogue"},
             {"params",
              mv::record({{"rateAlert", requireConfig(engine, "MVRatingConfig")},
                          {"errorAlert", errorAlert("Rate Alert", "Rate is unavailable at the moment.")}})}});
        const mv::TablePtr mail = mv::record(
            {{"config", lib + "MVMailDialogue"},
             {"params",
              mv::record(
                  {{"mailAlert",
                    mv::record({{"title", "Help us Improve!"},
                                {"message", "Would you help us improve by sending some feedback?"},
                                {"mailButton", "Sure!"},
                                {"mailLaterButton", "Not now."},
                                {"mailCancelButton", "No, thanks."},
                                {"mail", MVMail::feedbackMail(engine, "Template 5 - Feedback Mail")}})},
                   {"errorAlert", errorAlert("Mail Alert", "Mail is unavailable at the moment.")}})}});
        const mv::TablePtr stars = mv::table();
        // The length is read before the append, so it is the zero-based index of the star being
        // made: "Good." sees 2 and gets the mail action, "Great!" sees 3 and gets the rate action.
        for (const char* label : {"\"Awful.\"", "\"Bad.\"", "\"Good.\"", "\"Great!\"", "\"Awesome!\""})
            stars->append(mv::record({{"label", label}, {"action", stars->length() < 3 ? mail : rate}}));
        return mv::Value(mv::record({
            {"title", "Hi! How would you rate your experience in this game so far?"},
            {"stars", stars},
            {"stylesheet",
             requireLibrary(engine, "MVContents.MVContentFeedback.MVContentFeedbackStylesheet")},
        }));
    });

}  // namespace

}  // namespace mvlibrary
