#pragma once
// The library's controls library: the engine's controls library (platform/input/Controls.h) with
// the library's own push button as its button entry, reading sheet descriptions through the
// library's loader. One module object per engine ("mvlibrary.controls", what the loader answers for
// "controls"; the global `controls` once the style factory has loaded).

#include "platform/core/Value.h"
#include "platform/display/Display.h"
#include "platform/input/Controls.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {
class Engine;
}

namespace mvlibrary {

class PushButton;

using platform::BaseControl;

class Controls final : public platform::Controls {
public:
    explicit Controls(platform::Engine& engine) : platform::Controls(engine) {}
    // The engine's module object; null when the module cannot be loaded.
    static std::shared_ptr<Controls> of(platform::Engine& engine);

    static constexpr std::string_view kPushButtonName = "PushButton";
    static constexpr std::string_view kPushButtonId = "pushButton";

    // A push button with the current theme's button settings.
    std::shared_ptr<PushButton> newButton(const mv::TablePtr& options);

protected:
    mv::Value loadModule(const std::string& name) override;
};

// The older way to release a pressed push button (loseFocus is the one to use): warns, then sends the
// button, or each member of a state button, a touch of `phase` far below itself and releases the
// touch focus it holds. Also the global function `depressButton` (button, phase).
void depressButton(platform::Engine& engine, platform::DisplayObject& button,
                   std::string_view phase = "moved");

}  // namespace mvlibrary
