/*
 * Tests a stack of contents: where pushes, peeks and pops land, what arguments a start or stop
 * receives, and how marked contents leave together with the one above them. Contents that log
 * their start, stop and removal make the order of events comparable as a list of strings. Modules
 * create those contents during a push, and each takes its name from the push's first argument. The
 * last tests use the placeholder content, whose fades need engine frames and hold the touch lock
 * on the stack.
 */
#include "mvlibrary/ui/MVContentStack.h"

#include "mvlibrary/ui/MVDefaultContent.h"
#include "mvlibrary/ui/MVTouchLocker.h"
#include "platform/app/Engine.h"
#include "platform/display/DisplayFactory.h"
#include "platform/display/Text.h"
#include "platform/input/Input.h"
#include "support/Printed.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using mvlibrary::ContentModule;
using mvlibrary::ContentPtr;
using mvlibrary::GameObject;
using mvlibrary::MVContentStack;
using Log = std::vector<std::string>;

namespace {

// A content that writes its life into a log: "A.start(x)", "A.stop(x)", "A removed".
struct Logged : platform::Group, GameObject {
    explicit Logged(std::string n) : name(std::move(n)) {}
    std::string name;
    // Kept as a bare address to compare identities, not to be followed or owned.
    const void* stackSeen = nullptr;  // the first argument of the last start or stop
};

// The arguments after the stack, as text; a function reads "fn".
std::string after(mv::Args args) {
    std::string s;
    // Counting begins at 1 because argument 0 is the stack. A stop with the stack, "why" and 7
    // gives "why,7", and one with the stack alone gives an empty text.
    for (std::size_t i = 1; i < args.size(); ++i)
        s += (i > 1 ? "," : "") + (args[i].isFunction() ? std::string("fn") : args[i].toString());
    return s;
}

class ContentStackTest : public ::testing::Test {
protected:
    ContentStackTest() {
        engine.stage()->insert(stack);
        stack->gameObject_start();
    }

    // A module that names each content by the first argument of its push.
    std::shared_ptr<ContentModule> logged(std::function<void(Logged&, mv::Args)> onStart = nullptr,
                                          std::function<void(Logged&, mv::Args)> onStop = nullptr) {
        // The hooks are copied into the module, so it can make several contents that behave alike.
        // Both hooks run after the log line is written, so whatever they cause is logged after it.
        return ContentModule::from(
            [this, onStart, onStop](const std::shared_ptr<MVContentStack>& s, mv::Args args) -> ContentPtr {
                // Compares with the fixture's current stack, so a test that uses another stack has
                // to assign it to the member first.
                EXPECT_EQ(s, stack);
                // During a push the arguments come without the stack in front, so the name is
                // argument 0 here, while in the start and stop callbacks it would be argument 1.
                auto c = std::make_shared<Logged>(mv::arg(args, 0).stringOr("?"));
                mvlibrary::GameObjectCallbacks callbacks;
                callbacks.onStart = [this, onStart](GameObject& o, mv::Args a) {
                    auto& self = dynamic_cast<Logged&>(o);
                    self.stackSeen = mv::arg(a, 0).identity();
                    log.push_back(self.name + ".start(" + after(a) + ")");
                    if (onStart) onStart(self, a);
                };
                callbacks.onStop = [this, onStop](GameObject& o, mv::Args a) {
                    auto& self = dynamic_cast<Logged&>(o);
                    self.stackSeen = mv::arg(a, 0).identity();
                    log.push_back(self.name + ".stop(" + after(a) + ")");
                    if (onStop) onStop(self, a);
                };
                // The name is copied into the listener, which then needs nothing from the content
                // while that is being removed.
                c->addEventListener("finalize",
                                    [this, name = c->name](mv::Args) { log.push_back(name + " removed"); });
                return mvlibrary::MVGameObject::addFeaturesTo(engine, c, callbacks);
            });
    }
    // Adds a content without starting it, on top by default. Tests that expect start or stop lines
    // use pushAndStart instead.
    ContentPtr push(const std::string& name, int index = 0) {
        const mv::Value args[] = {name};
        return stack->pushContentAtIndex(index, mv::Value(logged()), args);
    }
    void pushAndStart(const std::shared_ptr<ContentModule>& module, const std::string& name) {
        const mv::Value args[] = {name};
        stack->pushContentAndStart(mv::Value(module), args);
    }
    // The contents, bottom to top, by name.
    std::string order() const {
        // The children of the inner group stand in drawing order, so the last letter is the top of
        // the stack. Contents of another type, such as the placeholder, show as "*".
        std::string s;
        for (const auto& c : stack->stack()->children())
            s += std::dynamic_pointer_cast<Logged>(c) ? std::dynamic_pointer_cast<Logged>(c)->name : "*";
        return s;
    }
    // Tells apart no content at all ("none") and a content of another type ("*").
    static std::string nameOf(const ContentPtr& c) {
        auto l = std::dynamic_pointer_cast<Logged>(c);
        return l ? l->name : (c ? "*" : "none");
    }

