// The popup protocol: a popup above its dimming layer on one stack, opened and closed by the base.

#include "MenusRig.h"
#include "game/app/Constants.h"
#include "game/common/PopupBase/PopupBase.h"

#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;

// A popup that writes its own start and stop, and whether the base's stop has run yet.
struct LoggedPopup final : game::PopupBase {
    // The log is kept by reference, so the caller's log must outlive the popup.
    explicit LoggedPopup(const std::shared_ptr<mvlibrary::MVContentStack>& s, Log& l)
        : PopupBase(s), log(l) {}
    // Wraps a factory that runs when a stack pushes the module: the stack hands itself in, and the
    // new popup is built on that stack's engine. The log is captured by reference here too.
    static std::shared_ptr<mvlibrary::ContentModule> module(Log& log) {
        return mvlibrary::ContentModule::from(
            [&log](const std::shared_ptr<mvlibrary::MVContentStack>& s, mv::Args) -> mvlibrary::ContentPtr {
                return makePopup(s->engine(), std::make_shared<LoggedPopup>(s, log));
            });
    }
    void onPopupStart(mv::Args) override { log.push_back("own start"); }
    void onPopupStop(mv::Args a) override {
        // Reads stack() at the moment of the popup's own stop. "kept" therefore shows that the
        // base has not let go of the stack yet, an order the close test relies on.
        log.push_back(std::string("own stop, stack ") + (stack() ? "kept" : "cleared") +
                      (mv::arg(a, 1).isFunction() ? ", hook passed" : ""));
    }
    Log& log;
};

class PopupProtocol : public MenusRig {
protected:
    // The usual push: the layer, then the popup, in one step.
    void open(bool withLayer = true) {
        // Without a layer, the layer member keeps what an earlier open() left in it. After open()
        // and then open(false) it still names the first popup's layer.
        if (withLayer) {
            stack->pushContentAndStart(mv::Value(std::string(game::popupBottomZekFile)));
            layer = std::dynamic_pointer_cast<game::PopupBottom>(stack->peekContent());
        }
        stack->pushContentAndStart(mv::Value(LoggedPopup::module(log)));
        popup = std::dynamic_pointer_cast<LoggedPopup>(stack->peekContent());
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_NE(popup, nullptr);
    }
    Log log;
    std::shared_ptr<game::PopupBottom> layer;
    std::shared_ptr<LoggedPopup> popup;
};

TEST_F(PopupProtocol, APopupOpensAtTheCentreGrowingWhileTheStackIgnoresTouchesFor200Ms) {
    open();
    EXPECT_EQ(log, Log{"own start"}) << "its own start runs at once, beside the tweens";
    EXPECT_EQ(popup->x, 240);
    EXPECT_EQ(popup->y, 160);
    EXPECT_TRUE(popup->isVisible);
    EXPECT_TRUE(locked());
    // The three steps add up to 150, 220 and 320 ms: inside the layer's 200 ms fade, just past it,
    // and late enough for the popup's own tweens to have settled.
    advance(150);
    EXPECT_TRUE(locked()) << "the layer's lock holds until its 200 ms fade ends";
    EXPECT_GT(popup->xScale, 1) << "out-back overshoots before it settles";
    advance(70);
    EXPECT_FALSE(locked()) << "after 200 ms the stack takes touches again";
    advance(100);
    EXPECT_DOUBLE_EQ(popup->xScale, 1);
    EXPECT_DOUBLE_EQ(popup->alpha, 1);
    EXPECT_FALSE(locked());
    EXPECT_DOUBLE_EQ(layer->alpha, 1);
}

