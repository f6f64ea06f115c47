#pragma once
// The map scroller: turns a display group larger than its window into a map the player pans with one
// finger, flings so that it glides on with friction, and pinches to zoom, seen through a fixed
// rectangle of the screen (the view); no edge of the map is ever dragged into the view. It adds two
// scroll bars whose sliders follow every move, can be dragged and fade out when the map rests, an
// optional touch overlay that lets single touches reach the map's own items while a second finger
// still pinches, and an animated focus that glides the map until a point lies at the view centre.
//
// `addMapScrolling` rebuilds the tree around the group (a scroll group on top of the map's parent
// holding, bottom to top, the hit area, the map, the bar group and the overlay) and answers the
// scroller, which lives as long as that tree. Times are the touch and frame events' time stamps
// (ms); speeds are units per ms, slowed by 0.9 per frame. One fling runs in the whole module: a touch
// that begins on any map ends it. The program-wide listeners (unclaimed touches, suspend) hold the
// scroller weakly and leave with it. A map narrower than the view on an axis is kept centred there.

#include "mvlibrary/objects/MVPausableTimer.h"
#include "platform/core/Value.h"
#include "platform/display/Display.h"
#include "platform/time/Timers.h"
#include "platform/time/Tweens.h"

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace platform {
class Engine;
}

namespace mvlibrary {

struct MapBorders {
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    double width() const { return xMax - xMin; }
    double height() const { return yMax - yMin; }
    double centerX() const { return (xMin + xMax) / 2; }
    double centerY() const { return (yMin + yMax) / 2; }
};

struct MapImageBar {
    std::string file;
    double width = 0, height = 0, xOffset = 0, yOffset = 0;
};

struct MapBarParams {
    double width = 10;
    double rgb[3] = {75, 75, 75};
    double xOffset = 0, yOffset = 0;
    bool fade = false;
    std::optional<MapImageBar> customArrow, bottomBarBG, sideBarBG;
    // The bars of an absent record: thin light-grey sliders that fade.
    static MapBarParams defaults();
    // A given record: its members over the record defaults (10, grey 75, no fade).
    static MapBarParams fromRecord(const mv::TablePtr& record);
};

struct MapMaskParams {
    std::string maskFile;
    double centerX = 0, centerY = 0;
};

struct MapZoomParams {
    std::optional<double> max, min;
    std::optional<bool> limitByLargerSide;  // unset when the zoom was given as a number
    static MapZoomParams maximum(double max) { return {max, std::nullopt, std::nullopt}; }
};

class MVMapScroll final : public mv::Object {
public:
    static constexpr double kFriction = 0.9, kFlingStop = 0.25, kFlingWindow = 250;
    static constexpr double kZoomSensitivity = 1.1, kZoomSpeed = 1.05;
    static constexpr int kFocusSteps = 25;
    static constexpr double kOverlayEdge = 5;

    static std::shared_ptr<MVMapScroll>
    addMapScrolling(platform::Engine& engine, const std::shared_ptr<platform::Group>& group,
                    MapBorders borders, const std::optional<MapBarParams>& barParams,
                    const std::optional<MapMaskParams>& maskParams, const MapZoomParams& zoomParams,
                    bool useOverlay = false);
    explicit MVMapScroll(platform::Engine& engine) : engine_(engine) {}
    std::string_view typeName() const override { return "MVMapScroll"; }

    // Operations of the map.
    void zoom(double scale);
    void enableMapControl();
    void disableMapControl();
    void canZoom(bool enabled) { zoomEnabled = enabled; }
    void resetMapScrollTouches();
    double getMaxZoomOut() const;
    void hideBars();
    void showBars();
    void enableBarControl();
    void disableBarControl();
    // Glides the map until its point (x, y), in the map group's coordinates, lies at the view centre,
    // in 25 fixed steps; the callback gets true when a later focus cut the move short.
    using FocusCallback = std::function<void(bool cancelled)>;
    void focusOnPoint(double x, double y, FocusCallback callback = {});
    void focusOnItem(const platform::DisplayObject& item, FocusCallback callback = {});
    void stopFocusMove(bool cancelled);
    bool focusMoving() const { return !focusListener_.isNil(); }

