#pragma once
// The state button: a group that shows one of several push buttons at a time, one per state, and
// switches between them when its owner asks (a touch never switches it by itself). One module object
// per engine ("mvlibrary.MVStateButton"), whose newButton makes them.

#include "platform/core/Value.h"
#include "platform/display/Display.h"

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace platform {
class Engine;
}

namespace mvlibrary {

class PushButton;

class StateButton final : public platform::Group {
public:
    StateButton() { anchorChildren = true; }
    std::string_view typeName() const override { return "StateButton"; }

    // The members by index (0-based here; states count from 1 as the options do).
    std::vector<std::shared_ptr<PushButton>> buttons;
    // State value -> 1-based index; a value given twice keeps the later index.
    mv::TablePtr states = mv::table();
    mv::Value initialState;
    // The state value of the member shown (nil when it has none, or none is shown).
    mv::Value currentState;
    // 1-based; nothing before any member was shown.
    std::optional<std::size_t> currentStateIndex;

    // A number is always an index; anything else is looked up in `states`. Unknown values and
    // indexes out of range change nothing.
    void setState(const mv::Value& indexOrState);
    // With no member shown yet, the next state is the first and the previous one the last.
    void goToNextState();
    void goToPreviousState();
    std::shared_ptr<PushButton> getButtonForState(const mv::Value& indexOrState) const;
    std::shared_ptr<PushButton> currentStateButton() const;
    // Clears every member's onPress, onDrag and onRelease; onEvent stays.
    void removeTouchListeners();

private:
    std::optional<std::size_t> indexOf(const mv::Value& indexOrState) const;
};

class MVStateButton final : public mv::Object {
public:
    explicit MVStateButton(platform::Engine& engine) : engine_(engine) {}
    std::string_view typeName() const override { return "MVStateButton"; }
    static std::shared_ptr<MVStateButton> of(platform::Engine& engine);

    // `params` (completed in place): `states`, a list of push-button options, one per state, each
    // with its `state` value; `initialState`, an index or a state value (1).
    std::shared_ptr<StateButton> newButton(const mv::TablePtr& params);
    // The legacy toggle (the module's `new`): one legacy image button per entry of `buttons` (default
    // images; `buttonsOver` the over images by index), only member `defaultVisible` shown; a release
    // of member i shows member i + 1 (the first after the last) and then calls onReleaseArray[i];
    // a press calls onPressArray[i]. Fewer than two images stop with an assertion.
    std::shared_ptr<platform::Group> newToggle(const mv::TablePtr& params);

private:
    platform::Engine& engine_;
    mv::TablePtr defaults_ = mv::record({{"states", mv::table()}, {"initialState", 1}});
};

}  // namespace mvlibrary
