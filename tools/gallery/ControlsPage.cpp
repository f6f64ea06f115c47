// Page 13, controls: a chopper in a field steered by tilt and by a finger together, a direction pad
// with its last event and how often a held button repeated, a gesture area and a swipe card with their
// last reports, a power bar whose button brings it to rest on 70 after two sweeps, and the frame-rate
// panel.

#include "mvlibrary/services/MVDebug.h"
#include "mvlibrary/ui/MVStyle.h"
#include "mvlibrary/ui/MVText.h"
#include "mvlibrary/widgets/MVAccelerometerControl.h"
#include "mvlibrary/widgets/MVDPad.h"
#include "mvlibrary/widgets/MVGestureRecognizer.h"
#include "mvlibrary/widgets/MVPowerBar.h"
#include "mvlibrary/widgets/MVTouchControl.h"
#include "platform/app/Engine.h"
#include "platform/core/Events.h"
#include "platform/display/DisplayFactory.h"
#include "platform/input/Input.h"
#include "tools/gallery/Gallery.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

namespace gallery {

namespace {

// The field the chopper flies in.
constexpr double kFieldLeft = 20, kFieldTop = 40, kFieldRight = 240, kFieldBottom = 220;
// The direction pad's centre, below the field.
constexpr double kPadX = 70, kPadY = 272;

// What the page keeps alive while it is shown, and lets go of when it goes.
struct ControlsPageState {
    // These three run from their start call in buildControlsPage until the page's finalize
    // listener stops them. That listener captures the state, which keeps them alive after the
    // build function has returned.
    mvlibrary::AccelerometerControlPtr tilt;
    mvlibrary::TouchControlPtr touch;
    std::shared_ptr<mvlibrary::GestureRecognizer> gestures;
    // Event name and listener, kept in pairs because taking a listener off the runtime needs the
    // same name and the same value that were used to add it.
    std::vector<std::pair<std::string, mv::Value>> runtimeListeners;
};

}  // namespace

// Builds everything first and only gathers the runtime listeners in the state; one loop near the
// end registers them, and the finalize listener undoes it. Listeners on display objects inside the
// page need no such entry.
void buildControlsPage(platform::Engine& engine, platform::Group& page) {
    const auto style = mvlibrary::MVStyle::of(engine);
    auto& display = engine.display();
    page.insert(pageBackground(engine, mv::list({0, 0, 0, 1})));
    // Puts a small text on the page and also returns it, so that callers whose text changes later
    // can keep a weak pointer to it; the others ignore the result.
    const auto caption = [&](const std::string& text, double x, double y) {
        auto t = style->newText(mv::record(
            {{"style",
              mv::record({{"font", "minecraftia"}, {"size", 8}, {"color", mv::list({0.85, 0.9, 1, 1})}})},
             {"label", text},
             {"x", x},
             {"y", y}}));
        page.insert(t);
        return t;
    };
    // Shared because the finalize listener at the end holds on to it; without that capture the
    // controls would be released when this function returns.
    auto state = std::make_shared<ControlsPageState>();

    // The field and its chopper.
    auto field = display.newRect((kFieldLeft + kFieldRight) / 2, (kFieldTop + kFieldBottom) / 2,
                                 kFieldRight - kFieldLeft, kFieldBottom - kFieldTop);
    field->setFillColor({0.2, 0.45, 0.2});
    page.insert(field);
    auto chopper = display.newRect((kFieldLeft + kFieldRight) / 2, (kFieldTop + kFieldBottom) / 2, 24, 12);
    chopper->setFillColor({0.9, 0.15, 0.1});
    page.insert(chopper);
    caption("tilt and touch", (kFieldLeft + kFieldRight) / 2, kFieldTop - 10);
    // The listeners that move the chopper sit on the runtime and not on the page, so they hold it
    // weakly: the page alone decides how long it lives.
    std::weak_ptr<platform::Rect> weakChopper = chopper;
    // Sets an absolute position, with the chopper's centre limited to the field. An x of 300
    // becomes 240 and a y of 10 becomes 40; at the right edge half of the 24 wide shape, 12, still
    // reaches past the field.
    const auto moveTo = [weakChopper](double x, double y) {
        if (const auto c = weakChopper.lock()) {
            c->x = std::clamp(x, kFieldLeft, kFieldRight);
            c->y = std::clamp(y, kFieldTop, kFieldBottom);
        }
    };
    // The control gets the same limits as the field, so its coordinates can be used directly as
    // page positions. The key "suportedOrientations" is spelled here as it is passed; changing it
    // means changing what the control is given.
    state->tilt = mvlibrary::MVAccelerometerControl::of(engine)->make(
        mv::record({{"xMin", kFieldLeft},
                    {"xMax", kFieldRight},
                    {"yMin", kFieldTop},
                    {"yMax", kFieldBottom},
                    {"suportedOrientations", mv::list({"landscapeLeft", "landscapeRight"})}}));
    state->tilt->activate();
    // Bound to the field's rectangle, so the touch control works on that object and not on the
    // chopper.
    state->touch = std::make_shared<mvlibrary::TouchControl>(engine, field);
    state->touch->activate();
    // One listener serves both controls. As moveTo sets a position and adds nothing up, whichever
    // control reported last decides where the chopper is. An event without a table is ignored.
    const auto follow = [moveTo](mv::Args a) -> mv::Value {
        if (const auto e = mv::arg(a, 0).tableOr(nullptr)) moveTo(e->number("x"), e->number("y"));
        return false;
    };
    state->runtimeListeners.emplace_back("accelerometerControl", mv::Value(follow));
    state->runtimeListeners.emplace_back("touchControl", mv::Value(follow));

    // The direction pad below the field, drawn from the library's pad sheet; a held button repeats
    // after 300 ms.
    const auto key = [](const char* which, double dx, double dy) {
        // The direction gives the frame names: "up" becomes "bt_dpad_up_notpressed" and
        // "bt_dpad_up_pressed". The offsets follow the screen, where y grows downward, so up has
        // -24 and down has 24.
        const std::string frame = std::string("bt_dpad_") + which;
        return mv::Value(mv::record({{"imageSheet", "mvlibrary/MVAssets/MVDPad/MVDPad-sheet.png"},
                                     {"sheetInfo", "mvlibrary.MVAssets.MVDPad.MVDPad-sheet"},
                                     {"defaultImageName", frame + "_notpressed"},
                                     {"overImageName", frame + "_pressed"},
                                     {"xButtonOffset", dx},
                                     {"yButtonOffset", dy}}));
    };
    auto pad = mvlibrary::MVDPad::newPad(
        engine,
        mv::record(
            {{"x", kPadX},
             {"y", kPadY},
             {"holdDelayTime", 300},
             {"buttons",
              mv::record(
                  {{"up", key("up", 0, -24)},
                   {"right", key("right", 24, 0)},
                   {"down", key("down", 0, 24)},
                   {"left", key("left", -24, 0)},
                   {"center", mv::record({{"name", "dpad_center"},
                                          {"imageSheet", "mvlibrary/MVAssets/MVDPad/MVDPad-sheet.png"},
                                          {"sheetInfo", "mvlibrary.MVAssets.MVDPad.MVDPad-sheet"}})}})}}));
    page.insert(pad);
    auto padText = caption("dPad: -", 180, kPadY - 10);
    auto repeatText = caption("repeats: 0", 180, kPadY + 10);
    // Weak for the same reason as the chopper: the pad's listener is on the runtime and must not
    // keep the page's texts alive.
    std::weak_ptr<mvlibrary::ShadowText> weakPadText = padText, weakRepeatText = repeatText;
    // The count lives on the heap because the listener is a lambda with constant captures: it can
    // change what the pointer refers to, but not an int captured by value.
    auto repeats = std::make_shared<int>(0);
    state->runtimeListeners.emplace_back(
        std::string(mvlibrary::kDPadEvent),
        mv::Value([weakPadText, weakRepeatText, repeats](mv::Args a) -> mv::Value {
            const auto ev = mv::arg(a, 0).table();
            // A repeat names the pressed button's group as its target; every other event the pad.
            const bool repeat = ev->get("target").as<mvlibrary::DPadButton>() != nullptr;
            // Only a fresh press clears the count. Pressing and holding through three repeats
            // shows 0, 1, 2, 3; the release leaves the 3 standing until the next press.
            if (repeat) {
                ++*repeats;
            } else if (ev->string("phase") == "pressed") {
                *repeats = 0;
            }
            // The button entry may be something other than a string; a dash then takes its place.
            const std::string button = ev->get("button").isString() ? ev->string("button") : "-";
            // Repeats leave this text alone, so while a button is held it goes on showing the
            // event that came before them.
            if (const auto t = weakPadText.lock(); t && !repeat)
                t->setText(ev->string("phase") + " " + button);
            if (const auto t = weakRepeatText.lock()) t->setText("repeats: " + std::to_string(*repeats));
            return false;
        }));

    // The gesture area: swipes and taps with any number of fingers.
    auto area = display.newRect(320, 80, 120, 70);
    area->setFillColor({0.2, 0.3, 0.55});
    page.insert(area);
    auto gestureText = caption("gesture: -", 320, 125);
    std::weak_ptr<mvlibrary::ShadowText> weakGesture = gestureText;
    // The callback receives the gesture's name and a count, which are shown side by side: "tap"
    // with 2 reads "tap 2". The text is held weakly, since the recognizer belongs to the state and
    // not to the page's display tree.
    state->gestures = std::make_shared<mvlibrary::GestureRecognizer>(
        engine, area, area, [weakGesture](const std::string& g, int n, const auto&) {
            if (const auto t = weakGesture.lock()) t->setText(g + " " + std::to_string(n));
        });
    state->gestures->start();

    // The swipe card.
    auto card = display.newRect(430, 80, 70, 70);
    card->setFillColor({0.55, 0.35, 0.6});
    page.insert(card);
    auto swipeText = caption("swipe: -", 430, 125);
    // Makes the card report swipes; the "swipe" listener added below reads the direction from
    // them. Both are attached to the card itself, so neither appears in the finalize listener.
    mvlibrary::MVSwipe::of(engine)->addSwipeEventListener(card);
    std::weak_ptr<mvlibrary::ShadowText> weakSwipe = swipeText;
    card->addEventListener("swipe", mv::Value([weakSwipe](mv::Args a) -> mv::Value {
                               if (const auto t = weakSwipe.lock())
                                   t->setText(mv::arg(a, 0).table()->string("direction"));
                               return false;
                           }));

    // The power bar and its button.
    platform::Engine* e = &engine;
    // The two images are given as functions that create a rectangle when called, not as finished
    // objects. The marker is 28 wide against the background's 16, so it stands out from the bar.
    auto bar = mvlibrary::MVPowerBar::of(engine)->newBar(
        mv::record({{"backgroundImage", mv::Value([e](mv::Args) -> mv::Value {
                         auto r = e->display().newRect(0, 0, 16, 120);
                         r->setFillColor({0.35, 0.35, 0.4});
                         return mv::Value(r);
                     })},
                    {"markerImage", mv::Value([e](mv::Args) -> mv::Value {
                         auto r = e->display().newRect(0, 0, 28, 5);
                         r->setFillColor({1, 0.85, 0.2});
                         return mv::Value(r);
                     })}}));
    bar->x = 320;
    bar->y = 230;
    page.insert(bar);
    auto barText = caption("powerBar: -", 400, 200);
    std::weak_ptr<mvlibrary::ShadowText> weakBar = barText;
    state->runtimeListeners.emplace_back("powerBar", mv::Value([weakBar](mv::Args a) -> mv::Value {
                                             const auto ev = mv::arg(a, 0).table();
                                             // The value is rounded to a whole number for display,
                                             // so 69.6 reads "70". snprintf never writes past the
                                             // 16 bytes, it cuts a longer number short.
                                             char value[16];
                                             std::snprintf(value, sizeof value, "%.0f", ev->number("value"));
                                             if (const auto t = weakBar.lock())
                                                 t->setText(ev->string("phase") + " " + value);
                                             return false;
                                         }));
    auto button = display.newRect(400, 240, 70, 24);
    button->setFillColor({0.85, 0.6, 0.15});
    page.insert(button);
    caption("to 70", 400, 240);
    // The button's listener keeps the bar weakly, and a tap does nothing once the bar is gone.
    std::weak_ptr<mvlibrary::PowerBar> weakPowerBar = bar;
    button->addEventListener("tap", mv::Value([weakPowerBar](mv::Args) -> mv::Value {
                                 if (const auto b = weakPowerBar.lock()) b->startWithValue(70, 2);
                                 return true;
                             }));

    // Registering comes last, when the texts and shapes that the listeners write to all exist.
    for (const auto& [name, listener] : state->runtimeListeners)
        engine.runtime().addEventListener(name, listener);
    if (const auto debug = mvlibrary::MVDebug::of(engine)) {
        // A panel that already has another parent is removed, and a second call to showFPS
        // supplies the one inserted here. If the panel is already in this page, it stays as it is;
        // without a debug module or a panel the page simply has none.
        if (const auto panel = debug->showFPS("right"); panel && panel->parent() != &page) {
            panel->removeSelf();  // the page's own panel goes with the page
            page.insert(debug->showFPS("right"));
        }
    }
    // The controls go with the page.
    page.addEventListener("finalize", mv::Value([state, e](mv::Args) -> mv::Value {
                              // The runtime outlives the page, so its listeners have to be taken
                              // off by hand. They go before the controls are stopped, so nothing
                              // reported while stopping reaches them.
                              for (const auto& [name, listener] : state->runtimeListeners)
                                  e->runtime().removeEventListener(name, listener);
                              // Each of these stops undoes a start made in the build function; a
                              // control added to the state needs its own line here.
                              state->tilt->deactivate();
                              state->touch->deactivate();
                              state->gestures->stop();
                              return false;
                          }));
}

}  // namespace gallery
