/*
 * Stacks several push buttons in one group and switches between them by making one visible and the
 * others hidden. One form keeps a map from state values to positions, together with the current
 * state, and changes when its state methods are called; next and previous both work out a position
 * and hand it to the common setter. The other form is a plain group with no recorded state:
 * releasing one button hides it and shows the following one. Positions count from 1 throughout,
 * while the containers behind them count from 0.
 */
#include "mvlibrary/ui/MVStateButton.h"

#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/core/MVTable.h"
#include "mvlibrary/ui/MVControls.h"
#include "mvlibrary/ui/MVPushButton.h"
#include "mvlibrary/ui/MVUI.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"
#include "platform/display/DisplayFactory.h"

namespace mvlibrary {

// Numbers are taken as positions and other values are looked up in `states`, so a state that is
// itself a number can't be reached by its value: with two buttons, 20 is an out-of-range position
// even if a button's state is 20.
std::optional<std::size_t> StateButton::indexOf(const mv::Value& indexOrState) const {
    std::int64_t n = 0;
    if (indexOrState.isNumber()) {
        // Testing n < 1 first matters, because a negative n cast to size_t would become a huge
        // value.
        if (!indexOrState.integer(n) || n < 1 || static_cast<std::size_t>(n) > buttons.size())
            return std::nullopt;
        return static_cast<std::size_t>(n);
    }
    if (indexOrState.isNil() || !states->get(indexOrState).integer(n)) return std::nullopt;
    return static_cast<std::size_t>(n);
}

// An unknown state or position leaves the visible button and the recorded state unchanged.
void StateButton::setState(const mv::Value& indexOrState) {
    const auto index = indexOf(indexOrState);
    if (!index) return;
    for (std::size_t i = 0; i < buttons.size(); ++i)
        buttons[i]->isVisible = i + 1 == *index;
    currentState = buttons[*index - 1]->state;
    currentStateIndex = *index;
}

void StateButton::goToNextState() {
    if (buttons.empty()) return;
    // Wraps past the end: with three buttons, 2 gives 2 % 3 + 1 = 3, and 3 gives 3 % 3 + 1 = 1.
    // With no current state it starts at 1.
    const std::size_t next = currentStateIndex ? *currentStateIndex % buttons.size() + 1 : 1;
    setState(static_cast<double>(next));
}

void StateButton::goToPreviousState() {
    if (buttons.empty()) return;
    const std::size_t previous =
        currentStateIndex && *currentStateIndex > 1 ? *currentStateIndex - 1 : buttons.size();
    setState(static_cast<double>(previous));
}

std::shared_ptr<PushButton> StateButton::getButtonForState(const mv::Value& indexOrState) const {
    const auto index = indexOf(indexOrState);
    return index ? buttons[*index - 1] : nullptr;
}

// The index is used without a range check, so `buttons` must not shrink below the current
// position.
std::shared_ptr<PushButton> StateButton::currentStateButton() const {
    return currentStateIndex ? buttons[*currentStateIndex - 1] : nullptr;
}

void StateButton::removeTouchListeners() {
    for (const auto& b : buttons) {
        b->onPress = {};
        b->onDrag = {};
        b->onRelease = {};
    }
}

std::shared_ptr<MVStateButton> MVStateButton::of(platform::Engine& engine) {
    return requireLibrary(engine, "MVStateButton").as<MVStateButton>();
}

std::shared_ptr<StateButton> MVStateButton::newButton(const mv::TablePtr& given) {
    const mv::TablePtr params = table::insertDefaultKeys(given ? given : mv::table(), defaults_);
    auto group = std::make_shared<StateButton>();
    const auto controls = Controls::of(engine_);
    const mv::TablePtr list = params->table("states");
    if (list) {
        for (std::size_t i = 0; i < list->length(); ++i) {
            const mv::TablePtr entry = list->items()[i].tableOr(nullptr);
            auto button = controls ? controls->newButton(entry) : PushButton::make(engine_, entry, nullptr);
            button->stateButton = group;
            group->insert(button);
            group->buttons.push_back(button);
            if (entry && !entry->get("state").isNil()) {
                // A state given twice keeps the later position; the earlier button is then reached
                // only by number or by stepping.
                group->states->set(entry->get("state"), static_cast<double>(i + 1));
                button->state = entry->get("state");
            }
        }
    }
    group->initialState = params->get("initialState");
    group->setState(group->initialState);
    return group;
}

std::shared_ptr<platform::Group> MVStateButton::newToggle(const mv::TablePtr& given) {
    const mv::TablePtr params = given ? given : mv::table();
    const mv::TablePtr images = params->table("buttons");
    mv::check(images && images->length() >= 2,
              "assertion failed: MVStateButton.new needs at least two buttons");
    const mv::TablePtr over = params->table("buttonsOver") ? params->table("buttonsOver") : mv::table();
    const mv::TablePtr onPress = params->table("onPressArray") ? params->table("onPressArray") : mv::table();
    const mv::TablePtr onRelease =
        params->table("onReleaseArray") ? params->table("onReleaseArray") : mv::table();
    const auto ui = MVUI::of(engine_);
    mv::check(ui != nullptr, "assertion failed: MVStateButton.new needs mvlibrary.MVUI");
    auto group = engine_.display().newGroup();
    const std::size_t n = images->length();
    std::int64_t shown = 0;
    params->get("defaultVisible").integer(shown);
    // The release handlers hold the group weakly, since a strong reference would let the group and
    // its own buttons keep each other alive.
    std::weak_ptr<platform::Group> weak = group;
    for (std::size_t i = 1; i <= n; ++i) {
        const mv::Value press = onPress->get(static_cast<double>(i));
        const mv::Value release = onRelease->get(static_cast<double>(i));
        auto options = mv::record({{"defaultSrc", images->get(static_cast<double>(i))},
                                   {"overSrc", over->get(static_cast<double>(i))}});
        options->set("onPress", mv::Value([press](mv::Args) -> mv::Value {
                         if (press.isFunction()) press();
                         return mv::Value();
                     }));
        options->set("onRelease", mv::Value([weak, i, n, release](mv::Args) -> mv::Value {
                         // The swap relies on child order matching button order, so it is skipped
                         // once the group's child count differs from n. For the last of three,
                         // child 2 is hidden and child 3 % 3 = 0 is shown.
                         if (const auto g = weak.lock(); g && g->numChildren() == n) {
                             g->child(i - 1)->isVisible = false;
                             g->child(i % n)->isVisible = true;
                         }
                         // Runs after the swap, so the caller's function already sees the next
                         // button showing.
                         if (release.isFunction()) release();
                         return mv::Value();
                     }));
        auto button = ui->newButton(options);
        group->insert(button);
        // Positions start at 1, so a `defaultVisible` of 0 leaves every button hidden.
        button->isVisible = static_cast<std::int64_t>(i) == shown;
    }
    return group;
}

namespace {
const platform::RegisterModule kModule("mvlibrary.MVStateButton", [](platform::Engine& engine) {
    return mv::Value(std::make_shared<MVStateButton>(engine));
});
}  // namespace

}  // namespace mvlibrary
