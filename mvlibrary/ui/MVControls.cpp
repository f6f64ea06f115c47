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

mv::TablePtr Controls::buttonTheme() const {
    const mv::TablePtr settings = theme ? theme->table("button") : nullptr;
    return settings ? settings : mv::table();
}

std::shared_ptr<PushButton> Controls::newButton(const mv::TablePtr& options) {
    return PushButton::make(engine_, options, buttonTheme());
}

void Controls::requireOptions(const mv::Value& options, std::string_view controlName) {
    mv::check(options.isNil() || options.isTable(), "ERROR: " + std::string(controlName) +
                                                        ": options expected, got " +
                                                        util::injectiveToString(options));
}

std::optional<std::size_t> Controls::frameIndex(const mv::TablePtr& theme, std::string_view key) {
    if (!theme) return std::nullopt;
    const mv::Value name = theme->get(mv::Value(key));
    if (name.isNil()) return std::nullopt;
    const mv::Value data = theme->get("data");
    if (!data.isString()) return std::nullopt;
    const mv::Value info = require(engine_, data.string());
    if (!info.isTable()) return std::nullopt;
    const mv::Value lookup = info.table()->get("getFrameIndex");
    mv::Value index;
    if (lookup.isFunction()) {
        index = lookup(name);
    } else if (const mv::TablePtr names = info.table()->table("frameIndex")) {
        index = names->get(name);
    }
    std::int64_t n;
    if (!index.integer(n) || n < 1) return std::nullopt;
    return static_cast<std::size_t>(n);
}

void Controls::setUpBaseControl(const std::shared_ptr<BaseControl>& control, const mv::Value& id,
                                std::string_view type, const std::string& baseDir) {
    control->id = id;
    control->controlType = std::string(type);
    control->baseDir = baseDir;
    const std::weak_ptr<BaseControl> weak = control;
    control->addEventListener("finalize", mv::Value([weak](mv::Args) -> mv::Value {
                                  if (auto c = weak.lock()) c->finalizeControl();
                                  return {};
                              }));
}

void Controls::position(platform::DisplayObject& control, const mv::Value& left, const mv::Value& top,
                        const mv::Value& x, const mv::Value& y, const mv::Value& width,
                        const mv::Value& height) {
    control.x = x.isNumber() ? x.number() : left.numberOr(0) + width.numberOr(control.width()) / 2;
    control.y = y.isNumber() ? y.number() : top.numberOr(0) + height.numberOr(control.height()) / 2;
}

bool Controls::withinBounds(const platform::DisplayObject& object, const mv::Table& event) {
    const platform::Bounds b = object.contentBounds();
    const double x = event.number("x"), y = event.number("y");
    return x >= b.xMin && x <= b.xMax && y >= b.yMin && y <= b.yMax;
}

void depressButton(platform::Engine& engine, platform::DisplayObject& button, std::string_view phase) {
    platform::print(
        engine,
        "WARNING : MVUtil : depressButton - depressButton is deprecated, use button:loseFocus() instead");
    std::vector<std::shared_ptr<PushButton>> targets;
    if (auto* states = dynamic_cast<StateButton*>(&button)) {
        targets = states->buttons;
    } else if (auto* push = dynamic_cast<PushButton*>(&button)) {
        targets.push_back(std::static_pointer_cast<PushButton>(push->self()));
    }
    const double screenHeight = engine.globals().number("screenHeight", 320);
    for (const auto& b : targets) {
        const std::int64_t id = b->focusId();
        auto event = platform::makeEvent("touch");
        event->rawset("phase", phase);
        event->rawset("id", static_cast<double>(id));
        event->rawset("x", 0);
        event->rawset("y", b->contentBounds().yMax + screenHeight);
        event->rawset("target", mv::Value(b));
        b->dispatchEvent(event);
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
