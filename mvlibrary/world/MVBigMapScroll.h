#pragma once
// The big-map scroller: the map scroller's pan, fling, pinch, bars and focus for large maps whose
// owner follows and steers every movement through three hooks (`onStartMoving` may veto a fling,
// `onStopMoving` its end, `onMoving` any move), with a strict clamp, a fling after every touch longer
// than 0 ms (stopping below 0.01 units per ms), a zoom that knows only a maximum, centring on a map
// point, placing objects on the map, and a release (`cleanMapScrolling`). The hit area claims no
// touch: each goes first to the map's own `touch` (a map element manager's), then on beneath.
//
// The hooks, the zoom flag and the fling are shared by every map of the module: each call of
// `addMapScrolling` replaces the hooks. A fling or a focus move ends at its next frame once the map
// has left the display.

#include "mvlibrary/world/MVMapScroll.h"
#include "platform/core/Value.h"
#include "platform/display/Display.h"

#include <functional>
#include <memory>
#include <optional>

namespace platform {
class Engine;
}

namespace mvlibrary {

struct BigMapHooks {
    // Each a function(params) answering true to let the movement happen, with its record; nil: none.
    mv::Value onStartMoving, onStartMovingParams, onMoving, onMovingParams, onStopMoving, onStopMovingParams;
};

class MVBigMapScroll final : public mv::Object {
public:
    static constexpr double kFriction = 0.9, kFlingStop = 0.01;
    static constexpr double kZoomSensitivity = 1.1, kZoomSpeed = 1.05;
    static constexpr int kFocusSteps = 25;

    // Stops with "onStartMoving must be a function", "onStartMovingParams must be a table", then the
    // same for onStopMoving and onMoving, before anything else.
    static std::shared_ptr<MVBigMapScroll> addMapScrolling(platform::Engine& engine,
                                                           const std::shared_ptr<platform::Group>& group,
                                                           MapBorders borders, const MapBarParams& barParams,
                                                           const std::optional<MapMaskParams>& maskParams,
                                                           std::optional<double> maxZoomIn,
                                                           const BigMapHooks& hooks = {});
    explicit MVBigMapScroll(platform::Engine& engine) : engine_(engine) {}
    std::string_view typeName() const override { return "MVBigMapScroll"; }

    void zoom(double scale);
    void enableMapControl() { mapControl = true; }
    void disableMapControl() { mapControl = false; }
    void enableBarControl() { barControl = true; }
    void disableBarControl() { barControl = false; }
    void hideBars();
    void showBars();
    static void canZoom(bool enabled);
    static bool zoomFlag();
    void focusOnPoint(double x, double y);
    void focusOnItem(const platform::DisplayObject& item);
    bool focusMoving() const { return !focusListener_.isNil(); }
    void cleanMapScrolling();
    // Answers the point clamped so the view stays inside the map; stops with "x and y must be present".
    mv::TablePtr setNewCenterPoint(const mv::TablePtr& point);
    void insertObjectAt(const std::shared_ptr<platform::DisplayObject>& object, platform::Point point,
                        std::optional<platform::Point> offset = std::nullopt);

    void moveGroup(double dx, double dy);
    bool hitAreaTouch(const mv::TablePtr& event);
    bool sliderTouch(const mv::TablePtr& event, bool bottom);
    bool flinging() const { return !flingListener_.isNil(); }
    double speedX() const { return vx_; }
    double speedY() const { return vy_; }

    std::shared_ptr<platform::Group> map() const { return group_.lock(); }
    MapBorders scrollBorders;
    double xOffset = 0, yOffset = 0;
    bool mapControl = true, barControl = true;
    int numTouches = 0;
    std::vector<std::pair<std::int64_t, mv::TablePtr>> touches;
    double xProportion = 1, yProportion = 1;
    std::shared_ptr<platform::Group> scrollGroup, unmaskedGroup;
    std::shared_ptr<platform::Rect> hitArea;
    std::shared_ptr<platform::RoundedRect> bottomBar, sideBar, bottomSlider, sideSlider;

private:
    std::optional<platform::Bounds> mapBounds() const;
    void startFling(double vx, double vy);
    // A request to end the fling: asks onStopMoving unless `force`.
    void requestStop(bool force = false);
    void endFling();
    void flingFrame(double time);
    void pinch();
    void record(const mv::TablePtr& event);
    void forget(std::int64_t id);
    void moveSliders(double dx, double dy);
    void buildSliders();
    void fixPosition();
    void focusFrame();
    void stopFocusMove();

    platform::Engine& engine_;
    std::weak_ptr<platform::Group> group_;
    MapBarParams bars_;
    std::optional<double> maxZoomIn_;
    std::optional<double> anchorX_, anchorY_, startTime_, baseline_;
    double vx_ = 0, vy_ = 0;
    std::optional<double> flingTime_;
    mv::Value flingListener_, focusListener_;
    double focusDx_ = 0, focusDy_ = 0, focusX_ = 0, focusY_ = 0;
    int focusStep_ = 0;
    bool focusBarControl_ = false, focusMapControl_ = false;
};

// The module object ("mvlibrary.MVBigMapScroll"): its one operation, addMapScrolling.
class MVBigMapScrollLibrary final : public mv::Object {
public:
    explicit MVBigMapScrollLibrary(platform::Engine& engine) : engine_(engine) {}
    std::string_view typeName() const override { return "MVBigMapScrollLibrary"; }
    static std::shared_ptr<MVBigMapScrollLibrary> of(platform::Engine& engine);
    std::shared_ptr<MVBigMapScroll> addMapScrolling(const std::shared_ptr<platform::Group>& group,
                                                    MapBorders borders, const MapBarParams& barParams,
                                                    const std::optional<MapMaskParams>& maskParams,
                                                    std::optional<double> maxZoomIn,
                                                    const BigMapHooks& hooks = {}) {
        return MVBigMapScroll::addMapScrolling(engine_, group, borders, barParams, maskParams, maxZoomIn,
                                               hooks);
    }

private:
    platform::Engine& engine_;
};

}  // namespace mvlibrary
