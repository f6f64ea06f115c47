#pragma once
// The home screen: the scene ScreenHome ("Screens.ScreenHome.ScreenHome", every launch's first scene)
// holds one content stack with the home content ContentHome ("Screens.ScreenHome.ContentHome").
//
// Over the banded sky and its clouds the title plays for 2.6 s: the five letters with their stars pop
// in 200 ms apart, each with its sound, from 0 ms; the subtitle rises in from 1100 ms; the helicopter
// loop starts and the four title choppers fly in from 1500 ms to targets shuffled anew on each visit
// (the order carries over between visits), then hover for ever; from 2300 ms the rate-on-update
// interaction is offered and "Touch anywhere to start." fades in, bobbing. Every timer and tween is
// the content's, so its stop ends the sequence wherever it is.
//
// A touch that ends anywhere but on the four buttons leaves, once: on the very first play ("firstPlay"
// absent or true) with kSFXButtonStart to the tutorial, which then opens the game scene; later with
// kSFXButton1 to the pre-game scene. A scene that is not part of the build is reported in one printed
// line and the content stack's placeholder shows in its place. The back key quits from here (also
// under the settings screen, which stays above this live content).
//
// The ads facade and the title vehicles are reached by name (the global "MVAds", the module of the
// run's vehicles), so the menus floor never includes the run's.

#include "game/common/Backgrounds/Backgrounds.h"
#include "mvlibrary/ui/Content.h"
#include "mvlibrary/ui/MVPushButton.h"
#include "mvlibrary/ui/MVText.h"
#include "platform/core/Value.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace game {

class ContentHome final : public mvlibrary::Content {
public:
    std::string_view typeName() const override { return "ContentHome"; }
    static std::shared_ptr<ContentHome> create(const std::shared_ptr<mvlibrary::MVContentStack>& stack,
                                               const mv::TablePtr& params);

    // (callback): leaves through a fade to black (200 ms, back 0 ms), then runs the callback.
    void finish(mv::Args args = {}) override;
    // Places the remove-ads button for the no-ads credit, sliding it in 500 ms when animated.
    void placeRemoveAdsButton(bool animated);

    std::shared_ptr<platform::Group> background;
    std::shared_ptr<ScrollingClouds> scrollingClouds;
    std::shared_ptr<platform::Group> titleGroup;
    std::vector<std::shared_ptr<platform::DisplayObject>> letters;
    std::shared_ptr<platform::DisplayObject> subtitle;
    std::array<std::shared_ptr<platform::Group>, 4> choppers;
    std::array<std::shared_ptr<platform::DisplayObject>, 4> vehicles;
    std::shared_ptr<mvlibrary::PushButton> settingsButton, facebookButton, moreGamesButton;
    std::shared_ptr<platform::Group> removeAdsButton;  // its origin is the button's left edge
    std::shared_ptr<mvlibrary::ShadowText> touchAnywhereText;
    // Whether the title sequence reached its end (2.6 s).
    bool titleDone() const { return titleDone_; }

    explicit ContentHome(const std::shared_ptr<mvlibrary::MVContentStack>& stack) : Content(stack) {}

private:
    void build(platform::Engine& engine);
    void onStart(mv::Args args) override;
    void onStop(mv::Args args) override;
    void removeListeners() override;
    void startTouched();
    void changeScene(const std::string& scene);
    void showPair(std::size_t pair);
    void titleStep(int step);
    void removeAdsPressed();

    platform::Engine* engine_ = nullptr;
    mv::Value skyListener_, shopListener_;
    bool listening_ = false, titleDone_ = false;
    double touchTextY_ = 0;
};

}  // namespace game
