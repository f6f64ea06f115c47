/*
 * Turns a colour change into the tween of a single number. colorTransition checks the colours,
 * wraps the object in a proxy and starts a tween on that proxy; each value the tween writes is
 * mixed into the object's fill colour there. The tween start is passed in when the module loads,
 * so this code depends on the engine's tweens only through that function.
 */
#include "mvlibrary/objects/MVColorTransition.h"

#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/objects/MVTransition.h"
#include "platform/app/Engine.h"
#include "platform/display/Display.h"

#include <array>
#include <string_view>

namespace mvlibrary {

namespace {

// Every property but `step` reads as `step`; writing one sets the fill colour for that share of the
// way and then `step`.
class ColorProxy final : public platform::PropertyTarget {
public:
    // Indexes three components of both colours unchecked, so the sizes must have been tested
    // before, as colorTransition does.
    ColorProxy(const std::shared_ptr<mv::Object>& obj, const std::vector<double>& from,
               const std::vector<double>& to)
        : from_{from[0], from[1], from[2], from.size() == 4 ? from[3] : 0}, fromHasAlpha_(from.size() == 4) {
        // A display object without a fill of its own (a group) is not written.
        if (auto d = std::dynamic_pointer_cast<platform::DisplayObject>(obj);
            d && !std::dynamic_pointer_cast<platform::Group>(d)) {
            obj_ = d;
        }
        for (std::size_t i = 0; i < 3; ++i)
            change_[i] = to[i] - from[i];
        // With four components in `from` and three in `to` the change is 0, so paint keeps writing
        // the starting alpha.
        change_[3] = from.size() == 4 && to.size() == 4 ? to[3] - from[3] : 0;
    }

    bool getProperty(std::string_view, double& out) const override {
        // A new proxy reads 0, the start of the way to the target 1.
        out = step_;
        return true;
    }
    bool setProperty(std::string_view name, double v) override {
        if (name != "step") paint(v);
        step_ = v;
        return true;
    }

private:
    void paint(double v) const {
        // Once the object is gone, writes do nothing and the tween can still run to its end.
        const auto obj = obj_.lock();
        if (!obj) return;
        platform::Color& c = obj->fillColor;
        // From 1 to 0 the change is -1, so v = 0.25 gives 0.75.
        c.r = static_cast<float>(from_[0] + v * change_[0]);
        c.g = static_cast<float>(from_[1] + v * change_[1]);
        c.b = static_cast<float>(from_[2] + v * change_[2]);
        if (fromHasAlpha_) c.a = static_cast<float>(from_[3] + v * change_[3]);
    }

    std::weak_ptr<platform::DisplayObject> obj_;  // weak: the flash must not keep a removed object
    std::array<double, 4> from_, change_{};
    bool fromHasAlpha_;
    double step_ = 0;
};

bool isColor(const std::vector<double>& c) {
    return c.size() == 3 || c.size() == 4;
}

}  // namespace

platform::TweenPtr ColorTransitions::colorTransition(const std::shared_ptr<mv::Object>& obj,
                                                     const ColorTransitionOptions& options) const {
    mv::check(isColor(options.colorFrom) && isColor(options.colorTo),
              "MVColorTransition : colorTransition - a colour has three or four components");
    platform::TweenParams params;
    params.time = options.time;
    params.delay = options.delay;
    params.transition = options.ease;
    params.onComplete = options.onComplete;
    // The name may be anything but "step", which would store the value without painting.
    params.set("colorScale", 1);
    return callback(std::make_shared<ColorProxy>(obj, options.colorFrom, options.colorTo), std::move(params));
}

ColorTransitionsPtr colorTransitionsOf(platform::Engine& engine) {
    return requireLibrary(engine, "MVColorTransition").as<ColorTransitions>();
}

namespace {
const platform::RegisterModule kModule("mvlibrary.MVColorTransition", [](platform::Engine& engine) {
    TransitionsPtr transitions = transitionsOf(engine);
    mv::check(transitions != nullptr, "ERROR : MVColorTransition : load - no engine tweens");
    // The closure holds the transitions by shared_ptr, so they live as long as the start function
    // does.
    return mv::Value(std::make_shared<ColorTransitions>(
        [transitions](std::shared_ptr<platform::PropertyTarget> target, platform::TweenParams params) {
            return transitions->to(std::move(target), std::move(params));
        }));
});
}  // namespace

}  // namespace mvlibrary
