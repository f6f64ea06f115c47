/*
 * Checks how a run is handed over to what follows it. Finishing a run settles and saves the
 * credits, lays a darkening curtain over the screen, and after the fade puts the results above the
 * run's controller. A small content stands in for that controller, pushed through a module of its
 * own so that the stack handles it like a real screen. The revive and pause popups are checked on
 * the same stack, where the controller stays at the bottom.
 */
#include "game/run/end/RunEnd.h"

#include "EndRig.h"
#include "game/common/GameSounds/GameSounds.h"
#include "game/run/end/ContentGameOverLevelWin.h"
#include "game/run/end/PopupPause.h"
#include "game/run/end/PopupRevive.h"
#include "mvlibrary/core/MVScreenDimensions.h"
#include "mvlibrary/economy/MVCredits.h"
#include "mvlibrary/media/MVAudio.h"
#include "platform/app/Scenes.h"
#include "platform/core/Json.h"
#include "platform/core/Modules.h"
#include "platform/io/Files.h"
#include "platform/physics/Physics.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using end_rig::EndRig;

// A stand-in for the run controller: a content of its own module that counts its stops.
class Controller final : public mvlibrary::Content {
public:
    explicit Controller(const std::shared_ptr<mvlibrary::MVContentStack>& stack) : Content(stack) {}
    // The content features are added to an object already held by a shared pointer, so the module
    // below creates the controller through here and not with the constructor.
    static std::shared_ptr<Controller> make(const std::shared_ptr<mvlibrary::MVContentStack>& stack) {
        return addContentFeatures(stack->engine(), std::make_shared<Controller>(stack));
    }
    int stops = 0;

private:
    // Counts first, then lets the base class do its normal stopping.
    void onStop(mv::Args args) override {
        ++stops;
        Content::onStop(args);
    }
};

struct RunEndTest : ::testing::Test {
    EndRig rig;
    std::shared_ptr<Controller> controller;
    RunEndTest() {
        // The module has to be defined before the push, which finds the content by this name.
        rig.engine.modules().define("Tests.RunController", [](platform::Engine&) {
            return mv::Value(mvlibrary::ContentModule::from(
                [](const std::shared_ptr<mvlibrary::MVContentStack>& stack,
                   mv::Args) -> mvlibrary::ContentPtr { return Controller::make(stack); }));
        });
        rig.stack->pushContentAndStart(mv::Value("Tests.RunController"));
        controller = std::dynamic_pointer_cast<Controller>(rig.stack->peekContent());
    }
    // Reads the file and not the balance in memory, which would not show whether anything was
    // saved. -1 stands for a missing file, text that is not a table, or no entry for coins.
    double savedCoins() {
        const auto text = platform::files::read(rig.documents + "/MVCreditsFile.json");
        const auto doc = text ? mv::json::decode(*text) : std::nullopt;
        return doc && doc->isTable() ? doc->table()->number("kCreditSoftCurrency", -1) : -1;
    }
};

TEST_F(RunEndTest, TheSettlementIsSavedBeforeTheFadeAndTheResultsFollowIt) {
    ASSERT_NE(controller, nullptr);
    // Paused by hand, so that finding physics running later shows that the handover started it
    // again.
    rig.engine.physics().pause();
    const double before = rig.balance("kCreditSoftCurrency");
    // 100 + 5 bonus = 105: 10 coins taken, 5 of the bonus.
    const game::run::FinishedRun run =
        game::run::finishRun(controller, *controller, *rig.stack, {100, 10.5, 0, 2});
    // No frame has run since finishRun, so the settling and the saving must both happen inside
    // that call.
    EXPECT_EQ(savedCoins(), before + 15) << "settled and saved before the fade";
    ASSERT_NE(run.curtain, nullptr);
    EXPECT_DOUBLE_EQ(run.curtain->alpha, 0.2);
    // The curtain darkens the whole screen, not a corner of it.
    const auto screen = mvlibrary::screen::currentScreen(rig.engine);
    const platform::Bounds covered = run.curtain->contentBounds();
    EXPECT_LE(covered.xMin, screen.screenLeft);
    EXPECT_LE(covered.yMin, screen.screenTop);
    EXPECT_GE(covered.xMax, screen.screenRight);
    EXPECT_GE(covered.yMax, screen.screenBottom);
    // This wait runs 55 frames, about 917 ms, and the next one ten more, to about 1083. The fade
    // must end between the two.
    rig.wait(900);
    EXPECT_EQ(rig.stack->peekContent(), controller) << "still fading";
    EXPECT_FALSE(rig.engine.physics().isRunning());
    rig.wait(150);
    EXPECT_TRUE(rig.engine.physics().isRunning());
    ASSERT_NE(std::dynamic_pointer_cast<game::run::ContentGameOverLevelWin>(rig.stack->peekContent(-1)),
              nullptr)
        << "the results under their opening fade";
    rig.wait(300);
    EXPECT_EQ(controller->stops, 1) << "stopped at the results' black";
    rig.wait(300);
    // The opening fade has left the stack by now; the controller and the results remain.
    EXPECT_EQ(rig.stack->count(), 2u) << "the controller stays, stopped, under the results";
    EXPECT_EQ(controller->stops, 1);
}

TEST_F(RunEndTest, TheTwoPopupsStandAboveADimmingLayer) {
    struct Case {
        bool revive;
    } cases[] = {{true}, {false}};
    for (const Case& c : cases) {
        if (c.revive) {
            game::run::offerRevive(*rig.stack, 3);
        } else {
            game::run::openPausePopup(*rig.stack);
        }
        rig.wait(400);
        // The controller, the dimming layer and the popup.
        ASSERT_EQ(rig.stack->count(), 3u);
        if (c.revive) {
            const auto popup = std::dynamic_pointer_cast<game::run::PopupRevive>(rig.stack->peekContent());
            ASSERT_NE(popup, nullptr);
            EXPECT_EQ(popup->priceText->main()->text(), "8") << "the fourth offer";
            // Calls the popup's answer directly, without a touch; the pause popup is closed the
            // same way.
            popup->no();
        } else {
            const auto popup = std::dynamic_pointer_cast<game::run::PopupPause>(rig.stack->peekContent());
            ASSERT_NE(popup, nullptr);
            popup->resume();
        }
        rig.wait(400);
        // Back to the controller alone, which is also the state the second case starts from.
        EXPECT_EQ(rig.stack->count(), 1u) << "the popup and its layer went together";
    }
}

}  // namespace
