#pragma once
// Tweens the fill colour of a display object from one colour to another by way of an engine tween of
// one number: the engine eases the property "colorScale" of a proxy from 0 to 1, and every value v it
// writes becomes the fill colour colorFrom + v × (colorTo − colorFrom).
//
// A colour is three or four components from 0 to 1 (red, green, blue, optional alpha). Alpha is
// eased only when both colours have one; it stays at colorFrom's when only colorFrom has one, and
// the fill's alpha is left alone when colorFrom has none. An object without a fill colour (anything
// but a display object, or a group, which draws nothing of its own) is left alone while the tween
// runs and completes. The tween is not in any object's book: only the caller's handle reaches it.

#include "platform/core/PropertyTarget.h"
#include "platform/core/Value.h"
#include "platform/time/Easing.h"
#include "platform/time/Tweens.h"

#include <functional>
#include <memory>
#include <vector>

namespace platform {
class Engine;
}

namespace mvlibrary {

struct ColorTransitionOptions {
    std::vector<double> colorFrom{1, 1, 1, 1};  // opaque white
    std::vector<double> colorTo{0, 0, 0, 1};    // opaque black
    double time = 1000;                         // ms
    double delay = 0;                           // ms
    platform::Easing ease = platform::easing::linear;
    mv::Value onComplete;  // the engine tween's completion listener
};

// The module MVColorTransition.
class ColorTransitions final : public mv::Object {
public:
    using TweenStart =
        std::function<platform::TweenPtr(std::shared_ptr<platform::PropertyTarget>, platform::TweenParams)>;

    std::string_view typeName() const override { return "MVColorTransition"; }
    explicit ColorTransitions(TweenStart start) : callback(std::move(start)) {}

    // The tween start in use: the engine's, as it was when the module loaded.
    TweenStart callback;

    // Throws mv::Error for a colour without three or four components.
    platform::TweenPtr colorTransition(const std::shared_ptr<mv::Object>& obj,
                                       const ColorTransitionOptions& options = {}) const;
};

using ColorTransitionsPtr = std::shared_ptr<ColorTransitions>;

// The engine's MVColorTransition module.
ColorTransitionsPtr colorTransitionsOf(platform::Engine& engine);

}  // namespace mvlibrary
