#include "game/run/end/RunEnd.h"

#include "game/app/Constants.h"
#include "mvlibrary/core/MVScreenDimensions.h"
#include "platform/app/Engine.h"
#include "platform/display/DisplayFactory.h"
#include "platform/physics/Physics.h"

#include <string>

namespace game::run {

void offerRevive(mvlibrary::MVContentStack& stack, int reviveCount) {
    const mv::Value params = mv::record({{"product", reviveProduct(stack.engine(), reviveCount)}});
    stack.pushContentAndStart(mv::Value(std::string(popupBottomZekFile)));
    stack.pushContentAndStart(mv::Value(std::string(popupReviveZekFile)), mv::Args(&params, 1));
}

void openPausePopup(mvlibrary::MVContentStack& stack) {
    stack.pushContentAndStart(mv::Value(std::string(popupBottomZekFile)));
    stack.pushContentAndStart(mv::Value(std::string(popupPauseZekFile)));
}

FinishedRun finishRun(const std::shared_ptr<platform::Group>& controller,
                      mvlibrary::TransitionControls& tweens, mvlibrary::MVContentStack& stack,
                      const RunTally& tally) {
    platform::Engine& engine = stack.engine();
    FinishedRun out;
    out.settlement = settleRun(engine, tally);

    const auto s = mvlibrary::screen::currentScreen(engine);
    // Centred on the screen: a rectangle's position is its centre, and the curtain reaches 8 beyond
    // every edge.
    out.curtain = engine.display().newRect(s.screenLeft + s.screenWidth / 2, s.screenTop + s.screenHeight / 2,
                                           s.screenWidth + 16, s.screenHeight + 16);
    out.curtain->setFillColor(0, 0, 0, 1);
    out.curtain->alpha = 0.2;
    controller->insert(out.curtain);

    const std::weak_ptr<platform::Group> weakController = controller;
    const std::weak_ptr<mvlibrary::MVContentStack> weakStack =
        std::static_pointer_cast<mvlibrary::MVContentStack>(stack.shared_from_this());
    const mv::TablePtr params = out.settlement.params;
    platform::TweenParams fade;
    fade.time = 1000;
    fade.set("alpha", 1);
    fade.onComplete = [weakController, weakStack, params](mv::Args) {
        const auto st = weakStack.lock();
        if (!st) return mv::Value();
        platform::Engine& e = st->engine();
        e.physics().start();
        const mv::Value callback = [weakController, weakStack](mv::Args) {
            const auto c = weakController.lock();
            const auto target = weakStack.lock();
            if (c && target) target->popOrStopContent(c);
            return mv::Value();
        };
        const mv::Value args[] = {mv::Value(params), callback};
        st->pushContentAndStart(mv::Value(std::string(gameOverLevelWinContentZekFile)), mv::Args(args, 2));
        return mv::Value();
    };
    tweens.transitionTo(out.curtain, std::move(fade));
    return out;
}

}  // namespace game::run