    // The engine comes first because the print capture and the stack are both made from it.
    platform::Engine engine;
    Printed printed = capturePrints(engine);
    std::shared_ptr<MVContentStack> stack = MVContentStack::create(engine);
    Log log;
};

TEST_F(ContentStackTest, TheExtentReachesEightUnitsBeyondTheScreenUnderTheContents) {
    const auto screen = mvlibrary::screen::currentScreen(engine);
    const platform::Bounds b = stack->extent()->contentBounds();
    // Eight units are added on each side, so the origin moves by 8 while width and height grow by
    // 16.
    EXPECT_DOUBLE_EQ(b.xMin, screen.screenLeft - 8);
    EXPECT_DOUBLE_EQ(b.yMin, screen.screenTop - 8);
    EXPECT_DOUBLE_EQ(b.width(), screen.screenWidth + 16);
    EXPECT_DOUBLE_EQ(b.height(), screen.screenHeight + 16);
    EXPECT_FALSE(stack->extent()->isVisible);
    EXPECT_FALSE(stack->extent()->isHitTestable);
    // The extent must be the first child to lie under the group that holds the contents.
    EXPECT_EQ(stack->child(0), stack->extent());
    EXPECT_EQ(stack->child(1), stack->stack());
}

TEST_F(ContentStackTest, PushPositionsCountFromTheBottomOrFromTheTop) {
    struct Case {
        int index;
        const char* expected;
    };
    // Zero puts C on top. A negative index counts down from the top, so -1 puts C just under B,
    // giving ACB. A positive one is the position C gets from the bottom, so 1 gives CAB. Indices
    // beyond either end, like -7 and 9, are brought back to the nearest end.
    const Case cases[] = {{0, "ABC"}, {-1, "ACB"}, {-2, "CAB"}, {1, "CAB"},
                          {2, "ACB"}, {3, "ABC"},  {-7, "CAB"}, {9, "ABC"}};
    for (const auto& c : cases) {
        stack->popAllContents();
        push("A");
        push("B");
        push("C", c.index);
        EXPECT_EQ(order(), c.expected) << "index " << c.index;
    }
}

TEST_F(ContentStackTest, PeekAndPopPositionsCountFromTheBottomOrFromTheTop) {
    struct Case {
        int index;
        const char* peeked;
        const char* popped;
        const char* left;
    };
    // Zero is the top, positive positions count from 1 at the bottom, and negative ones go down
    // from the top. With three contents -1 resolves to 3 - 1 = 2, which is B.
    const Case cases[] = {{0, "C", "C", "AB"}, {-1, "B", "B", "AC"}, {-2, "A", "A", "BC"},
                          {1, "A", "A", "BC"}, {2, "B", "B", "AC"},  {3, "C", "C", "AB"}};
    for (const auto& c : cases) {
        stack->popAllContents();
        push("A");
        push("B");
        push("C");
        // The peek comes first and must leave the stack as it is, so the pop with the same index
        // finds the same content.
        EXPECT_EQ(nameOf(stack->peekContent(c.index)), c.peeked) << "index " << c.index;
        EXPECT_EQ(nameOf(stack->popContentAtIndex(c.index)), c.popped) << "index " << c.index;
        EXPECT_EQ(order(), c.left) << "index " << c.index;
    }
    // Two contents are left by the last case. Position 3 is above them, and -2 resolves to 2 - 2 =
    // 0, which is below the bottom, so both give null without an error.
    EXPECT_EQ(stack->peekContent(3), nullptr);
    EXPECT_EQ(stack->peekContent(-2), nullptr);
}

TEST_F(ContentStackTest, APopWhereThereIsNoContentIsAnErrorNamingTheResolvedPosition) {
    push("A");
    push("B");
    push("C");
    struct Case {
        int index;
        const char* message;
    };
    // Unlike a push, a pop does not bring the index back into range. The message shows the
    // resolved position: with three contents -3 becomes 0 and -5 becomes -2, while 4 and 5 stay as
    // given.
    const Case cases[] = {
        {5, "WARNING : MVContentStack : popContentAtIndex : there is no content at index 5 ."},
        {4, "WARNING : MVContentStack : popContentAtIndex : there is no content at index 4 ."},
        {-3, "WARNING : MVContentStack : popContentAtIndex : there is no content at index 0 ."},
        {-5, "WARNING : MVContentStack : popContentAtIndex : there is no content at index -2 ."},
    };
    for (const auto& c : cases) {
        try {
            stack->popContentAtIndex(c.index);
            ADD_FAILURE() << "no error for index " << c.index;
        } catch (const mv::Error& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    EXPECT_EQ(order(), "ABC");
    EXPECT_TRUE(log.empty());  // nobody was stopped
}

TEST_F(ContentStackTest, APopOnAnEmptyStackWarnsAndAnswersNothing) {
    // The empty stack is a milder case than a position without content: it prints a warning and
    // gives null, and nothing is thrown.
    EXPECT_EQ(stack->popContent(), nullptr);
    ASSERT_EQ(printed->size(), 1u);
    EXPECT_EQ(printed->front(),
              "WARNING : MVContentStack : attempting to popContent on an empty contentStack .");
}

TEST_F(ContentStackTest, TwoMarkedContentsUnderAnUnmarkedTopGoWithOnePopTopFirst) {
    pushAndStart(logged(), "A");
    pushAndStart(logged(), "B");
    pushAndStart(logged(), "C");
    // Positions 1 and 2 are A and B, so the top, C, is the only one without a mark.
    stack->setWillPopContent(stack->peekContent(1));
    stack->setWillPopContent(stack->peekContent(2));
    log.clear();

    const mv::Value args[] = {"why", 7};
    // C goes first as the top. Each time the new top is marked, it is popped as well with the same
    // arguments, so B and then A follow until the stack is empty. The pop still answers C, the
    // content it was asked for.
    EXPECT_EQ(nameOf(stack->popContent(args)), "C");
    const Log expected = {"C.stop(why,7)", "C removed",     "B.stop(why,7)",
                          "B removed",     "A.stop(why,7)", "A removed"};
    EXPECT_EQ(log, expected);
    EXPECT_TRUE(stack->isEmpty());
}

TEST_F(ContentStackTest, WithNothingMarkedAPopLeavesTheRest) {
    pushAndStart(logged(), "A");
    pushAndStart(logged(), "B");
    stack->popContent();
    EXPECT_EQ(order(), "A");
}

// The popup protocol: a dimming layer that marks itself when it starts and runs the hook its stop
// receives, under a popup whose close pops it with the hook.
TEST_F(ContentStackTest, APopupsCloseStopsAndRemovesThePopupThenTheLayerWhoseStopRunsTheHook) {
    std::shared_ptr<Logged> layer;
    // The layer marks itself as it starts, before the popup is pushed over it. From then on, the
    // pop of the popup also takes the layer.
    auto layerModule = logged([&](Logged& self, mv::Args) { stack->setWillPopContent(self.self()); },
                              [&](Logged&, mv::Args a) {
                                  // The stack is argument 0, so the hook given to the pop arrives
                                  // as argument 1.
                                  if (mv::arg(a, 1).isFunction()) mv::arg(a, 1)();
                              });
    pushAndStart(layerModule, "layer");
    layer = std::dynamic_pointer_cast<Logged>(stack->peekContent());
    pushAndStart(logged(), "popup");
    log.clear();

    // Records whether the layer was still there when the hook ran. "shown" means that the stop
    // came before the removal.
    const mv::Value hook = [&](mv::Args) {
        log.push_back(std::string("hook, layer ") + (layer->removed() ? "gone" : "shown"));
    };
    const mv::Value args[] = {hook};
    stack->popContent(args);
    // Logged after the pop returns, so its last place in the list proves that the popup, the hook
    // and the layer were all dealt with inside the call.
    log.push_back("close goes on");

    const Log expected = {"popup.stop(fn)",    "popup removed", "layer.stop(fn)",
                          "hook, layer shown", "layer removed", "close goes on"};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(layer->stackSeen, mv::Value(stack).identity());
    EXPECT_TRUE(stack->isEmpty());
}

TEST_F(ContentStackTest, ACoveredContentThatFinishesStaysStoppedAndGoesLaterWithoutASecondStop) {
    pushAndStart(logged(), "A");
    pushAndStart(logged(), "B");
    const ContentPtr a = stack->peekContent(1);
    log.clear();

    const mv::Value args[] = {"done"};
    // A is not on top, so it is stopped at once with the arguments and marked, but stays in its
    // place.
    EXPECT_EQ(stack->popOrStopContent(a, args), a);
    EXPECT_EQ(order(), "AB");
    EXPECT_TRUE(stack->willPopContent(a));
    stack->popContent();

    // The pop of B takes the marked A too. A was stopped before, so only its removal is logged,
    // with no second stop.
    const Log expected = {"A.stop(done)", "B.stop()", "B removed", "A removed"};
    EXPECT_EQ(log, expected);
    EXPECT_TRUE(stack->isEmpty());
}

TEST_F(ContentStackTest, TheTopThatFinishesIsPoppedWithTheArguments) {
    pushAndStart(logged(), "A");
    pushAndStart(logged(), "B");
    log.clear();
    const mv::Value args[] = {"done"};
    // For the top content the same call is a real pop: it stops and removes B with the arguments,
    // and A below stays because it has no mark.
    EXPECT_EQ(nameOf(stack->popOrStopContent(stack->peekContent(), args)), "B");
    const Log expected = {"B.stop(done)", "B removed"};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(order(), "A");
}

TEST_F(ContentStackTest, PushAndStartHandsTheSameArgumentsToTheModuleAndToTheStart) {
    mv::Value made;
    // A wrapper around the logging module, which keeps the second argument of the push before
    // passing everything on.
    auto module =
        ContentModule::from([&](const std::shared_ptr<MVContentStack>& s, mv::Args a) -> ContentPtr {
            made = mv::arg(a, 1);
            return logged()->newContent(s, a);
        });
    const mv::Value args[] = {"A", 42};
    stack->pushContentAndStart(mv::Value(module), args);
    EXPECT_EQ(made, mv::Value(42));
    // The start has the stack in front of the same two arguments, and the log leaves the stack
    // out, so "A,42" remains.
    const Log expected = {"A.start(A,42)"};
    EXPECT_EQ(log, expected);

    // A plain push leaves the content dead.
    const auto b = std::dynamic_pointer_cast<Logged>(push("B"));
    ASSERT_TRUE(b);
    EXPECT_FALSE(b->gameObject_isAlive());
    EXPECT_EQ(log.size(), 1u);
}

TEST_F(ContentStackTest, PushUnderAContentPutsTheNewOneDirectlyBelowIt) {
    push("A");
    const ContentPtr b = push("B");
    const mv::Value args[] = {"C"};
    // B stood at position 2. The new content takes that place and moves B up to 3.
    EXPECT_TRUE(stack->pushUnderContent(b.get(), mv::Value(logged()), args));
    EXPECT_EQ(order(), "ACB");
    EXPECT_EQ(stack->getIndexOfContent(b.get()), 3u);

    auto stranger = std::make_shared<platform::Group>();
    // An object that is not on the stack gives no place to push to, so the answer is null and the
    // order stays the same.
    EXPECT_EQ(stack->pushUnderContent(stranger.get(), mv::Value(logged()), args), nullptr);
    EXPECT_EQ(order(), "ACB");
    EXPECT_EQ(stack->getIndexOfContent(stranger.get()), std::nullopt);
}

TEST_F(ContentStackTest, StoppingTheStackStopsEveryContentTopFirstOnceAndLeavesNoMarks) {
    Log own;
    mvlibrary::ContentStackOptions options;
    options.callbacks.onStart = [&](GameObject&, mv::Args a) {
        own.push_back("stack.start(" + mv::arg(a, 0).toString() + ")");
    };
    options.callbacks.onStop = [&](GameObject&, mv::Args) {
        // Writes how many content lines exist at this moment. A 0 means that no content had been
        // stopped yet when the stack's own callback ran.
        own.push_back("stack.stop, " + std::to_string(log.size()));
    };
    // Options are taken at creation, so the fixture's stack is replaced by one with these
    // callbacks.
    stack = MVContentStack::create(engine, options);
    // The stack's own callbacks get the caller's arguments with nothing in front, so 1 is argument
    // 0 there.
    stack->gameObject_start(1);
    pushAndStart(logged(), "A");
    pushAndStart(logged(), "B");
    // A mark on A must not lead to a second stop when the whole stack is stopped.
    stack->setWillPopContent(stack->peekContent(1));
    log.clear();

    stack->gameObject_stop("bye");
    // The stack is no longer alive, so this second stop reaches neither the contents nor the
    // callback, and "again" appears in no log.
    stack->gameObject_stop("again");
    const Log expected = {"B.stop(bye)", "B removed", "A.stop(bye)", "A removed"};
    EXPECT_EQ(log, expected);
    const Log ownExpected = {"stack.start(1)", "stack.stop, 0"};  // the caller's stop comes first
    EXPECT_EQ(own, ownExpected);
    EXPECT_TRUE(stack->isEmpty());

    // Started again, the stack has no marks from before.
    stack->gameObject_start();
    pushAndStart(logged(), "C");
    pushAndStart(logged(), "D");
    // A mark kept from the first life could take C along with D. C staying shows that none was.
    stack->popContent();
    EXPECT_EQ(order(), "C");
}

TEST_F(ContentStackTest, MarksOnAStackNotStartedAreKeptUntilTheNextStartReplacesThem) {
    stack = MVContentStack::create(engine);
    push("A");
    push("B");
    stack->setWillPopContent(stack->peekContent(1));
    EXPECT_TRUE(stack->willPopContent(stack->peekContent(1)));
    // The start begins with an empty set of marks, so the mark put on A before is gone and the
    // next pop takes B alone.
    stack->gameObject_start();
    EXPECT_FALSE(stack->willPopContent(stack->peekContent(1)));
    stack->popContent();
    EXPECT_EQ(order(), "A");

    // Marks and pops after the stop work too.
    stack->gameObject_stop();
    push("C");
    push("D");
    // The stop has emptied the stack, so position 1 is C. Marks set now count again, and the pop
    // of D takes C with it.
    stack->setWillPopContent(stack->peekContent(1));
    stack->popContent();
    EXPECT_TRUE(stack->isEmpty());
}

TEST_F(ContentStackTest, AStopMayPushAndPop) {
    // The top, stopped, pushes a successor; the pop then leaves that successor, which is unmarked.
    auto pusher = logged(nullptr, [&](Logged&, mv::Args) { push("N"); });
    pushAndStart(logged(), "A");
    stack->setWillPopContent(stack->peekContent());
    pushAndStart(pusher, "B");
    // After B has gone the top is N, which has no mark, so the pop ends there. A is marked but
    // covered, and it stays.
    stack->popContent();
    EXPECT_EQ(order(), "AN");

    // A stop that pops the content under it.
    auto popper = logged(nullptr, [&](Logged&, mv::Args) { stack->popContentAtIndex(-1); });
    stack->popAllContents();
    pushAndStart(logged(), "X");
    pushAndStart(logged(), "Y");
    pushAndStart(popper, "Z");
    stack->popContent();
    EXPECT_EQ(order(), "X");
}

TEST_F(ContentStackTest, APathThatCannotBeLoadedGivesThePlaceholderWhichATouchFadesOutAndPops) {
    // A string is taken as the path of a module. When it cannot be loaded, the push still puts a
    // content on the stack and starts it.
    stack->pushContentAndStart("Screens.NoSuchContent.NoSuchContent");
    const auto placeholder = std::dynamic_pointer_cast<mvlibrary::MVDefaultContent>(stack->peekContent());
    ASSERT_TRUE(placeholder);
    ASSERT_EQ(placeholder->numChildren(), 2u);
    const auto square = std::dynamic_pointer_cast<platform::Rect>(placeholder->child(0));
    const auto text = std::dynamic_pointer_cast<platform::Text>(placeholder->child(1));
    ASSERT_TRUE(square && text);
    const auto screen = mvlibrary::screen::currentScreen(engine);
    EXPECT_DOUBLE_EQ(square->width(), 100);
    EXPECT_DOUBLE_EQ(square->x, screen.centerX);
    EXPECT_EQ(square->fillColor, (platform::Color{0.75f, 0.25f, 1, 0.75f}));
    EXPECT_EQ(text->text(), "ContentStack\nDefault Content");
    EXPECT_TRUE(placeholder->active());
    EXPECT_TRUE(mvlibrary::MVTouchLocker::of(engine)->touchLock(*stack));

    // Fading in under the lock, a touch changes nothing.
    engine.runFrames(6);
    // Strictly between 0 and 1, so the touch that follows falls in the middle of the fade.
    EXPECT_GT(placeholder->alpha, 0);
    EXPECT_LT(placeholder->alpha, 1);
    engine.input().touch("began", screen.centerX, screen.centerY);
    engine.input().touch("ended", screen.centerX, screen.centerY);
    engine.runFrames(30);  // past the engine tween's 500 ms
    EXPECT_DOUBLE_EQ(placeholder->alpha, 1);
    EXPECT_FALSE(mvlibrary::MVTouchLocker::of(engine)->touchLock(*stack));
    // Had the touch under the lock counted, the placeholder would be fading out or gone by now.
    EXPECT_EQ(stack->peekContent(), placeholder);

    engine.input().touch("began", screen.centerX, screen.centerY);
    engine.input().touch("ended", screen.centerX, screen.centerY);
    // The touch makes the placeholder inactive and locks the stack at once, while the removal
    // waits for the fade-out to end.
    EXPECT_FALSE(placeholder->active());
    EXPECT_TRUE(mvlibrary::MVTouchLocker::of(engine)->touchLock(*stack));
    engine.runFrames(31);
    EXPECT_TRUE(stack->isEmpty());
    EXPECT_TRUE(placeholder->removed());
    EXPECT_FALSE(mvlibrary::MVTouchLocker::of(engine)->touchLock(*stack));
}

TEST_F(ContentStackTest, AnythingThatIsNotAContentModuleGivesThePlaceholder) {
    // Nil, a number, and a table whose "new" is not a function each fail in their own way to be a
    // content module.
    for (const mv::Value& config : {mv::Value(), mv::Value(3), mv::Value(mv::record({{"new", 1}}))}) {
        EXPECT_TRUE(std::dynamic_pointer_cast<mvlibrary::MVDefaultContent>(stack->pushContent(config)))
            << config.toString();
    }
}

TEST_F(ContentStackTest, AFinishCancelledByTheStacksStopEndsInThatStopsPop) {
    pushAndStart(logged(), "A");
    // A is marked and then covered by the placeholder, so it is due to go as soon as the
    // placeholder is popped.
    stack->setWillPopContent(stack->peekContent());
    stack->pushContentAndStart(mv::Value());
    const auto placeholder = std::dynamic_pointer_cast<mvlibrary::MVDefaultContent>(stack->peekContent());
    ASSERT_TRUE(placeholder);
    engine.runFrames(40);
    placeholder->finish();
    // Few enough frames that the fade-out is still going when the stop comes.
    engine.runFrames(5);  // fading out
    log.clear();

    // The stop cuts the fade short. The placeholder writes no log, so only the lines of A appear,
    // and they appear once although both the finish and the stop would lead to a pop.
    stack->gameObject_stop("bye");
    // The marked content under it goes with the stop's arguments, once.
    const Log expected = {"A.stop(bye)", "A removed"};
    EXPECT_EQ(log, expected);
    EXPECT_TRUE(stack->isEmpty());
    EXPECT_FALSE(mvlibrary::MVTouchLocker::of(engine)->touchLock(*stack));
}

}  // namespace
