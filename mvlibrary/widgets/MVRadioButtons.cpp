/*
 * Builds and runs groups of two-state buttons that act as radio buttons. newRadioButtons puts an
 * onRelease handler into the state records it is given, so a tap on an unselected button ends in
 * selectButton and a tap on a selected one in deselectButton. The group stores no selected index:
 * isSelected reads the state of the button itself, and the count and the guards build on that.
 * selectButton clears the group by force before it sets its own button, and the owner's callbacks
 * run after each change of state.
 */
#include "mvlibrary/widgets/MVRadioButtons.h"

#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/core/MVTable.h"
#include "mvlibrary/ui/MVStateButton.h"
#include "mvlibrary/ui/MVStyle.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"

namespace mvlibrary {

bool RadioButtons::isSelected(const StateButton& button) {
    return button.currentStateIndex == std::optional<std::size_t>(1);
}

// Positions are shifted by one, which leaves 0 free to mean "not a member"; the range checks of
// selectButton and deselectButton then turn that 0 into no change.
std::size_t RadioButtons::indexOf(const StateButton* button) const {
    for (std::size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i].get() == button) return i + 1;
    return 0;
}

void RadioButtons::selectButton(std::size_t index) {
    if (index < 1 || index > buttons.size()) return;
    // The loop covers the chosen button too, so selecting one that is already selected reports a
    // deselect and then a select for it. It has to force, or the only selected button would refuse
    // to go.
    for (std::size_t i = 1; i <= buttons.size(); ++i)
        deselectButton(i, true);
    // The copied pointer keeps the button alive through the callback, even if the callback changes
    // `buttons`.
    const auto button = buttons[index - 1];
    button->setState(1);
    if (onSelectButton.isFunction()) onSelectButton(mv::Value(button), static_cast<double>(index));
}

void RadioButtons::deselectButton(std::size_t index, bool force) {
    if (index < 1 || index > buttons.size()) return;
    const auto button = buttons[index - 1];
    if (!isSelected(*button)) return;
    // With one button selected an unforced call stops here; with two selected the count is 2, so
    // one of them may go.
    if (!force && selectedButtonsCount() == 1) return;
    button->setState(2);
    if (onDeselectButton.isFunction()) onDeselectButton(mv::Value(button), static_cast<double>(index));
}

void RadioButtons::deselectAllButtons() {
    for (std::size_t i = 1; i <= buttons.size(); ++i)
        deselectButton(i, true);
}

std::size_t RadioButtons::selectedButtonsCount() const {
    std::size_t n = 0;
    for (const auto& b : buttons)
        n += isSelected(*b);
    return n;
}

std::shared_ptr<MVRadioButtons> MVRadioButtons::of(platform::Engine& engine) {
    return requireLibrary(engine, "MVRadioButtons").as<MVRadioButtons>();
}

std::shared_ptr<RadioButtons> MVRadioButtons::newRadioButtons(const mv::TablePtr& given) {
    const mv::TablePtr params = table::insertDefaultKeys(
        given ? given : mv::table(), mv::record({{"buttonsParams", mv::table()},
                                                 {"buttonOffset", mv::record({{"x", 100}, {"y", 0}})},
                                                 {"initialIndex", 1}}));
    const auto style = MVStyle::of(engine_);
    mv::check(style != nullptr, "ERROR : MVRadioButtons : new - the style factory cannot be loaded");
    auto group = std::make_shared<RadioButtons>();
    engine_.stage()->insert(group);
    group->onSelectButton = params->get("onSelectButton");
    group->onDeselectButton = params->get("onDeselectButton");
    const mv::TablePtr entries =
        params->table("buttonsParams") ? params->table("buttonsParams") : mv::table();
    const mv::TablePtr offset = params->table("buttonOffset") ? params->table("buttonOffset") : mv::table();
    std::int64_t initial = 0;
    params->get("initialIndex").integer(initial);
    // The handlers end up in records that the group's own buttons are made from, so a strong
    // pointer here could make the group keep itself alive.
    std::weak_ptr<RadioButtons> weak = group;
    for (std::size_t i = 1; i <= entries->length(); ++i) {
        const mv::TablePtr pair = entries->table(static_cast<double>(i));
        if (!pair) continue;
        const mv::TablePtr selected = pair->table(1), unselected = pair->table(2);
        auto wrap = [weak, i](const mv::TablePtr& state, bool select) {
            if (!state) return;
            // The caller's own handler is kept and runs after the group has changed, and its
            // result becomes the result of the release.
            const mv::Value earlier = state->get("onRelease");
            state->set("onRelease", mv::Value([weak, i, select, earlier](mv::Args a) -> mv::Value {
                           if (const auto g = weak.lock()) {
                               if (select) {
                                   g->selectButton(i);
                               } else {
                                   g->deselectButton(i);
                               }
                           }
                           return earlier.isFunction() ? earlier.call(a) : mv::Value();
                       }));
        };
        wrap(selected, false);
        wrap(unselected, true);
        auto states = mv::table();
        states->append(selected ? mv::Value(selected) : mv::Value(mv::table()));
        states->append(unselected ? mv::Value(unselected) : mv::Value(mv::table()));
        // The starting look is set by the state index, not by selectButton: with initialIndex 2
        // the second button starts in state 1 and the others in state 2.
        auto button = style->newStateButton(mv::record(
            {{"states", states}, {"initialState", static_cast<std::int64_t>(i) == initial ? 1 : 2}}));
        mv::check(button != nullptr, "ERROR : MVRadioButtons : new - cant make button " + std::to_string(i));
        group->insert(button);
        // Places grow from the entry's index: with an offset of x = 100 the third entry stands at
        // x = 200.
        button->x = static_cast<double>(i - 1) * offset->number("x");
        button->y = static_cast<double>(i - 1) * offset->number("y");
        group->buttons.push_back(button);
    }
    return group;
}

namespace {
const platform::RegisterModule kModule("mvlibrary.MVRadioButtons", [](platform::Engine& engine) {
    return mv::Value(std::make_shared<MVRadioButtons>(engine));
});
}  // namespace

}  // namespace mvlibrary
