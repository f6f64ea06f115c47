#pragma once
// The map element manager: a large map of element descriptions at fixed positions, of which only
// those within 100 units of the screen have a live image. It answers the size queries and the three
// moving hooks of the big-map scroller (which calls `onMoving` before every move), and hands the
// touches on it to a `touch` function when the owner gives one.
//
// Element descriptions (`elements` of `create`): `x`, `y` (left and top in the manager's
// coordinates), `width`, `height`, `create` (function(description) -> display object), `destroy`
// (function(description); it removes the image itself) and `isForeground` (front or back).

#include "mvlibrary/core/MVScreenDimensions.h"
#include "platform/core/Value.h"
#include "platform/display/Display.h"

#include <memory>
#include <vector>

namespace platform {
class Engine;
}

namespace mvlibrary {

class MVGroupManager final : public platform::Group {
public:
    static constexpr double kReach = 100;
    static std::shared_ptr<MVGroupManager> create(platform::Engine& engine, const mv::TablePtr& options);
    explicit MVGroupManager(platform::Engine& engine) : engine_(engine) {}
    std::string_view typeName() const override { return "MVGroupManager"; }

    double getWidth() const { return maxX_ - minX_; }
    double getHeight() const { return maxY_ - minY_; }
    bool onStartMoving(const mv::TablePtr&) { return true; }
    bool onStopMoving(const mv::TablePtr&) { return true; }
    // Creates and destroys images as elements come within reach or leave it; answers true.
    bool onMoving(const mv::TablePtr& params = nullptr);
    bool isOutOfScreen(const mv::Table& element) const;
    void initialize();

    std::size_t liveCount() const;
    const std::vector<std::shared_ptr<platform::DisplayObject>>& images() const { return images_; }

    // Given by the owner: receives the touches on the manager (the event), and its answer claims them.
    mv::Value touch;

private:
    void make(std::size_t i);
    static bool outOfReach(const mv::Table& element, const screen::ScreenDimensions& s,
                           platform::Point origin);

    platform::Engine& engine_;
    mv::TablePtr elements_;
    std::vector<std::shared_ptr<platform::DisplayObject>> images_;  // per element, null when none
    double minX_ = 0, minY_ = 0, maxX_ = 0, maxY_ = 0;
};

}  // namespace mvlibrary
