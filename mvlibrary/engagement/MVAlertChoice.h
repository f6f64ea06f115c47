#pragma once
// Alerts of the rate and mail dialogues: a native alert whose buttons run handlers found by their
// labels, so that two buttons with one label run the same handler, and whose dismissal without a
// button runs the "later" handler; the error alert; and their analytics events.

#include "platform/core/Value.h"

#include <functional>
#include <optional>
#include <string>

namespace platform {
class Engine;
}

namespace mvlibrary::alertChoice {

struct Choice {
    std::string title, message;
    // Each button is left out of the alert when its label is absent.
    std::optional<std::string> cancelLabel, laterLabel, acceptLabel;
    std::function<void()> onAccept, onLater, onCancel;
};

// Shows the alert with the buttons cancel, later, accept in this order. A label names the handler of
// the last of accept, later, cancel that carries it; a dismissed alert runs onLater.
void show(platform::Engine& engine, Choice choice);

// An error alert record {title, message, button = "Close"} shown with its one button, its answer
// ignored; nothing without a record.
void showErrorAlert(platform::Engine& engine, const mv::TablePtr& errorAlert);
// Sends "MV-General" / action / label (/ value) through the analytics facade, when it is loaded.
void sendGeneralEvent(platform::Engine& engine, const std::string& action, const std::string& label,
                      const mv::Value& value = {});

// An alert of one button whose answer is ignored.
void showNotice(platform::Engine& engine, const std::string& title, const std::string& message,
                const std::string& button);

}  // namespace mvlibrary::alertChoice
