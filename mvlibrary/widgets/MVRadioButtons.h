#pragma once
// Radio buttons: a group of two-state buttons (state 1 the selected look, state 2 the unselected one)
// of which a tap selects one and deselects the others; the selected button cannot be deselected by a
// tap while it is the only one selected. One module object per engine ("mvlibrary.MVRadioButtons").

#include "platform/core/Value.h"
#include "platform/display/Display.h"

#include <memory>
#include <string_view>
#include <vector>

namespace platform {
class Engine;
}

namespace mvlibrary {

class StateButton;

class RadioButtons final : public platform::Group {
public:
    std::string_view typeName() const override { return "RadioButtons"; }

    std::vector<std::shared_ptr<StateButton>> buttons;
    // Called with (button, index) after a button was selected or deselected.
    mv::Value onSelectButton, onDeselectButton;

    // Buttons are named by their 1-based index or by the button itself; an index or a button that
    // names no member does nothing.
    void selectButton(std::size_t index);
    void selectButton(const StateButton& button) { selectButton(indexOf(&button)); }
    void deselectButton(std::size_t index, bool force = false);
    void deselectButton(const StateButton& button, bool force = false) {
        deselectButton(indexOf(&button), force);
    }
    void deselectAllButtons();
    std::size_t selectedButtonsCount() const;
    // The 1-based index of a member; 0 for a button that is not one.
    std::size_t indexOf(const StateButton* button) const;
    static bool isSelected(const StateButton& button);
};

class MVRadioButtons final : public mv::Object {
public:
    explicit MVRadioButtons(platform::Engine& engine) : engine_(engine) {}
    std::string_view typeName() const override { return "MVRadioButtons"; }
    static std::shared_ptr<MVRadioButtons> of(platform::Engine& engine);
    // `params` (completed in place): buttonsParams, a list of pairs {selected state, unselected
    // state} of state options for MVStyle.newStateButton, whose onRelease the group replaces inside
    // the records given (every entry needs records of its own); buttonOffset {x = 100, y = 0};
    // onSelectButton, onDeselectButton; initialIndex (1). No callback runs at creation.
    std::shared_ptr<RadioButtons> newRadioButtons(const mv::TablePtr& params);

private:
    platform::Engine& engine_;
};

}  // namespace mvlibrary
