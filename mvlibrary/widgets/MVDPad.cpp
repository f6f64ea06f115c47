/*
 * Turns touches on a four-way pad into dPad events on the runtime. newPad builds the buttons and
 * the touch area and routes touches to onButtonTouch, which finds the button under the finger,
 * updates the pressed state through pressButton and sends the phase. A press starts the hold
 * delay, whose end starts the refresh timer that repeats the press. releaseAllButtons stops both
 * timers, and pressButton runs it before each new press. pressedButton is the shared state:
 * releases and repeats report the id it holds.
 */
#include "mvlibrary/widgets/MVDPad.h"

#include "mvlibrary/core/MVMath.h"
#include "mvlibrary/core/MVScreenDimensions.h"
#include "mvlibrary/core/MVTable.h"
#include "mvlibrary/media/MVUtilImages.h"
#include "mvlibrary/ui/MVStyle.h"
#include "mvlibrary/ui/MVStyleFields.h"
#include "platform/app/Engine.h"
#include "platform/core/Events.h"
#include "platform/core/Modules.h"
#include "platform/display/DisplayFactory.h"
#include "platform/input/Input.h"

namespace mvlibrary {

// Shows exactly one of the two pictures; the null checks cover a button whose images are not set
// yet.
void DPadButton::setPressed(bool p) {
    pressed = p;
    if (overImage) overImage->isVisible = p;
    if (defaultImage) defaultImage->isVisible = !p;
}

void DPad::send(std::string_view phase, const mv::Value& target, const std::optional<std::string>& button) {
    auto event = platform::makeEvent(kDPadEvent);
    event->set("phase", phase);
    event->set("target", target);
    // The key is left out when the finger is on no button, so listeners must expect events without
    // it.
    if (button) event->set("button", *button);
    engine_.runtime().dispatchEvent(event);
}

// Sends no event itself. onButtonTouch sends "released" beforehand, because the id of the held
// button is lost here.
void DPad::releaseAllButtons() {
    pressedButton.reset();
    for (auto& [id, b] : buttons)
        b->setPressed(false);
    stopHoldDelay();
    stopHoldRefresh();
}

void DPad::pressButton(const std::shared_ptr<DPadButton>& button) {
    // Must come before the new state is set, since it clears pressedButton and the pressed flag of
    // each button. A null button therefore just leaves the pad released.
    releaseAllButtons();
    if (!button) {
        stopHoldDelay();
        return;
    }
    button->setPressed(true);
    pressedButton = button->id;
    // The delay counts from this press, so sliding to another direction starts the wait again.
    resetHoldDelay();
}

// Splits the pad along its diagonals into four triangles that meet at the local origin. With a
// width and height of 100, w and h are 50, and the local point (30, 10) falls in the right
// triangle. A point on a diagonal, such as (30, -30), fits both up and right and goes to up, which
// is tried first.
std::shared_ptr<DPadButton> DPad::buttonAt(double cx, double cy) const {
    const platform::Point local = contentToLocal(cx, cy);
    const double w = width() / 2, h = height() / 2;
    const math::Point p{local.x, local.y}, o{0, 0};
    const std::pair<std::string_view, std::pair<math::Point, math::Point>> triangles[] = {
        {kDPadUp, {{-w, -h}, {w, -h}}},
        {kDPadRight, {{w, -h}, {w, h}}},
        {kDPadDown, {{-w, h}, {w, h}}},
        {kDPadLeft, {{-w, -h}, {-w, h}}},
    };
    for (const auto& [id, corners] : triangles) {
        if (math::pPointInTriangle(p, o, corners.first, corners.second)) {
            // Button ids come from the options, so a triangle whose id no button carries yields
            // null.
            const auto it = buttons.find(std::string(id));
            return it == buttons.end() ? nullptr : it->second;
        }
    }
    return nullptr;
}

// Repeats the press with the button as target, whereas the events sent from onButtonTouch carry
// the pad; a listener that reads target has to cope with both.
void DPad::refresh() {
    if (!pressedButton) return;
    const auto it = buttons.find(*pressedButton);
    if (it != buttons.end()) send("pressed", mv::Value(it->second), *pressedButton);
}

void DPad::startHoldDelay() {
    // holdDelayTime has no default, and without it the refresh timer is not started by a press, so
    // a held button does not repeat.
    if (!holdDelayTime) return;
    std::weak_ptr<DPad> weak = std::static_pointer_cast<DPad>(shared_from_this());
    startTimer(holdDelayTimerID, *holdDelayTime, mv::Value([weak](mv::Args) {
                   if (const auto self = weak.lock()) self->startHoldRefresh();
               }));
}

void DPad::stopHoldDelay() {
    stopTimer(holdDelayTimerID);
}

void DPad::resetHoldDelay() {
    stopHoldDelay();
    startHoldDelay();
}

void DPad::startHoldRefresh() {
    // An empty holdRefreshTime means the delay runs out without any repeat. Otherwise the first
    // repeat comes one refresh time after the delay ends, not at once.
    if (!holdRefreshTime) return;
    std::weak_ptr<DPad> weak = std::static_pointer_cast<DPad>(shared_from_this());
    startTimer(holdRefreshTimerID, *holdRefreshTime, mv::Value([weak](mv::Args) {
                   if (const auto self = weak.lock()) self->refresh();
               }),
               0);
}

void DPad::stopHoldRefresh() {
    stopTimer(holdRefreshTimerID);
}

bool DPad::onButtonTouch(const mv::TablePtr& event) {
    // Keeps the pad alive to the end of the handler, even if a listener of the events sent below
    // drops the last other reference to it.
    const auto keep = std::static_pointer_cast<DPad>(shared_from_this());
    const std::string phase = event->string("phase");
    const auto button = buttonAt(event->number("x"), event->number("y"));
    const std::optional<std::string> id = button ? std::optional<std::string>(button->id) : std::nullopt;
    if (phase == "began") {
        // Focus ties this touch to the pad, so its moves and its end still arrive after the finger
        // slides off; the last branch gives it back.
        engine_.input().setFocus(keep, static_cast<std::int64_t>(event->number("id", 0)));
        pressButton(button);
        send("pressed", mv::Value(keep), id);
    } else if (phase == "moved") {
        // The first test matters: two empty optionals compare equal, and a finger that is on no
        // button would otherwise send "moved".
        if (pressedButton && id == pressedButton) {
            send("moved", mv::Value(keep), id);
        } else {
            // The old button is reported before pressButton forgets it. Sliding from up to right
            // sends "released" with kDPadUp, then "pressed" with kDPadRight; sliding off the
            // buttons sends only the release.
            if (pressedButton) send("released", mv::Value(keep), pressedButton);
            pressButton(button);
            if (button) send("pressed", mv::Value(keep), id);
        }
    } else if (phase == "ended" || phase == "cancelled") {
        // A finger lifted while on no button has already had its release sent, so nothing goes out
        // here.
        if (pressedButton) send("released", mv::Value(keep), pressedButton);
        releaseAllButtons();
        engine_.input().setFocus(nullptr, static_cast<std::int64_t>(event->number("id", 0)));
    }
    return true;
}

namespace MVDPad {

namespace {

// The default buttons hold ids only. Their sheet and image names must come from the caller, or
// newButton stops with an error.
mv::TablePtr defaults(platform::Engine& engine) {
    const screen::ScreenDimensions s = screen::currentScreen(engine);
    return mv::record({{"x", s.centerX - 160},
                       {"y", s.centerY + 75},
                       {"padding", 0},
                       {"holdRefreshTime", 75},
                       {"anchorX", 0.5},
                       {"anchorY", 0.5},
                       {"buttons", mv::record({{"left", mv::record({{"id", kDPadLeft}})},
                                               {"up", mv::record({{"id", kDPadUp}})},
                                               {"right", mv::record({{"id", kDPadRight}})},
                                               {"down", mv::record({{"id", kDPadDown}})}})}});
}

std::shared_ptr<DPadButton> newButton(platform::Engine& engine, const mv::TablePtr& o, const char* which) {
    mv::check(o != nullptr, std::string("ERROR : MVDPad : new - no options for the button ") + which);
    auto button = std::make_shared<DPadButton>();
    button->id = o->get("id").toString();
    // Only a sheet given as a string is loaded; anything else leaves the sheet null and fails the
    // check below.
    const util::SheetWithInfo sheet =
        o->get("imageSheet").isString()
            ? util::newImageSheet(engine, o->string("imageSheet"), o->get("sheetInfo"))
            : util::SheetWithInfo{};
    mv::check(sheet.sheet != nullptr,
              std::string("ERROR : MVDPad : new - the button ") + which + " needs its sheet");
    button->defaultImage = util::imageFromImageSheet(engine, sheet.sheet, mv::Value(sheet.info),
                                                     o->get("defaultImageName"), false, button.get());
    button->overImage = util::imageFromImageSheet(engine, sheet.sheet, mv::Value(sheet.info),
                                                  o->get("overImageName"), false, button.get());
    mv::check(button->defaultImage && button->overImage,
              std::string("ERROR : MVDPad : new - the button ") + which + " needs its two images");
    button->anchorChildren = true;
    const util::Anchor anchor = style::anchorOf(*o, "MVDPad");
    button->anchorX = anchor.x;
    button->anchorY = anchor.y;
    button->x = o->number("xButtonOffset", 0);
    button->y = o->number("yButtonOffset", 0);
    button->setPressed(false);
    return button;
}

}  // namespace

std::shared_ptr<DPad> newPad(platform::Engine& engine, mv::TablePtr params) {
    if (!params) params = mv::table();
    table::insertDefaultKeys(params, defaults(engine));
    auto pad = std::make_shared<DPad>(engine);
    pad->addTimerControlsToTable(timersOf(engine));
    // A value that is not a number leaves the field empty, which switches that stage of the repeat
    // off.
    if (params->get("holdDelayTime").isNumber()) pad->holdDelayTime = params->number("holdDelayTime");
    if (params->get("holdRefreshTime").isNumber()) pad->holdRefreshTime = params->number("holdRefreshTime");
    const mv::TablePtr buttons = params->table("buttons");
    mv::check(buttons != nullptr, "ERROR : MVDPad : new - no buttons");
    // The center picture is optional and takes no part in touches: it has no entry in the buttons
    // map.
    if (const mv::Value center = buttons->get("center"); center.isTable() || center.isFunction()) {
        if (const auto style = MVStyle::of(engine))
            if (auto image = style->newImage(center)) pad->insert(image);
    }
    for (const char* which : {"left", "up", "right", "down"}) {
        auto button = newButton(engine, buttons->table(which), which);
        pad->insert(button);
        // Keyed by the button's id, not by its place in the options; of two buttons with the same
        // id, the later one is the one found by touches.
        pad->buttons[button->id] = button;
    }
    // Measured before the touch area exists, so the box comes from the pictures alone. A box of
    // 120 by 120 with a padding of 10 gives a touch area of 140 by 140.
    const platform::Bounds b = pad->localBox();
    const double padding = params->number("padding", 0);
    pad->touchArea =
        engine.display().newRect(0, 0, b.width() + 2 * padding, b.height() + 2 * padding, pad.get());
    // Invisible but still hit-testable, so the gaps between the pictures and the padding around
    // them react to a finger too.
    pad->touchArea->isVisible = false;
    pad->touchArea->isHitTestable = true;
    pad->anchorChildren = true;
    const util::Anchor anchor = style::anchorOf(*params, "MVDPad");
    pad->anchorX = anchor.x;
    pad->anchorY = anchor.y;
    pad->x = params->number("x");
    pad->y = params->number("y");

    // The pad owns its listeners, so a strong pointer inside them would be a cycle that keeps the
    // pad alive for good.
    std::weak_ptr<DPad> weak = pad;
    pad->addEventListener("touch", mv::Value([weak](mv::Args a) -> mv::Value {
                              const auto self = weak.lock();
                              return self && mv::arg(a, 0).isTable()
                                         ? self->onButtonTouch(mv::arg(a, 0).table())
                                         : false;
                          }));
    // A pad taken off the tree stops its repeats with it.
    pad->addEventListener("finalize", mv::Value([weak](mv::Args) -> mv::Value {
                              if (const auto self = weak.lock()) self->releaseAllButtons();
                              return false;
                          }));
    return pad;
}

}  // namespace MVDPad

namespace {
// Loading the module only publishes the event name and the button ids as globals. Its value is
// nil, because pads are made through newPad.
const platform::RegisterModule registration("mvlibrary.MVDPad", [](platform::Engine& engine) {
    auto& g = engine.globals();
    g.set("kDPadEvent", std::string(kDPadEvent));
    for (const auto id : {kDPadLeft, kDPadUp, kDPadRight, kDPadDown})
        g.set(std::string(id), std::string(id));
    return mv::Value();
});
}  // namespace

}  // namespace mvlibrary