    // The clamped move: false (and nothing moves) once the map has left the display.
    bool moveGroup(double dx, double dy);
    void fixPosition();
    bool flinging() const { return !flingListener_.isNil(); }

    // Touch handlers (the hit area's, the overlay's and the sliders').
    bool hitAreaTouch(const mv::TablePtr& event);
    bool overlayTouch(const mv::TablePtr& event);
    bool sliderTouch(const mv::TablePtr& event, bool bottom);

    std::shared_ptr<platform::Group> map() const { return group_.lock(); }
    MapBorders scrollBorders;
    double xOffset = 0, yOffset = 0;
    std::optional<bool> limitByLargerSide;
    bool mapControl = false, zoomEnabled = true;
    int numTouches = 0;
    std::vector<std::pair<std::int64_t, mv::TablePtr>> touches;  // in the order they were recorded
    double xProportion = 1, yProportion = 1;
    bool barsVisible = true, barControl = false;
    int overlayTouches = 0;
    mv::TablePtr firstTouch;

    std::shared_ptr<platform::Group> scrollGroup, unmaskedGroup, barGroup;
    std::shared_ptr<platform::Rect> hitArea, overlay;
    std::shared_ptr<platform::DisplayObject> bottomBar, sideBar, bottomArrow, sideArrow;
    std::shared_ptr<platform::RoundedRect> bottomSlider, sideSlider;
    bool bottomBarIsDefault = true, sideBarIsDefault = true;
    platform::TweenPtr fadeTransition, unfadeTransition;
    PausableTimerPtr fadeTimer;
    double speedX() const { return vx_; }
    double speedY() const { return vy_; }

private:
    std::optional<platform::Bounds> mapBounds() const;
    void stopFling();
    void startFling(double vx, double vy);
    void flingFrame(double time);
    void pinch();
    void record(const mv::TablePtr& event);
    void forget(std::int64_t id);
    bool recorded(std::int64_t id) const;
    void adopt(const mv::TablePtr& event);
    void moveSliders(double dx, double dy);
    void buildBars();
    void buildSliders();
    void attachSliderListeners();
    void resetFade();
    void fadeBars();
    bool atOverlayEdge(double x, double y) const;
    void focusFrame();

    platform::Engine& engine_;
    std::weak_ptr<platform::Group> group_;
    MapBarParams bars_;
    std::optional<double> maxScale_, minScale_;
    std::optional<double> anchorX_, anchorY_, startTime_, baseline_;
    double vx_ = 0, vy_ = 0;
    std::optional<double> flingTime_;
    mv::Value flingListener_, focusListener_, bottomSliderListener_, sideSliderListener_;
    mv::TablePtr runtimeTouchListener_, systemListener_;
    platform::Bounds overlayBounds_ = platform::Bounds::of(0, 0, 0, 0);
    double focusDx_ = 0, focusDy_ = 0, focusX_ = 0, focusY_ = 0;
    int focusStep_ = 0;
    bool focusBarControl_ = false, focusMapControl_ = false;
    FocusCallback focusCallback_;
};

using MVMapScrollPtr = std::shared_ptr<MVMapScroll>;

// The module object ("mvlibrary.MVMapScroll"): its one operation, addMapScrolling.
class MVMapScrollLibrary final : public mv::Object {
public:
    explicit MVMapScrollLibrary(platform::Engine& engine) : engine_(engine) {}
    std::string_view typeName() const override { return "MVMapScrollLibrary"; }
    static std::shared_ptr<MVMapScrollLibrary> of(platform::Engine& engine);
    MVMapScrollPtr addMapScrolling(const std::shared_ptr<platform::Group>& group, MapBorders borders,
                                   const std::optional<MapBarParams>& barParams,
                                   const std::optional<MapMaskParams>& maskParams,
                                   const MapZoomParams& zoomParams, bool useOverlay = false) {
        return MVMapScroll::addMapScrolling(engine_, group, borders, barParams, maskParams, zoomParams,
                                            useOverlay);
    }

private:
    platform::Engine& engine_;
};

}  // namespace mvlibrary
