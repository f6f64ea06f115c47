#pragma once
// The engine's controls library (the module "controls" of the engine's loader): the current theme,
// the options check, frame lookup by name in the theme's sheet description, the base control group,
// the position calculation, the bounds test, the flat-look switch and the scroll view. The start-up
// loads it first and holds it as the global `controls` until the library puts its own copy there.
//
// The library's copy ("mvlibrary.controls") is this library with the library's own push button; it
// reads sheet descriptions through the library's loader.
//
// The scroll view: a view of `width` × `height` with its top-left corner at (`left`, `top`) that
// shows a content of `scrollWidth` × `scrollHeight` (at least the view's size), clipped to the view
// by the group's clip rectangle. A drag moves the content along each axis on which it is larger than
// the view, never past its edges. An invisible overlay over the view takes every touch that begins
// on it and hands each phase to what lies under the touch inside the content, as the display would,
// while the touch is not a scroll; once it has moved more than 10 units along a scrollable axis it
// becomes one, and the control holding the touch drops it (BaseControl::loseFocusControl).

#include "platform/core/Value.h"
#include "platform/display/Display.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class Engine;

// A control's group: it anchors its children as one at its centre, carries its id and its control
// type, and runs its finaliser when it is removed.
class BaseControl : public Group {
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

class Controls : public mv::Object {
public:
    static constexpr std::string_view kModuleName = "controls";

    explicit Controls(Engine& engine) : engine_(engine) {}
    std::string_view typeName() const override { return "controls"; }

    // The current theme: a record of settings per control kind ("button" for push buttons). Empty
    // until someone sets one; this game sets none.
    mv::TablePtr theme = mv::table();
    // The push-button settings of the current theme (an empty record when it has none).
    mv::TablePtr buttonTheme() const;
    // Whether controls follow the flat look of the later phone systems (label fades, its font and
    // size, the theme's label colour). Off on every profile of this program.
    bool ios7Style = false;

    // A scroll view of {left, top, width, height, scrollWidth, scrollHeight, id, baseDir}.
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
    static void position(DisplayObject& control, const mv::Value& left, const mv::Value& top,
                         const mv::Value& x, const mv::Value& y, const mv::Value& width = {},
                         const mv::Value& height = {});
    // Whether the touch point lies inside the object's bounds on screen.
    static bool withinBounds(const DisplayObject& object, const mv::Table& event);

protected:
    // A sheet description by module name; nothing when it cannot be loaded.
    virtual mv::Value loadModule(const std::string& name);

    Engine& engine_;
};

inline constexpr double kScrollViewMoveSensitivity = 10;

class ScrollView final : public BaseControl {
public:
    // The frame and the scroll size from the options; a missing scroll size is the view's.
    static std::shared_ptr<ScrollView> create(Engine& engine, const mv::TablePtr& options);
    explicit ScrollView(Engine& engine) : engine_(engine) { anchorChildren = false; }
    std::string_view typeName() const override { return "ScrollView"; }

    double viewWidth = 0, viewHeight = 0, scrollWidth = 0, scrollHeight = 0;
    // What the view shows: insert into it; (0, 0) is the content's top-left corner.
    std::shared_ptr<Group> content;
    std::shared_ptr<Rect> overlay;

    // Puts the content's top-left corner at (-x, -y) of the view, within the edges.
    void scrollTo(double x, double y);
    // The part of the content at the view's top-left corner.
    double scrollX() const;
    double scrollY() const;
    bool scrolling() const { return scrolling_; }

private:
    bool touch(const mv::TablePtr& event);
    // Hands the event to what lies under its point inside the content; answers who took it.
    std::shared_ptr<DisplayObject> forward(const mv::TablePtr& event);
    bool inContent(const DisplayObject& object) const;

    Engine& engine_;
    bool tracking_ = false, scrolling_ = false;
    std::int64_t touchId_ = 0;
    double startX_ = 0, startY_ = 0, startScrollX_ = 0, startScrollY_ = 0;
    std::weak_ptr<DisplayObject> holder_;  // what took the touch's "began"
};

}  // namespace platform
