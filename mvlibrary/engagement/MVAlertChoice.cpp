/*
 * Shows native alerts and routes the pressed button to a handler. The alert reports a button by
 * position, so show keeps the label list it passed and goes from index to label to handler. The
 * other functions are thin wrappers for one-button alerts and analytics events.
 */
#include "mvlibrary/engagement/MVAlertChoice.h"

#include "mvlibrary/services/MVAnalytics.h"
#include "platform/app/Engine.h"
#include "platform/device/NativeUI.h"

#include <map>
#include <memory>
#include <vector>

namespace mvlibrary::alertChoice {

void show(platform::Engine& engine, Choice choice) {
    std::vector<std::string> buttons;
    // Absent labels take no place, so positions shift: with only cancel "No" and accept "Yes" the
    // list is {"No", "Yes"}, and index 2 reads buttons[1], "Yes", and runs onAccept.
    for (const auto* label : {&choice.cancelLabel, &choice.laterLabel, &choice.acceptLabel})
        if (*label) buttons.push_back(**label);
    // Filled in the order accept, later, cancel: a later entry of the same label replaces an earlier one.
    auto handlers = std::make_shared<std::map<std::string, std::function<void()>>>();
    // If later and cancel are both "Close", either button runs onCancel.
    if (choice.acceptLabel) (*handlers)[*choice.acceptLabel] = choice.onAccept;
    if (choice.laterLabel) (*handlers)[*choice.laterLabel] = choice.onLater;
    if (choice.cancelLabel) (*handlers)[*choice.cancelLabel] = choice.onCancel;
    engine.nativeUI().showAlert(choice.title, choice.message, buttons,
                                [handlers, buttons, later = choice.onLater](const mv::TablePtr& event) {
                                    // Stays onLater unless a click with an index in range replaces
                                    // it, so a missing event or another action counts as "later".
                                    std::function<void()> run = later;
                                    if (event && event->string("action") == "clicked") {
                                        const double index = event->number("index");
                                        if (index >= 1 && index <= static_cast<double>(buttons.size())) {
                                            run = (*handlers)[buttons[static_cast<std::size_t>(index) - 1]];
                                        }
                                    }
                                    // A clicked button whose handler was left empty does nothing;
                                    // it does not fall back to onLater.
                                    if (run) run();
                                });
}

void showNotice(platform::Engine& engine, const std::string& title, const std::string& message,
                const std::string& button) {
    engine.nativeUI().showAlert(title, message, {button}, nullptr);
}

void showErrorAlert(platform::Engine& engine, const mv::TablePtr& errorAlert) {
    if (!errorAlert) return;
    showNotice(engine, errorAlert->string("title"), errorAlert->string("message"),
               errorAlert->string("button", "Close"));
}

void sendGeneralEvent(platform::Engine& engine, const std::string& action, const std::string& label,
                      const mv::Value& value) {
    if (const auto analytics = MVAnalytics::of(engine))
        analytics->sendEventHit("MV-General", action, label, value);
}

}  // namespace mvlibrary::alertChoice
