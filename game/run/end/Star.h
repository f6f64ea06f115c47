#pragma once
// The results folder's star ("Screens.ContentGameOverLevelWin.Star"): a two-state image of the results
// sheet ("star_big_on" lit, "star_big_off" dim, starting dim) at alpha 0, a game object following the
// signal triple it is made with. Started with {isActive, delay}, it waits `delay` ms and then, when
// active, lights up, fades in over 200 ms ("kStarFadeAnimation"), pops from scale 2 to 1 over 200 ms
// with an overshooting ease-out ("kStarPopAnimation") and turns steadily by 360° every 5000 ms without
// end ("kStarRotateAnimation"); when not active, it stays dim and fades in over 1000 ms. The wait and
// the tweens pause, resume and stop with it. Nothing in this game makes one.

#include "mvlibrary/objects/MVGameObject.h"
#include "mvlibrary/ui/MVStyleIndicators.h"
#include "platform/core/Value.h"
#include "platform/display/Display.h"

#include <memory>
#include <string_view>

namespace platform {
class Engine;
}

namespace game::run {

inline constexpr std::string_view kStarModule = "Screens.ContentGameOverLevelWin.Star";

class Star final : public platform::Group, public mvlibrary::GameObject {
public:
    static constexpr double kFadeMs = 200, kInactiveFadeMs = 1000, kPopMs = 200, kTurnMs = 5000;
    static constexpr double kPopScale = 2;

    std::string_view typeName() const override { return "Star"; }
    // options: {gameObjectNotifications = {pause, resume, stop}}, all optional.
    static std::shared_ptr<Star> create(platform::Engine& engine, const mv::TablePtr& options);

    std::shared_ptr<mvlibrary::StateImage> image;

private:
    void begin(const mv::Value& params);
    void show(bool active);
};

}  // namespace game::run
