#pragma once
// The gesture recogniser: watches the touches on a parent object and reports a tap or one of eight
// swipe directions, made with one finger or several together, once every recorded finger's latest
// event carries the same gesture. Also the swipe event of any display object (`MVSwipe`) and the
// fill colour of everything inside a group (`setGroupFillColor`).

#include "platform/core/Value.h"
#include "platform/display/Display.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {
class Engine;
}

namespace mvlibrary {

inline constexpr std::string_view kGestureTap = "kTap";
inline constexpr std::string_view kGestureSwipeLeft = "kSwipeLeft";
inline constexpr std::string_view kGestureSwipeRight = "kSwipeRight";
inline constexpr std::string_view kGestureSwipeUp = "kSwipeUp";
inline constexpr std::string_view kGestureSwipeDown = "kSwipeDown";
inline constexpr std::string_view kGestureSwipeUpperLeft = "kSwipeUpperLeft";
inline constexpr std::string_view kGestureSwipeUpperRight = "kSwipeUpperRight";
inline constexpr std::string_view kGestureSwipeBottomLeft = "kSwipeBottomLeft";
inline constexpr std::string_view kGestureSwipeBottomRight = "kSwipeBottomRight";

// The gesture of a move by (dx, dy) from the touch's start, the first row that fits (y grows
// downwards); nothing when none fits.
std::optional<std::string_view> classifySwipe(double dx, double dy);

class GestureRecognizer final : public mv::Object {
public:
    using Callback = std::function<void(const std::string& gesture, int touchCount,
                                        const std::map<std::int64_t, mv::TablePtr>& touches)>;

    // Touches must begin within ± a full width and height of `group`'s origin.
    GestureRecognizer(platform::Engine& engine, std::shared_ptr<platform::DisplayObject> parentGroup,
                      std::shared_ptr<platform::DisplayObject> group, Callback callback);
    ~GestureRecognizer() override;
    std::string_view typeName() const override { return "MVGestureRecognizer"; }

    // Switches multitouch on and starts listening.
    void start();
    // Stops listening, releases the focus of every touch down, and switches multitouch off unless kept.
    void stop(bool keepMultiTouchEnabled = false);
    bool touchEventListener(const mv::TablePtr& event);
    void analiseGestures();
    void resetRecognitionIfNeeded();

    bool startRecognizing = false;
    std::map<std::int64_t, mv::TablePtr> touches;  // the latest event of each touch, with its "gesture"
    std::set<std::int64_t> touchIDs;

private:
    platform::Engine& engine_;
    std::shared_ptr<platform::DisplayObject> parentGroup_, group_;
    Callback callback_;
    mv::Value listener_;
};

// The module object ("mvlibrary.MVGestureRecognizer"); loading it sets the nine gesture names as
// globals.
class MVGestureRecognizer final : public mv::Object {
public:
    explicit MVGestureRecognizer(platform::Engine& engine) : engine_(engine) {}
    std::string_view typeName() const override { return "MVGestureRecognizer"; }
    static std::shared_ptr<MVGestureRecognizer> of(platform::Engine& engine);
    // The globals: {name, gesture}.
    static constexpr std::pair<std::string_view, std::string_view> kGestureGlobals[] = {
        {"kGestureTap", kGestureTap},
        {"kGestureSwipeLeft", kGestureSwipeLeft},
        {"kGestureSwipeRight", kGestureSwipeRight},
        {"kGestureSwipeUp", kGestureSwipeUp},
        {"kGestureSwipeDown", kGestureSwipeDown},
        {"kGestureSwipeUpperLeft", kGestureSwipeUpperLeft},
        {"kGestureSwipeUpperRight", kGestureSwipeUpperRight},
        {"kGestureSwipeBottomLeft", kGestureSwipeBottomLeft},
        {"kGestureSwipeBottomRight", kGestureSwipeBottomRight}};
    // A recogniser, not yet listening.
    std::shared_ptr<GestureRecognizer> newRecognizer(std::shared_ptr<platform::DisplayObject> parentGroup,
                                                     std::shared_ptr<platform::DisplayObject> group,
                                                     GestureRecognizer::Callback callback);

private:
    platform::Engine& engine_;
};

struct SwipeOptions {
    double speedSensitivity = 100;                            // content units per second
    double xLimit = std::numeric_limits<double>::infinity();  // none: only the speed at release
    double yLimit = std::numeric_limits<double>::infinity();
};

// The "swipe" event on display objects: dispatched on the object itself, never consuming the touch.
class MVSwipe final : public mv::Object {
public:
    explicit MVSwipe(platform::Engine& engine) : engine_(engine) {}
    std::string_view typeName() const override { return "MVSwipe"; }
    static std::shared_ptr<MVSwipe> of(platform::Engine& engine);

    // Nothing when the object already has a swipe listener.
    void addSwipeEventListener(const std::shared_ptr<platform::DisplayObject>& object,
                               SwipeOptions options = {});
    void removeSwipeEventListener(const std::shared_ptr<platform::DisplayObject>& object);
    bool hasSwipeEventListener(const std::shared_ptr<platform::DisplayObject>& object) const;

private:
    platform::Engine& engine_;
    std::vector<std::pair<std::weak_ptr<platform::DisplayObject>, mv::Value>> listeners_;
};

// Sets the colour on everything inside a group, down through nested groups; an object that takes
// no fill colour is left alone.
void setGroupFillColor(platform::DisplayObject& object, double r, double g, double b, double a = 1);

// The module object ("mvlibrary.MVGraphicsUtils").
class MVGraphicsUtils final : public mv::Object {
public:
    std::string_view typeName() const override { return "MVGraphicsUtils"; }
    static std::shared_ptr<MVGraphicsUtils> of(platform::Engine& engine);
    void setGroupFillColor(platform::DisplayObject& object, double r, double g, double b,
                           double a = 1) const {
        mvlibrary::setGroupFillColor(object, r, g, b, a);
    }
};

}  // namespace mvlibrary
