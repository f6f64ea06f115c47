/*
 * Provides the controls module with the library's own push button and module loader, and the older
 * way of letting go of a pressed button. Registration creates the Controls object and also sets
 * the global depressButton, a wrapper that unpacks script arguments for the function of that name
 * here.
 */
#include "mvlibrary/ui/MVControls.h"

#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/core/MVUtil.h"
#include "mvlibrary/ui/MVPushButton.h"
#include "mvlibrary/ui/MVStateButton.h"
#include "platform/app/Engine.h"
#include "platform/core/Events.h"
#include "platform/core/Modules.h"
#include "platform/core/Print.h"
#include "platform/input/Input.h"

namespace mvlibrary {

std::shared_ptr<Controls> Controls::of(platform::Engine& engine) {
    return requireLibrary(engine, "controls").as<Controls>();
}

std::shared_ptr<PushButton> Controls::newButton(const mv::TablePtr& options) {
    return PushButton::make(engine_, options, buttonTheme());
}

mv::Value Controls::loadModule(const std::string& name) {
    return require(engine_, name);
}

void depressButton(platform::Engine& engine, platform::DisplayObject& button, std::string_view phase) {
    platform::print(
        engine,
        "WARNING : MVUtil : depressButton - depressButton is deprecated, use button:loseFocus() instead");
    // Holds shared pointers in a list of its own, so a listener that changes the state button's
    // members does not disturb the loop. Any other kind of object leaves it empty, and only the
    // warning is printed.
    std::vector<std::shared_ptr<PushButton>> targets;
    if (auto* states = dynamic_cast<StateButton*>(&button)) {
        targets = states->buttons;
    } else if (auto* push = dynamic_cast<PushButton*>(&button)) {
        targets.push_back(std::static_pointer_cast<PushButton>(push->self()));
    }
    const double screenHeight = engine.globals().number("screenHeight", 320);
    for (const auto& b : targets) {
        // Read before the dispatch, since handling the touch may change it and the focus check
        // below needs the same id.
        const std::int64_t id = b->focusId();
        auto event = platform::makeEvent("touch");
        event->rawset("phase", phase);
        event->rawset("id", static_cast<double>(id));
        event->rawset("x", 0);
        // One screen height under the lower edge: a button ending at 100 on a 320 high screen gets
        // y 420, well outside its bounds.
        event->rawset("y", b->contentBounds().yMax + screenHeight);
        event->rawset("target", mv::Value(b));
        b->dispatchEvent(event);
        // Focus is released only if this button still holds it; another object that has taken the
        // id keeps it.
        if (engine.input().focus(id) == b) engine.input().setFocus(nullptr, id);
    }
}

namespace {
const platform::RegisterModule kModule("mvlibrary.controls", [](platform::Engine& engine) {
    // The utilities' older button release needs the buttons, so it is set where they are known.
    platform::Engine* e = &engine;
    engine.globals().set("depressButton", mv::Value([e](mv::Args a) -> mv::Value {
                             const auto button = mv::arg(a, 0).as<platform::DisplayObject>();
                             const mv::Value phase = mv::arg(a, 1);
                             if (button)
                                 depressButton(*e, *button, phase.isString() ? phase.string() : "moved");
                             return {};
                         }));
    return mv::Value(std::make_shared<Controls>(engine));
});
}  // namespace

}  // namespace mvlibrary
