/*
 * Shows one popup at a time by building a group with a touch-catching underlay and placing the
 * object made by the named module on top. openPopUp first closes what is open, and closePopUp
 * empties the members that hold the popup, underlay and group, which together are the record of
 * what is on screen. PopUpModule::from wraps a plain function so that it can serve as such a
 * module.
 */
#include "mvlibrary/widgets/MVPopUp.h"

#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/core/MVScreenDimensions.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"
#include "platform/core/Print.h"
#include "platform/display/DisplayFactory.h"

namespace mvlibrary {

namespace {

class FunctionPopUpModule final : public PopUpModule {
public:
    explicit FunctionPopUpModule(Maker make) : make_(std::move(make)) {}
    // An empty maker yields an empty PopUp, which openPopUp handles as a module that made nothing.
    PopUp newPopUp(const mv::Value& params) override { return make_ ? make_(params) : PopUp{}; }

private:
    Maker make_;
};

}  // namespace

std::shared_ptr<PopUpModule> PopUpModule::from(Maker make) {
    return std::make_shared<FunctionPopUpModule>(std::move(make));
}

std::shared_ptr<MVPopUp> MVPopUp::of(platform::Engine& engine) {
    return requireLibrary(engine, "MVPopUp").as<MVPopUp>();
}

void MVPopUp::openPopUp(const std::string& name, const mv::Value& params) {
    if (group_) closePopUp();
    const auto module = require(engine_, name).as<PopUpModule>();
    const auto d = screen::currentScreen(engine_);
    group_ = engine_.display().newGroup();
    // The underlay enters the group before the popup, so it lies beneath it.
    underlay_ = engine_.display().newRect(d.centerX, d.centerY, d.screenWidth, d.screenHeight, group_.get());
    underlay_->setFillColor(1, 1, 1, 0.5);
    // Returning true marks the touch as handled, which keeps it from objects below.
    underlay_->addEventListener("touch", mv::Value([](mv::Args) -> mv::Value { return true; }));
    PopUp made = module ? module->newPopUp(params) : PopUp{};
    if (made.object && !made.object->removed()) {
        popUp_ = std::move(made);
        group_->insert(popUp_.object);
        return;
    }
    platform::print(engine_, "Module " + name + " must return a table object");
    underlay_->removeSelf();
    underlay_.reset();
    group_->removeSelf();
    group_.reset();
}

void MVPopUp::closePopUp(const std::function<void()>& runFunction) {
    if (popUp_.object) {
        // The popup is moved out before clean runs, so a clean that calls closePopUp again does
        // not run a second time.
        const PopUp closing = std::move(popUp_);
        popUp_ = {};
        if (closing.clean) closing.clean();
        closing.object->removeSelf();
    }
    if (underlay_) {
        underlay_->removeAllEventListeners();
        underlay_->removeSelf();
        underlay_.reset();
    }
    if (group_) {
        group_->removeSelf();
        group_.reset();
    }
    // The members are already empty here, so runFunction may open the next popup.
    if (runFunction) runFunction();
}

namespace {
const platform::RegisterModule kModule("mvlibrary.MVPopUp", [](platform::Engine& engine) {
    return mv::Value(std::make_shared<MVPopUp>(engine));
});
}  // namespace

}  // namespace mvlibrary
