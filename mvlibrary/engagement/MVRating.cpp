/*
 * Decides when to ask the player for a rating and carries the answer back into the stored status.
 * logEvent() changes the status and has the conditions checked; a condition that holds opens the
 * star content, whose stars lead to the rate or the mail alert, and the alert's buttons end in
 * rate(), mail(), a cancel or forget(). The condition's name travels along that whole path so that
 * "later" can clear what prompted. All steps share one status table, and two flags in it, rated
 * and cancelled, stop further prompts.
 */
#include "mvlibrary/engagement/MVRating.h"

#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/engagement/MVAction.h"
#include "mvlibrary/engagement/MVAlertChoice.h"
#include "mvlibrary/engagement/MVContentFeedback.h"
#include "mvlibrary/engagement/MVMail.h"
#include "mvlibrary/engagement/MVRate.h"
#include "mvlibrary/store/MVSettingsFile.h"
#include "mvlibrary/ui/MVContentStack.h"
#include "platform/app/Engine.h"
#include "platform/core/Events.h"
#include "platform/core/Modules.h"
#include "platform/time/Clock.h"

#include <utility>

namespace mvlibrary {

namespace {

// The order is fixed: checkConditionsAndDisplay() and resetDaysEvent() pair these keys by index
// with arrays of year, month, day, hour, minute and second.
const char* kDateKeys[] = {"year", "month", "day", "hour", "min", "sec"};

}  // namespace

MVRating::MVRating(platform::Engine& engine, mv::TablePtr config, std::shared_ptr<MVSettingsFile> settings)
    : engine_(engine), config_(std::move(config)), settings_(std::move(settings)) {
    mv::check(config_ != nullptr, "ERROR : MVRating - MVRatingConfig not found!");
    mv::check(settings_ != nullptr, "ERROR : MVRating - the settings store cannot be loaded");
    if (!settings_->read(kStatusKey).isTable()) (void)settings_->write(kStatusKey, mv::table());
    // Taken after the write above has put a table there, because the methods below use status_
    // without testing it for null.
    status_ = settings_->get()->table(kStatusKey);
}

std::shared_ptr<MVRating> MVRating::of(platform::Engine& engine) {
    return requireLibrary(engine, "MVRating").as<MVRating>();
}

void MVRating::init() {
    // A stored date is kept, so the waiting days run on across launches instead of starting again
    // at each one.
    if (status_->get(kEventDays).isNil()) resetDaysEvent();
    if (!contentStack_) {
        contentStack_ = MVContentStack::create(engine_);
        engine_.stage()->insert(contentStack_);
        contentStack_->gameObject_start();
    }
    // shared_from_this() needs an owning shared_ptr, so this work cannot be done in the
    // constructor; the module registration calls init() once the object is made. The listener
    // holds a weak pointer and so does not keep the object alive.
    const std::weak_ptr<MVRating> weak = std::static_pointer_cast<MVRating>(shared_from_this());
    engine_.runtime().addEventListener("system", mv::Value([weak](mv::Args a) -> mv::Value {
                                           const auto self = weak.lock();
                                           const mv::TablePtr event = mv::arg(a, 0).tableOr(nullptr);
                                           if (!self || !event) return {};
                                           const std::string type = event->string("type");
                                           // A start or resume only raises the count. The prompt
                                           // waits for the next logEvent() or
                                           // checkConditionsAndDisplay() call.
                                           if (type == "applicationStart" || type == "applicationResume") {
                                               self->status_->set(kEventUses,
                                                                  self->status_->number(kEventUses) + 1);
                                           }
                                           return {};
                                       }));
}

bool MVRating::settled() const {
    return status_->get(kApplicationRated).truthy() || status_->get(kRatingCanceled).truthy();
}

mv::Value MVRating::logEvent(const std::string& eventName, const mv::Value& value) {
    status_->set(eventName, value.isNil() ? mv::Value(status_->number(eventName) + 1) : value);
    return checkConditionsAndDisplay();
}

mv::Value MVRating::checkConditionsAndDisplay() {
    // The conditions are tried in a fixed order, date, uses, custom events, and a later one is
    // looked at only while none before it holds.
    if (settled()) return {};
    mv::Value condition;
    const mv::TablePtr days = status_->table(kEventDays);
    if (days) {
        platform::DateFields fields;
        int* slots[] = {&fields.year, &fields.month, &fields.day, &fields.hour, &fields.min, &fields.sec};
        for (std::size_t i = 0; i < std::size(kDateKeys); ++i)
            *slots[i] = static_cast<int>(days->number(kDateKeys[i]));
        // A date already past counts too, so a player who returns long after it is still asked at
        // the first check.
        if (platform::WallClock::fromLocal(fields) <= engine_.wallClock().now()) condition = kEventDays;
    }
    const mv::Value uses = config_->get("usesToPrompt");
    if (condition.isNil() && !uses.isNil()) {
        mv::check(uses.isNumber(), "ERROR : MVRating : checkConditionsAndDisplay - number expected on "
                                   "MVRatingConfig.usesToPrompt ( got " +
                                       std::string(mv::typeName(uses.type())) + ")!");
        // The count must equal the configured number: with usesToPrompt 5, a check made during the
        // fifth use prompts, one made during the fourth or sixth does not.
        if (status_->number(kEventUses) == uses.number()) condition = kEventUses;
    }
    if (condition.isNil()) {
        if (const mv::TablePtr events = config_->table("customEvents")) {
            events->forEach([&](const mv::Value& name, const mv::Value& listed) {
                const mv::TablePtr values = listed.tableOr(nullptr);
                // The walk has no early exit, so this test skips the remaining events once one has
                // matched. If several match, the first in the table's order is reported.
                if (!condition.isNil() || !values) return;
                const mv::Value stored = status_->get(name);
                // An event listed with the values 3 and 10 and stored as 2 does not match; the
                // next logEvent() without a value makes it 3, which does.
                for (const mv::Value& v : values->items())
                    if (!stored.isNil() && v == stored) condition = name;
            });
        }
    }
    if (!condition.isNil()) {
        showPrompt(condition);
        // The date moves on after a prompt of any kind, so a date that has also come due does not
        // prompt again at the very next check.
        resetDaysEvent();
    }
    return condition;
}

void MVRating::showPrompt(const mv::Value& condition) {
    const std::weak_ptr<MVRating> weak = std::static_pointer_cast<MVRating>(shared_from_this());
    // Wraps an alert method as the action of a star. The weak pointer lets the content outlive
    // this object, in which case a tap does nothing.
    const auto alert = [weak](bool rate) {
        return mv::Value(actionRecord([weak, rate](const mv::Value& c) {
            if (const auto self = weak.lock()) rate ? self->displayRateAlert(c) : self->displayMailAlert(c);
            return mv::Value();
        }));
    };
    const mv::TablePtr stars = mv::table();
    for (const char* label : {"\"Awful.\"", "\"Bad.\"", "\"Good.\"", "\"Great!\"", "\"Awesome!\""}) {
        // The length is read before the star is appended, so it is 0 to 4 across the loop: the
        // first three stars lead to the mail alert, the fourth and fifth to the rate alert.
        const bool rate = stars->length() >= 3;
        stars->append(mv::record(
            {{"label", label}, {"action", mv::record({{"config", alert(rate)}, {"params", condition}})}}));
    }
    // The stack was put on the stage at load, so it has to be raised above whatever was added
    // since.
    contentStack_->toFront();
    const mv::Value args[] = {mv::Value(mv::record({{"stars", stars}}))};
    contentStack_->pushContentAndStart(libPath(engine_) + MVContentFeedback::kModule, args);
}

void MVRating::displayRateAlert(const mv::Value& condition) {
    // Tested again here because the player may have rated or refused between the prompt and this
    // call.
    if (settled()) return;
    const std::weak_ptr<MVRating> weak = std::static_pointer_cast<MVRating>(shared_from_this());
    platform::Engine* e = &engine_;
    alertChoice::Choice choice;
    choice.title = config_->string("title");
    choice.message = config_->string("message");
    const auto label = [&](const char* key) -> std::optional<std::string> {
        const mv::Value v = config_->get(key);
        return v.isString() ? std::optional<std::string>(v.string()) : std::nullopt;
    };
    // A label that is missing or not a string stays unset; no default text is filled in here.
    choice.cancelLabel = label("rateCancelButton");
    choice.laterLabel = label("rateLaterButton");
    choice.acceptLabel = label("rateButton");
    choice.onAccept = [weak, e] {
        if (const auto self = weak.lock()) self->rate();
        alertChoice::sendGeneralEvent(*e, "Rating", "Ok");
    };
    // The condition is captured by value since the answer arrives after this method has returned.
    choice.onLater = [weak, e, condition] {
        if (const auto self = weak.lock()) self->forget(condition);
        alertChoice::sendGeneralEvent(*e, "Rating", "Later");
    };
    choice.onCancel = [weak, e] {
        if (const auto self = weak.lock()) self->cancelRate();
        alertChoice::sendGeneralEvent(*e, "Rating", "Never");
    };
    alertChoice::show(engine_, std::move(choice));
}

void MVRating::displayMailAlert(const mv::Value& condition) {
    if (settled()) return;
    const mv::TablePtr build = requireLibrary(engine_, "MVBuildSettingsInfo").tableOr(nullptr);
    // The mail is composed before the alert appears, and the callback sends this same record on
    // acceptance.
    const mv::TablePtr record = MVMail::feedbackMail(
        engine_, (build ? build->string("appName") : std::string()) + " - Feedback Mail");
    const std::weak_ptr<MVRating> weak = std::static_pointer_cast<MVRating>(shared_from_this());
    platform::Engine* e = &engine_;
    alertChoice::Choice choice;
    choice.title = "Help us Improve!";
    choice.message = "Would you help us improve by sending some feedback?";
    if (const mv::Value cancel = config_->get("rateCancelButton"); cancel.isString())
        choice.cancelLabel = cancel.string();
    choice.laterLabel = "Not now.";
    choice.acceptLabel = "Sure!";
    choice.onAccept = [weak, e, record] {
        if (const auto self = weak.lock()) self->mail(record);
        alertChoice::sendGeneralEvent(*e, "Mail", "Ok");
    };
    choice.onLater = [weak, e, condition] {
        if (const auto self = weak.lock()) self->forget(condition);
        alertChoice::sendGeneralEvent(*e, "Mail", "Later");
    };
    choice.onCancel = [weak, e] {
        if (const auto self = weak.lock()) self->cancelMail();
        alertChoice::sendGeneralEvent(*e, "Mail", "Never");
    };
    alertChoice::show(engine_, std::move(choice));
    // After a vote of one to three stars the prompt never comes back, whatever the answer.
    cancelRate();
}

void MVRating::forget(const mv::Value& condition) {
    if (condition == mv::Value(kEventDays)) {
        // The date is renewed rather than removed, because with no stored date the date condition
        // cannot hold.
        resetDaysEvent();
    } else {
        // Removing the entry lets a counted event start over, so it can reach its listed values
        // again.
        resetEvent(condition);
    }
}

// Writes the whole status table, so use counts and event values changed since the last save go
// with it.
void MVRating::saveStatus() {
    (void)settings_->write(kStatusKey, status_);
}

void MVRating::rate() {
    const auto rater = MVRate::of(engine_);
    // The answer says that rating was possible, so the flag records that the player was sent to
    // rate, not that a rating was given.
    if (rater && rater->rate()) {
        status_->set(kApplicationRated, true);
        saveStatus();
    }
}

bool MVRating::didRate() const {
    return status_->get(kApplicationRated).truthy();
}

void MVRating::cancelRate() {
    status_->set(kRatingCanceled, true);
    saveStatus();
}

void MVRating::cancelMail() {
    status_->set(kRatingCanceled, true);
    saveStatus();
}

void MVRating::mail(const mv::TablePtr& mail) {
    const auto mailer = MVMail::of(engine_);
    if (mailer && mailer->send(mail)) {
        // A sent mail sets the same flag as a rating, so didRate() is true afterwards and no
        // further prompt appears.
        status_->set(kApplicationRated, true);
        saveStatus();
    }
}

// Changes the status table only and does not write it at once. Of the custom events, those listed
// in the configuration are cleared; an entry logged under another name stays.
void MVRating::reset() {
    status_->set(kApplicationRated, false);
    status_->set(kRatingCanceled, false);
    resetDaysEvent();
    status_->set(kEventUses, mv::Value());
    if (const mv::TablePtr events = config_->table("customEvents"))
        events->forEach([&](const mv::Value& name, const mv::Value&) { status_->set(name, mv::Value()); });
}

void MVRating::resetEvent(const mv::Value& name) {
    // A nil name, as from an alert opened without a condition, leaves the status untouched.
    if (!name.isNil()) status_->set(name, mv::Value());
}

void MVRating::resetDaysEvent() {
    const mv::Value days = config_->get("daysToPrompt");
    // Without daysToPrompt a date stored earlier is removed, which turns the date condition off.
    if (days.isNil()) {
        status_->set(kEventDays, mv::Value());
        return;
    }
    mv::check(days.isNumber(),
              "ERROR : MVRating : resetDaysEvent - number expected on MVRatingConfig.daysToPrompt ( got " +
                  std::string(mv::typeName(days.type())) + ")!");
    const platform::DateFields now = platform::WallClock::toLocal(engine_.wallClock().now());
    // The sum is stored as it is: on 28 January with 7 days the day becomes 35, which reads back
    // as 4 February. A fraction is cut off, so 2.5 adds 2 days.
    const int values[] = {now.year, now.month, now.day + static_cast<int>(days.number()),
                          now.hour, now.min,   now.sec};
    const mv::TablePtr fields = mv::table();
    for (std::size_t i = 0; i < std::size(kDateKeys); ++i)
        fields->set(kDateKeys[i], values[i]);
    status_->set(kEventDays, fields);
}

namespace {
const platform::RegisterModule registration("mvlibrary.MVRating", [](platform::Engine& engine) {
    // A configuration that is not a table arrives as null and is refused by the constructor's
    // check.
    auto rating = std::make_shared<MVRating>(engine, requireConfig(engine, "MVRatingConfig").tableOr(nullptr),
                                             MVSettingsFile::of(engine));
    rating->init();
    return mv::Value(rating);
});
}  // namespace

}  // namespace mvlibrary
