#pragma once
// Touches, taps, keys and system events, turned into events of the display tree and the runtime bus.
//
// Touch events are {name "touch", phase "began"/"moved"/"ended"/"cancelled", id, x, y, xStart, yStart,
// time, target} in content units. Without focus a touch is hit-tested at every phase and offered to
// the objects under it front to back (later siblings first, a group after its hit children) until a
// listener answers true; nobody taking it, it goes to the runtime's "touch" listeners. With focus
// (per touch id, or for all touches) only the focused object gets it. A touch that ends near where
// it began is also a "tap" {name, x, y, numTaps 1, target}.

#include "platform/core/Geometry.h"
#include "platform/display/Display.h"
#include "platform/input/InputScript.h"

#include <SDL.h>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class Engine;
struct ScreenMetrics;

class Input {
public:
    explicit Input(Engine& engine) : engine_(engine) {}

    // A touch at content coordinates, delivered now. Answers whether a listener took it.
    bool touch(std::string_view phase, double x, double y, std::int64_t id = 0);
    // A key event {name "key", phase "down"/"up", keyName} on the runtime bus, unless the alert on
    // screen (number keys, back) or the text box that has the keyboard (return, backspace) takes it:
    // then its release is theirs too.
    bool key(std::string_view phase, std::string_view keyName);
    // Typed text (UTF-8) for the text box that has the keyboard; answers whether one took it.
    bool text(const std::string& utf8);
    // A system event {name "system", type}: "applicationStart", "applicationSuspend", "applicationResume",
    // "applicationExit".
    void system(std::string_view type);
    // A reading of the tilt sensor (the input script stands in for it on the desktop): the runtime
    // event "accelerometer" with the six values and `deltaTime`, the seconds since the previous
    // reading (one period of the frequency for the first).
    void accelerometer(const ScriptedEvent& reading);
    // The device turned: the current orientation, and the runtime event "orientation" {type}.
    void orientation(std::string_view type);
    // Remote notifications, which the input script stands in for on the desktop: the runtime event
    // "notification" {type "remoteRegistration", token} when the device got its token, and
    // {type "remote", alert, inFront} when a notification arrived.
    void remoteRegistration(const std::string& token);
    void remoteNotification(const std::string& alert, bool inFront);
    // "landscapeLeft" on the desktop until an orientation event comes.
    const std::string& currentOrientation() const { return orientation_; }
    // Readings per second asked for; kept, since the script decides when readings come.
    double accelerometerFrequency = 10;

    // Ends every touch still down with phase "cancelled" at its last point (the window lost them).
    void cancelTouches();

    // Focus for one touch id, or for all touches when no id is given; a null object releases it.
    void setFocus(const std::shared_ptr<DisplayObject>& object, std::optional<std::int64_t> id = {});
    // The object focused for this touch (its own focus first, else the focus for all), or null.
    std::shared_ptr<DisplayObject> focus(std::int64_t id) const;

    // Off: touches other than the first are ignored while it is down.
    bool multitouch = false;
    // How far (content units) a touch may wander and still be a tap.
    double tapDistance = 10;

    // The objects a touch at this content point reaches, front to back.
    std::vector<std::shared_ptr<DisplayObject>> hitList(Point content) const;

    // One SDL event of the window: mouse, fingers, keys, typed text, window changes, quit.
    void handle(const SDL_Event& event, const ScreenMetrics& metrics);

    // Plays a script: its events are delivered in the Input phase of the frame they are due in.
    void play(std::vector<ScriptedEvent> script);
    bool scriptDone() const { return next_ >= script_.size(); }
    // Delivers the next scripted event when it is due; answers whether one was.
    bool deliverNextScripted(double nowMs, std::uint64_t frame);
    // Applies at once the script's store events due in the first frame (frame 1, or a time up to
    // `firstFrameMs`), which then are not delivered again: the program calls it before its start-up
    // asks the store for anything, so a first-frame choice also governs the start-up's requests.
    void applyFirstFrameStoreEvents(double firstFrameMs);

    // SDL's key names made ours: lower case, Escape and the Android back key are "back".
    static std::string keyName(SDL_Keycode key);

private:
    void applyStore(const ScriptedEvent& e);
    struct ActiveTouch {
        double xStart = 0, yStart = 0;
        double x = 0, y = 0;  // last seen
        double wander = 0;
    };
    bool deliver(const std::shared_ptr<DisplayObject>& target, const mv::TablePtr& event);

    Engine& engine_;
    std::map<std::int64_t, ActiveTouch> active_;
    std::map<std::int64_t, std::weak_ptr<DisplayObject>> focus_;
    std::weak_ptr<DisplayObject> focusAll_;
    std::set<std::string, std::less<>> takenKeys_;  // down keys the alert or a text box took
    std::vector<ScriptedEvent> script_;
    std::size_t next_ = 0;
    bool mouseDown_ = false;
    std::string orientation_ = "landscapeLeft";
    double lastReadingMs_ = -1;
    bool suspended_ = false;
};

}  // namespace platform
