#pragma once
// The loading screen: the application's launch image back on the screen with a small loading bar
// while the first scene is prepared, then the change to that scene. It extends the scene manager
// with three operations:
//
//   gotoSceneWithLoading(target, params)  on Android and iOS: the launch image and the bar, the target
//                                         preloaded (its module loaded, no view yet); when the bar is
//                                         full the scene manager changes to the target with the very
//                                         same params value, and the loading screen goes. Elsewhere
//                                         the scene manager changes at once.
//   showLoadingScreen(params)             the launch image and the bar without a target: it stays
//                                         until hideLoadingScreen, and never changes scene.
//   hideLoadingScreen()                   cancels the bar's tweens (so no change follows) and removes
//                                         the loading screen.
//
// One loading screen at a time: showing one first hides the one that is up. A target the scene
// manager cannot change to is reported once (the manager's own message) and the program goes on;
// the loading screen still goes when its bar is full.
//
// The params record may hold barX, barY (the bar's centre; default 100 units below the screen's
// centre), loadTime (ms the bar takes to fill, default 5000) and textFont (the tip's font).

#include "platform/core/Value.h"
#include "platform/display/Display.h"
#include "platform/time/Tweens.h"

#include <memory>
#include <string>
#include <vector>

namespace platform {
class Engine;
}

namespace mvlibrary {

// What the choice of launch image depends on.
struct LaunchFacts {
    bool android = false, ios = false, iPad = false;
    double screenWidth = 0, screenHeight = 0;
    double contentScale = 1;  // content units per screen pixel, horizontally
};
struct LaunchImage {
    std::string file;  // in the resource folder
    double width = 0, height = 0;
    double rotation = 0;  // degrees
};
// The launch images to try, in order: landscape when the screen is wider than high; Android and
// iPhone-class images turned −90° in landscape, iPad-class ones drawn as they are.
std::vector<LaunchImage> launchImageCandidates(const LaunchFacts& facts);

struct LoadingBarOptions {
    double barX = 0, barY = 0;
    double loadTime = 5000;
    std::string textFont;  // empty: the platform's default font
};

// The module MVLoadingScreen.
class MVLoadingScreen final : public mv::Object {
public:
    explicit MVLoadingScreen(platform::Engine& engine) : engine_(engine) {}
    std::string_view typeName() const override { return "MVLoadingScreen"; }
    static std::shared_ptr<MVLoadingScreen> of(platform::Engine& engine);

    void gotoSceneWithLoading(const std::string& targetScreen, mv::Value params = {});
    void showLoadingScreen(mv::Value params = {});
    void hideLoadingScreen();

    // The loading screen that is up (launch image, then the bar group), or null.
    const std::shared_ptr<platform::Group>& loadingGroup() const { return loadingGroup_; }
    // The bar's fill while a loading screen is up.
    const std::shared_ptr<platform::RoundedRect>& fill() const { return fill_; }
    // The target waiting for the bar to fill; empty when there is none.
    const std::string& nextScreen() const { return nextScreen_; }

    // The texts the bar shows, one chosen at random each time.
    static const std::vector<std::string>& tips();

private:
    LaunchFacts facts() const;
    LoadingBarOptions barOptions(const mv::Value& params) const;
    void buildLaunchImage();
    void buildBar(const LoadingBarOptions& options);
    void barFilled();
    // Asks the scene manager for the change; a failure is printed unless it was already said.
    void changeTo(const std::string& target, const mv::Value& params);

    platform::Engine& engine_;
    std::shared_ptr<platform::Group> loadingGroup_;
    std::shared_ptr<platform::RoundedRect> fill_;
    platform::TweenPtr fade_, widthTween_, moveTween_;
    std::string nextScreen_;
    mv::Value nextScreenParams_;
    std::string unavailable_;  // the target whose failure was already printed
};

}  // namespace mvlibrary
