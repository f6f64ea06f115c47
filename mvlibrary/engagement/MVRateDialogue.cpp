/*
 * Offers the store rating in an alert and reports the player's answer. open() asks MVRate whether
 * rating is possible, then fills an alert choice whose callbacks run later, when the player
 * answers. Its return value therefore says only whether rating was possible, not what was chosen.
 */
#include "mvlibrary/engagement/MVRateDialogue.h"

#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/engagement/MVAlertChoice.h"
#include "mvlibrary/engagement/MVInteractionManager.h"
#include "mvlibrary/engagement/MVRate.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"
#include "platform/time/Clock.h"

#include <optional>

namespace mvlibrary {

std::shared_ptr<MVRateDialogue> MVRateDialogue::of(platform::Engine& engine) {
    return requireLibrary(engine, "MVRateDialogue").as<MVRateDialogue>();
}

bool MVRateDialogue::open(const mv::TablePtr& params) {
    const auto rate = MVRate::of(engine_);
    const bool can = rate && rate->canRate();
    const mv::TablePtr alert = params ? params->table("rateAlert") : nullptr;
    // When rating is possible but there is no rateAlert record, neither alert is shown; the
    // display time is still posted and true is answered.
    if (can && alert) {
        // The callbacks keep the engine and not this object, so they don't depend on the dialogue
        // module's lifetime, but the engine must outlive the alert.
        platform::Engine* e = &engine_;
        alertChoice::Choice choice;
        choice.title = alert->string("title");
        choice.message = alert->string("message");
        if (alert->get("rateCancelButton").isString()) choice.cancelLabel = alert->string("rateCancelButton");
        choice.laterLabel = alert->string("rateLaterButton", "Not now.");
        choice.acceptLabel = alert->string("rateButton", "Let's do it!");
        choice.onAccept = [e] {
            const auto r = MVRate::of(*e);
            // The acceptance is posted only if MVRate::rate() answers true, whereas the analytics
            // event below is sent either way.
            if (r && r->rate()) MVInteractionManager::post(*e, "acceptedRating", true);
            alertChoice::sendGeneralEvent(*e, "Rating", "Ok");
        };
        choice.onLater = [e] { alertChoice::sendGeneralEvent(*e, "Rating", "Later"); };
        choice.onCancel = [e] {
            MVInteractionManager::post(*e, "refusedRating", true);
            alertChoice::sendGeneralEvent(*e, "Rating", "Never");
        };
        alertChoice::show(engine_, std::move(choice));
    } else if (!can) {
        alertChoice::showErrorAlert(engine_, params ? params->table("errorAlert") : nullptr);
    }
    MVInteractionManager::post(engine_, "displayedRateDialogue", engine_.wallClock().now());
    return can;
}

namespace {
const platform::RegisterModule registration("mvlibrary.MVRateDialogue", [](platform::Engine& engine) {
    return mv::Value(std::make_shared<MVRateDialogue>(engine));
});
}  // namespace

}  // namespace mvlibrary
