#pragma once
// The library's controls library: the button entry with the current theme, and the base services
// every control of the toolkit shares (the requirement check, frame lookup in the theme's sheet
// description, the base control group, position calculation and the bounds test). One module object
// per engine ("mvlibrary.controls", what the loader answers for "controls"; the global `controls`).

#include "platform/core/Value.h"
#include "platform/display/Display.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {
class Engine;
}

namespace mvlibrary {

class PushButton;

// A control's group: it anchors its children as one at its centre, carries its id and its control
// type, and runs its finaliser when it is removed.
class BaseControl : public platform::Group {
public:
    BaseControl() { anchorChildren = true; }
    std::string_view typeName() const override { return "BaseControl"; }
    mv::Value id;
    std::string controlType;
    std::string baseDir;
    // What the control drops when it is removed; the base control calls it on "finalize".
    virtual void finalizeControl() {}
    // Makes the control drop a touch it holds (a scroll view taking a drag over).
    virtual void loseFocusControl() {}
};

class Controls final : public mv::Object {
public:
    explicit Controls(platform::Engine& engine) : engine_(engine) {}
    std::string_view typeName() const override { return "controls"; }
    // The engine's module object; null when the module cannot be loaded.
    static std::shared_ptr<Controls> of(platform::Engine& engine);

    static constexpr std::string_view kPushButtonName = "PushButton";
    static constexpr std::string_view kPushButtonId = "pushButton";

    // The current theme: a record of settings per control kind ("button" for push buttons). Empty
    // until someone sets one; this game sets none.
    mv::TablePtr theme = mv::table();
    // The push-button settings of the current theme (an empty record when it has none).
    mv::TablePtr buttonTheme() const;
    // Whether controls follow the flat look of the later phone systems (label fades, its font and
    // size, the theme's label colour). Off on every profile of this program.
    bool ios7Style = false;

    // A push button with the current theme's button settings.
    std::shared_ptr<PushButton> newButton(const mv::TablePtr& options);
    // A scroll view (mvlibrary/ui/MVControlsScrollView.h) of {left, top, width, height, scrollWidth,
    // scrollHeight}.
    std::shared_ptr<BaseControl> newScrollView(const mv::TablePtr& options);

    // Stops unless the options are absent or a record.
    static void requireOptions(const mv::Value& options, std::string_view controlName);
    // The number of the frame the theme names under `key` in the theme's sheet description (the
    // module named by its `data`); nothing when the theme names none or the description lacks it.
    std::optional<std::size_t> frameIndex(const mv::TablePtr& theme, std::string_view key);
    // Fills a new base control and hooks its finaliser to "finalize".
    static void setUpBaseControl(const std::shared_ptr<BaseControl>& control, const mv::Value& id,
                                 std::string_view type, const std::string& baseDir);
    // The control's position: `x` and `y` when given, else `left`/`top` plus half its size (the
    // options' `width` and `height` when given, else the control's own).
    static void position(platform::DisplayObject& control, const mv::Value& left, const mv::Value& top,
                         const mv::Value& x, const mv::Value& y, const mv::Value& width = {},
                         const mv::Value& height = {});
    // Whether the touch point lies inside the object's bounds on screen.
    static bool withinBounds(const platform::DisplayObject& object, const mv::Table& event);

private:
    platform::Engine& engine_;
};

// The older way to release a pressed push button (loseFocus is the one to use): warns, then sends the
// button, or each member of a state button, a touch of `phase` far below itself and releases the
// touch focus it holds. Also the global function `depressButton` (button, phase).
void depressButton(platform::Engine& engine, platform::DisplayObject& button,
                   std::string_view phase = "moved");

}  // namespace mvlibrary
