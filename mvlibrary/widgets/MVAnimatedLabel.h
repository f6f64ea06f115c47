#pragma once
// The animated label: a short styled text, with an optional shadow copy, that plays a one-shot
// animation (it rises 20 units while it grows to 1.2 times its size and fades out in 500 ms) and then
// calls back. One module object per engine ("mvlibrary.MVAnimatedLabel"), whose newLabel makes them.

#include "mvlibrary/objects/MVTransitionImproved.h"
#include "platform/core/Value.h"
#include "platform/display/Display.h"

#include <memory>
#include <string_view>

namespace platform {
class Engine;
}

namespace mvlibrary {

class ShadowText;

inline constexpr double kAnimatedLabelRise = 20, kAnimatedLabelScale = 1.2, kAnimatedLabelMs = 500;

class AnimatedLabel final : public platform::Group, public ImprovedTransitionControls {
public:
    AnimatedLabel() { anchorChildren = true; }
    std::string_view typeName() const override { return "AnimatedLabel"; }

    std::shared_ptr<ShadowText> text, shadow;
    // What the animation's end calls; forgotten once called.
    mv::Value callback;

    // Stores the callback and starts the animation from the label's present place, scale and
    // opacity. A second play cancels the running animation first (its end would call the new
    // callback early).
    void play(const mv::Value& callback);
    void pause() { pauseAllImprovedTransitions(); }
    void resume() { resumeAllImprovedTransitions(); }
    // Cancels the animation where it stands and calls the callback at once.
    void stop();
    void onCompleteAnimation();

private:
    friend class MVAnimatedLabel;
    platform::Engine* engine_ = nullptr;
};

class MVAnimatedLabel final : public mv::Object {
public:
    explicit MVAnimatedLabel(platform::Engine& engine);
    std::string_view typeName() const override { return "MVAnimatedLabel"; }
    static std::shared_ptr<MVAnimatedLabel> of(platform::Engine& engine);
    // `options` (completed in place): label, defaultStyle (1), shadowStyle, shadowOffset {x = -1,
    // y = 1}, x and y (the screen's centre when the module loaded).
    std::shared_ptr<AnimatedLabel> newLabel(const mv::TablePtr& options);

private:
    platform::Engine& engine_;
    double centerX_, centerY_;
};

}  // namespace mvlibrary
