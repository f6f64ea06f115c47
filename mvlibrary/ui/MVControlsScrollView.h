#pragma once
// The controls library's scroll view: a view of `width` × `height` with its top-left corner at
// (`left`, `top`) that shows a content of `scrollWidth` × `scrollHeight` (at least the view's size),
// clipped to the view by the group's clip rectangle. A drag moves the content along each axis on
// which it is larger than the view, never past its edges.
//
// Touches: an invisible overlay over the view takes every touch that begins on it and hands each
// phase to what lies under the touch inside the content, as the display would, while the touch is
// not a scroll; once it has moved more than 10 units along a scrollable axis it becomes one, and the
// control holding the touch drops it (BaseControl::loseFocusControl, a push button's loseFocus).

#include "mvlibrary/ui/MVControls.h"
#include "platform/core/Value.h"
#include "platform/display/Display.h"

#include <cstdint>
#include <memory>

namespace platform {
class Engine;
}

namespace mvlibrary {

inline constexpr double kScrollViewMoveSensitivity = 10;

class ScrollView final : public BaseControl {
public:
    // The frame and the scroll size from the options; a missing scroll size is the view's.
    static std::shared_ptr<ScrollView> create(platform::Engine& engine, const mv::TablePtr& options);
    explicit ScrollView(platform::Engine& engine) : engine_(engine) { anchorChildren = false; }
    std::string_view typeName() const override { return "ScrollView"; }

    double viewWidth = 0, viewHeight = 0, scrollWidth = 0, scrollHeight = 0;
    // What the view shows: insert into it; (0, 0) is the content's top-left corner.
    std::shared_ptr<platform::Group> content;
    std::shared_ptr<platform::Rect> overlay;

    // Puts the content's top-left corner at (-x, -y) of the view, within the edges.
    void scrollTo(double x, double y);
    // The part of the content at the view's top-left corner.
    double scrollX() const;
    double scrollY() const;
    bool scrolling() const { return scrolling_; }

private:
    bool touch(const mv::TablePtr& event);
    // Hands the event to what lies under its point inside the content; answers who took it.
    std::shared_ptr<platform::DisplayObject> forward(const mv::TablePtr& event);
    bool inContent(const platform::DisplayObject& object) const;

    platform::Engine& engine_;
    bool tracking_ = false, scrolling_ = false;
    std::int64_t touchId_ = 0;
    double startX_ = 0, startY_ = 0, startScrollX_ = 0, startScrollY_ = 0;
    std::weak_ptr<platform::DisplayObject> holder_;  // what took the touch's "began"
};

}  // namespace mvlibrary
