/*
 * Offers the feedback mail in a native alert and reports the player's answer both to the
 * interaction centre and to analytics. open() first asks MVMail whether mail is possible, then
 * shows the mail alert or the error alert, and the button callbacks do the reporting. The returned
 * value tells whether mail is possible, not what the player chose.
 */
#include "mvlibrary/engagement/MVMailDialogue.h"

#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/engagement/MVAlertChoice.h"
#include "mvlibrary/engagement/MVInteractionManager.h"
#include "mvlibrary/engagement/MVMail.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"
#include "platform/time/Clock.h"

#include <string>

namespace mvlibrary {

std::shared_ptr<MVMailDialogue> MVMailDialogue::of(platform::Engine& engine) {
    return requireLibrary(engine, "MVMailDialogue").as<MVMailDialogue>();
}

bool MVMailDialogue::open(const mv::TablePtr& params) {
    const auto mail = MVMail::of(engine_);
    const bool can = mail && mail->canMail();
    const mv::TablePtr alert = params ? params->table("mailAlert") : nullptr;
    // When mail is possible but there is no `mailAlert`, neither branch runs: no alert appears,
    // while the displayed event is still posted and the answer is true.
    if (can && alert) {
        // The callbacks capture the engine pointer and the records, not this object, so they do
        // not depend on the dialogue living until a button is pressed.
        platform::Engine* e = &engine_;
        const mv::TablePtr record = alert->table("mail");
        // A subject "Feedback" gives the action "Mail Feedback", and without a mail record only
        // "Mail " remains.
        const std::string action = "Mail " + (record ? record->string("subject") : std::string());
        alertChoice::Choice choice;
        choice.title = alert->string("title");
        choice.message = alert->string("message");
        if (alert->get("mailCancelButton").isString()) choice.cancelLabel = alert->string("mailCancelButton");
        choice.laterLabel = alert->string("mailLaterButton", "Not now.");
        choice.acceptLabel = alert->string("mailButton", "Let's do it!");
        choice.onAccept = [e, alert, record, action] {
            const auto m = MVMail::of(*e);
            // send() tests again whether mail is possible, and "acceptedMail" is posted only if it
            // is. The analytics event "Ok" goes out either way, as it records the button.
            if (m && m->send(record)) MVInteractionManager::post(*e, "acceptedMail", alert);
            alertChoice::sendGeneralEvent(*e, action, "Ok");
        };
        choice.onLater = [e, action] { alertChoice::sendGeneralEvent(*e, action, "Later"); };
        choice.onCancel = [e, alert, action] {
            MVInteractionManager::post(*e, "refusedMail", alert);
            alertChoice::sendGeneralEvent(*e, action, "Never");
        };
        alertChoice::show(engine_, std::move(choice));
    } else if (!can) {
        alertChoice::showErrorAlert(engine_, params ? params->table("errorAlert") : nullptr);
    }
    // The time is passed as the event's argument, so listeners can store when the dialogue was
    // displayed.
    MVInteractionManager::post(engine_, "displayedMailDialogue", engine_.wallClock().now());
    return can;
}

namespace {
const platform::RegisterModule registration("mvlibrary.MVMailDialogue", [](platform::Engine& engine) {
    return mv::Value(std::make_shared<MVMailDialogue>(engine));
});
}  // namespace

}  // namespace mvlibrary
