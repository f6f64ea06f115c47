/*
 * Tests how contents on a content stack end: by deactivate, by finish or by a pop, on top or
 * covered by another. A counting content shows when its listeners are taken away, and the
 * placeholder content shows the fades and the touch lock held during them. Fades move only as the
 * tests run engine frames, so the number of frames chosen decides whether a fade is still going or
 * over.
 */
#include "mvlibrary/ui/Content.h"

#include "mvlibrary/ui/MVContentStack.h"
#include "mvlibrary/ui/MVDefaultContent.h"
#include "mvlibrary/ui/MVTouchLocker.h"
#include "platform/app/Engine.h"

#include <gtest/gtest.h>
#include <string>

using mvlibrary::Content;
using mvlibrary::ContentModule;
using mvlibrary::ContentPtr;
using mvlibrary::MVContentStack;
using mvlibrary::MVDefaultContent;

namespace {

// A content that adds a listener when it starts and counts how often deactivate takes it away.
class Counting final : public Content {
public:
    explicit Counting(const std::shared_ptr<MVContentStack>& stack) : Content(stack) {}
    static std::shared_ptr<Counting> make(platform::Engine& engine,
                                          const std::shared_ptr<MVContentStack>& stack) {
        // The constructor alone gives a content without the added features, so contents are made
        // through this function.
        return addContentFeatures(engine, std::make_shared<Counting>(stack));
    }
    int removals = 0;
    std::string started;

protected:
    void onStart(mv::Args args) override {
        Content::onStart(args);
        // A start receives the stack as argument 0, so the first argument of the push is found at
        // 1.
        started = mv::arg(args, 1).stringOr("");
        addEventListener("touch", listener_);
    }
    void removeListeners() override {
        ++removals;
        removeEventListener("touch", listener_);
    }

private:
    // Adding and removing use this one stored value, so that the removal names the same function
    // as the addition.
    mv::Value listener_ = [](mv::Args) { return true; };
};

class ContentTest : public ::testing::Test {
protected:
    ContentTest() {
        engine.stage()->insert(stack);
        stack->gameObject_start();
    }
    std::shared_ptr<Counting> pushCounting(const char* argument = "") {
        // Filled in by the module while the push runs. The module holds it by reference, so it may
        // be called only during this push.
        std::shared_ptr<Counting> made;
        auto module =
            ContentModule::from([&](const std::shared_ptr<MVContentStack>& s, mv::Args) -> ContentPtr {
                made = Counting::make(engine, s);
                return made;
            });
        const mv::Value args[] = {argument};
        stack->pushContentAndStart(mv::Value(module), args);
        return made;
    }
    std::shared_ptr<MVDefaultContent> pushPlaceholder() {
        // A nil configuration makes the stack fall back to its placeholder, which is then fetched
        // from the top.
        stack->pushContentAndStart(mv::Value());
        return std::dynamic_pointer_cast<MVDefaultContent>(stack->peekContent());
    }
    bool locked() { return mvlibrary::MVTouchLocker::of(engine)->touchLock(*stack) != nullptr; }

    platform::Engine engine;
    std::shared_ptr<MVContentStack> stack = MVContentStack::create(engine);
};

TEST_F(ContentTest, DeactivateTakesTheListenersAwayOnceWhicheverWayTheContentEnds) {
    const auto a = pushCounting("hello");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->started, "hello");
    EXPECT_TRUE(a->active());
    EXPECT_TRUE(a->hasEventListener("touch"));
    a->deactivate();
    // Neither the second deactivate nor the stop in the later pop may remove the listeners again,
    // so the count stays at 1.
    a->deactivate();
    EXPECT_FALSE(a->active());
    EXPECT_FALSE(a->hasEventListener("touch"));
    stack->popContent();
    EXPECT_EQ(a->removals, 1);

    // Ended by a stop alone, the listeners go too.
    const auto b = pushCounting();
    stack->popContent();
    EXPECT_FALSE(b->active());
    EXPECT_EQ(b->removals, 1);
}

TEST_F(ContentTest, ACoveredContentThatFinishesIsHiddenStoppedAndMarkedAndGoesWithTheOneAboveIt) {
    const auto under = pushPlaceholder();
    engine.runFrames(40);
    const auto over = pushPlaceholder();
    engine.runFrames(40);
    ASSERT_TRUE(under && over && under != over);

    // With another content above it, finishing cannot pop this one. It is hidden, stopped and
    // marked, and keeps position 1 until the top goes.
    under->finish();
    engine.runFrames(40);
    EXPECT_FALSE(under->isVisible);
    EXPECT_FALSE(under->gameObject_isAlive());
    EXPECT_TRUE(stack->willPopContent(under));
    EXPECT_EQ(stack->getIndexOfContent(under.get()), 1u);
    EXPECT_FALSE(locked());

    over->finish();
    // The lock is held while the top fades out. When the fade ends, the pop takes the top and then
    // the marked content below it.
    EXPECT_TRUE(locked());
    engine.runFrames(40);
    EXPECT_TRUE(stack->isEmpty());
    EXPECT_TRUE(under->removed());
    EXPECT_FALSE(locked());
}

TEST_F(ContentTest, AStopDuringTheFadeInUnlocksTheStack) {
    pushPlaceholder();
    // Five frames leave the fade-in unfinished, so the lock is still held when the pop comes.
    engine.runFrames(5);
    EXPECT_TRUE(locked());
    stack->popContent();
    EXPECT_FALSE(locked());
}

}  // namespace
