#pragma once
// A script of timed input for headless runs and demos: touches, keys, typed text, store answers and
// system events, each at a time (ms since start) or at a frame number. The file is JSON:
//
//   {"events": [
//     {"time": 500, "type": "touch", "phase": "began", "x": 240, "y": 160, "id": 1},
//     {"frame": 40, "type": "key", "phase": "down", "keyName": "back"},
//     {"frame": 50, "type": "text", "text": "abc"},
//     {"frame": 60, "type": "store", "outcome": "cancelled"},
//     {"frame": 70, "type": "web", "url": "vexa:close"},
//     {"time": 2000, "type": "system", "name": "applicationSuspend"}
//   ]}
//
// (a bare array of events is accepted too; an object without "events" is not a script). Touch coordinates are
// content units; "id" defaults to 0. Text goes to the text box that has the keyboard. A store event chooses
// how every later purchase ends ("purchased", "failed" or "cancelled", with an optional errorType and
// errorString) until the next one; "pending" leaves purchases unanswered until the next store event
// answers them too, also in a later launch, and "listings": false / true holds back and releases the store's
// listing answers. Store events of the first frame (frame 1, or a time up to 1000/60 ms) are applied
// before the program's start-up asks the store for anything. System
// names: "applicationSuspend", "applicationResume", "applicationExit" (which ends the run). A web event
// follows its "url" in the web panel on screen, or fails the panel's load with its "errorCode" and
// "errorMessage"; without a panel on screen it does nothing.
// The desktop has no tilt sensor, so the script stands in for one:
//     {"time": 100, "type": "accelerometer", "xGravity": 0.3, "yGravity": 0, "zGravity": -1,
//      "xInstant": 0, "yInstant": 0, "zInstant": 0}          (absent values are 0; finite only)
//     {"time": 200, "type": "orientation", "orientation": "portraitUpsideDown"}
// Orientations: "portrait", "portraitUpsideDown", "landscapeLeft", "landscapeRight", "faceUp",
// "faceDown".
// Nor does it receive remote (push) notifications; the script brings them:
//     {"time": 300, "type": "push", "token": "ab12"}                  the registration's device token
//     {"time": 400, "type": "push", "alert": "Try it", "inFront": true}   a notification (inFront: false
//                                                                      when absent)

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct ScriptedEvent {
    enum class Kind { Touch, Key, Text, Store, System, Web, Accelerometer, Orientation, Push };
    Kind kind = Kind::Touch;
    double time = 0;  // ms since start; used when frame is 0
    std::uint64_t frame = 0;
    std::string phase;  // touch and key
    double x = 0, y = 0;
    std::int64_t id = 0;
    std::string keyName;
    std::string text;     // typed text, UTF-8
    std::string outcome;  // store: the state purchases end in (empty: unchanged)
    int listings = -1;    // store: 0 holds listing answers back, 1 releases them, -1 leaves them
    double errorType = 0;
    std::string errorString;
    std::string name;                 // system event type; the orientation
    std::string url;                  // web: the link followed in the panel on screen
    std::optional<double> errorCode;  // web: instead, its load fails with this code and errorMessage
    std::string errorMessage;
    // The accelerometer's reading: gravity and instant values on the device's three axes.
    double xGravity = 0, yGravity = 0, zGravity = 0, xInstant = 0, yInstant = 0, zInstant = 0;
    // push: the device token of a registration, or else a notification's text and whether the game
    // was in front when it came.
    std::string token, alert;
    bool inFront = false;
};

// Whether a text names a device orientation.
bool isDeviceOrientation(std::string_view name);

// The latest an event may be due, a day of game time (as a time, or as the frame then): a later one
// would never come, and a headless run playing the script to its end would not end.
inline constexpr double kLatestScriptMs = 24.0 * 60 * 60 * 1000;
// A script file larger than this is refused unread: far more than any run plays, and a bound on
// what a mistaken path (a log, a disk image) can cost.
inline constexpr std::uintmax_t kMaxInputScriptBytes = 16u << 20;

// Events in the order they are due. Nothing, with a message in `error`, when the text is not a valid
// script: not JSON, not of the shape above, or with a value out of range.
std::optional<std::vector<ScriptedEvent>> parseInputScript(std::string_view json, std::string& error);
std::optional<std::vector<ScriptedEvent>> loadInputScript(const std::string& path, std::string& error);

}  // namespace platform