TEST_F(PopupProtocol, AClosePopsThePopupThenTheLayerWithTheHookThenRunsTheCallback) {
    open();
    // The opening must be over first, or the lock checked right after finish() could be the
    // opening's and not the close's.
    advance(400);
    const mv::Value hook = [this](mv::Args) {
        // A parent means the content is still in the display tree, so this line records how far
        // the popping had got when the hook ran.
        log.push_back(std::string("hook, popup ") + (popup->parent() ? "present" : "removed") + ", layer " +
                      (layer->parent() ? "present" : "removed"));
        return mv::Value();
    };
    const mv::Value callback = [this](mv::Args) {
        log.push_back(std::string("callback, layer ") + (layer->parent() ? "present" : "removed") + ", " +
                      std::to_string(stack->count()) + " contents");
        return mv::Value();
    };
    // The arguments are stack, callback, hook, yet the hook runs before the callback: it comes
    // between the two pops, the callback after both.
    popup->finish(std::vector<mv::Value>{mv::Value(stack), callback, hook});
    EXPECT_TRUE(locked());
    advance(100);
    EXPECT_EQ(log.size(), 1u) << "nothing pops before the 150 ms shrink ends";
    // Brings the close to 170 ms, just past the 150 ms shrink, so both pops and both calls must
    // follow promptly.
    advance(70);
    EXPECT_EQ(log, (Log{"own start", "own stop, stack kept, hook passed",
                        "hook, popup removed, layer present", "callback, layer removed, 0 contents"}));
    EXPECT_EQ(popup->stack(), nullptr) << "the base's stop comes after the popup's own";
    EXPECT_FALSE(locked());
}

TEST_F(PopupProtocol, ClosingWithoutArgumentsTakesTheLayerAndCallsNothing) {
    open();
    advance(400);
    popup->finish();
    advance(200);
    EXPECT_TRUE(stack->isEmpty());
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(PopupProtocol, APopupWithoutLayerPopsAloneAndTheContentBelowIsNotMarked) {
    open();
    // open() overwrites popup, so the first one is held here to compare with later.
    const auto below = popup;
    log.clear();
    // The second popup lies straight on the first, making three contents: layer, first popup,
    // second popup. The close may take only the top one.
    open(false);
    advance(400);
    popup->finish(std::vector<mv::Value>{mv::Value(), mv::Value(), mv::Value([this](mv::Args) {
                                             log.push_back("hook");
                                             return mv::Value();
                                         })});
    advance(200);
    EXPECT_EQ(stack->count(), 2u) << "the first popup and its layer stay";
    EXPECT_EQ(stack->peekContent(), below);
    EXPECT_FALSE(stack->willPopContent(below));
    EXPECT_EQ(std::count(log.begin(), log.end(), "hook"), 0) << "only a layer calls the hook";
}

TEST_F(PopupProtocol, AStackStoppedWholeRunsNoHookAndNoCallback) {
    open();
    advance(400);
    bool called = false;
    const mv::Value mark = [&called](mv::Args) {
        called = true;
        return mv::Value();
    };
    // One function serves as callback and hook, so a call of either would show in called.
    popup->finish(std::vector<mv::Value>{mv::Value(), mark, mark});
    stack->gameObject_stop();  // the scene ends during the shrink
    // Twice the 150 ms shrink, so a timer or tween that survived the stop would have fired by now.
    advance(300);
    EXPECT_TRUE(stack->isEmpty());
    EXPECT_FALSE(called);
}

TEST_F(PopupProtocol, AStopDuringTheOpeningStillUnlocksTheStack) {
    // With no layer pushed, the lock seen here is the popup's own. No time passes before the pop,
    // so its tweens cannot have ended by themselves.
    open(false);
    ASSERT_TRUE(locked());
    stack->popContent();
    EXPECT_FALSE(locked()) << "the cancelled tweens count as ended";
}

TEST_F(PopupProtocol, AHookThatIsNoFunctionIsIgnored) {
    // A number and a table stand for the non-callable values. Each round must end with an empty
    // stack, since the next open() starts from it.
    for (const mv::Value& notAFunction : {mv::Value(3), mv::Value(mv::table())}) {
        open();
        advance(400);
        popup->finish(std::vector<mv::Value>{mv::Value(), mv::Value(), notAFunction});
        advance(200);
        EXPECT_TRUE(stack->isEmpty());
    }
}

TEST_F(PopupProtocol, ThePopupsBlockerSwallowsTouchesThatMissItsControls) {
    open();
    advance(400);
    bool below = false;
    auto under = engine.display().newRect(240, 160, 480, 320);
    // Beside the stack and sent to the back, the rectangle lies under the popup. It covers 0 to
    // 480 by 0 to 320, so a touch let through at (20, 20) would reach its listener.
    stack->parent()->insert(under);
    under->toBack();
    under->addEventListener("touch", [&below](mv::Args) {
        below = true;
        return mv::Value(true);
    });
    touch("began", 20, 20);
    EXPECT_FALSE(below);
}

}  // namespace
