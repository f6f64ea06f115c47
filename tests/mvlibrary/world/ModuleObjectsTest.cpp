// Modules loaded by name answer their module object, and its operations make what the module makes.

#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/ui/MVContentStack.h"
#include "mvlibrary/ui/MVLifeBar.h"
#include "mvlibrary/ui/MVPhysicsGroup.h"
#include "mvlibrary/ui/StyleRig.h"
#include "mvlibrary/widgets/MVGestureRecognizer.h"
#include "mvlibrary/widgets/MVPowerBar.h"
#include "mvlibrary/widgets/MVTouchControl.h"
#include "mvlibrary/world/MVBigMapScroll.h"
#include "mvlibrary/world/MVEntity.h"
#include "mvlibrary/world/MVLatchable.h"
#include "mvlibrary/world/MVMapScroll.h"
#include "mvlibrary/world/MapScrollRig.h"
#include "platform/display/DisplayFactory.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

using namespace mvlibrary;

// The least an entity can be: a plain object with the entity part mixed in and nothing of its own,
// so what the test sees comes from MVEntity.
struct Thing final : mv::Object, MVEntity {};

std::shared_ptr<platform::Rect> rect(double w, double h) {
    return std::make_shared<platform::Rect>(w, h);
}
// Gives a function that makes a new rect on each call, the form in which the bars below receive
// their images. Two uses of one reference don't share a display object.
mv::Value rectRef(double w, double h) {
    return mv::Value([w, h](mv::Args) -> mv::Value { return mv::Value(rect(w, h)); });
}

// One row of the table: the name to load and what to try on the answer. The check returns nothing,
// as the ASSERT macros need; a failed one leaves only that check, and the loop goes on to the next
// module.
struct ModuleCase {
    const char* name;
    // Takes the module's answer as its module object and makes something with each operation.
    std::function<void(platform::Engine&, const mv::Value&)> check;
};

// Adds nothing to the rig, whose engine the tests use; it gives them a suite name of their own.
class ModuleObjects : public StyleRig {};

TEST_F(ModuleObjects, EachModuleAnswersItsModuleObjectWithItsOperations) {
    const ModuleCase cases[] = {
        {"MVContentStack",
         [](platform::Engine&, const mv::Value& m) {
             // The cast gives null when the answer is an object of another type, so this line
             // proves which module answered. The other rows start in the same way.
             const auto module = m.as<MVContentStackLibrary>();
             ASSERT_NE(module, nullptr);
             const auto stack = module->newStack();
             ASSERT_NE(stack, nullptr);
             EXPECT_TRUE(stack->isEmpty());
             EXPECT_FALSE(stack->gameObject_isAlive()) << "a new stack is not started";
         }},
        {"MVGestureRecognizer",
         [](platform::Engine&, const mv::Value& m) {
             const auto module = m.as<MVGestureRecognizer>();
             ASSERT_NE(module, nullptr);
             const auto area = rect(50, 50);
             // The callback accepts whatever it is given and does nothing, since no touch is sent
             // here.
             const auto recogniser = module->newRecognizer(area, area, [](auto&&...) {});
             ASSERT_NE(recogniser, nullptr);
             EXPECT_FALSE(recogniser->startRecognizing) << "not yet listening";
         }},
        {"MVGraphicsUtils",
         [](platform::Engine&, const mv::Value& m) {
             const auto module = m.as<MVGraphicsUtils>();
             ASSERT_NE(module, nullptr);
             // One rect lies directly in the group and one a level deeper, so a colouring that
             // stopped at the direct children would miss b.
             auto group = std::make_shared<platform::Group>();
             auto inner = std::make_shared<platform::Group>();
             const auto a = rect(5, 5), b = rect(5, 5);
             group->insert(a);
             group->insert(inner);
             inner->insert(b);
             module->setGroupFillColor(*group, 1, 0, 0);
             EXPECT_EQ(a->fillColor.r, 1.0f);
             EXPECT_EQ(b->fillColor.r, 1.0f) << "down through nested groups";
             EXPECT_EQ(b->fillColor.g, 0.0f);
         }},
        {"MVPhysicsGroup",
         [](platform::Engine&, const mv::Value& m) {
             const auto module = m.as<MVPhysicsGroup>();
             ASSERT_NE(module, nullptr);
             const auto group = module->newGroup();
             ASSERT_NE(group, nullptr);
             EXPECT_FALSE(group->getX());
         }},
        {"MVPowerBar",
         [](platform::Engine&, const mv::Value& m) {
             const auto module = m.as<MVPowerBar>();
             ASSERT_NE(module, nullptr);
             // The images are given as functions, so the bar makes its own track and marker.
             const auto bar = module->newBar(
                 mv::record({{"backgroundImage", rectRef(20, 200)}, {"markerImage", rectRef(30, 4)}}));
             ASSERT_NE(bar, nullptr);
             EXPECT_DOUBLE_EQ(bar->getValue(), 0) << "the marker on the track's start";
         }},
        {"MVTouchControl",
         [](platform::Engine&, const mv::Value& m) {
             const auto module = m.as<MVTouchControl>();
             ASSERT_NE(module, nullptr);
             const auto control = module->newControl(rect(100, 100));
             ASSERT_NE(control, nullptr);
             EXPECT_FALSE(control->x) << "no position until a touch comes";
         }},
        {"MVLifeBar",
         [](platform::Engine&, const mv::Value& m) {
             const auto module = m.as<MVLifeBar>();
             ASSERT_NE(module, nullptr);
             // With barValue 1 the initial value reads as a fraction of the full bar: 0.5 of a
             // fill 100 wide leaves it 50 units short of its full position, hence x -50.
             const auto bar = module->newBar(mv::record({{"fillImages", mv::list({rectRef(100, 10)})},
                                                         {"mask", false},
                                                         {"barValue", 1},
                                                         {"initialValue", 0.5}}));
             ASSERT_NE(bar, nullptr);
             EXPECT_EQ(bar->fillImages.size(), 1u);
             EXPECT_DOUBLE_EQ(bar->fillImages[0]->x, -50) << "half of a fill 100 wide slid in";
         }},
        {"MVMapScroll",
         [](platform::Engine& engine, const mv::Value& m) {
             const auto module = m.as<MVMapScrollLibrary>();
             ASSERT_NE(module, nullptr);
             const auto map = testing_support::rectangleMap();
             // The map is put on the stage before scrolling is added to it. At 960 × 640 it is
             // twice the size of the 480 × 320 borders in both directions, so there is room to
             // scroll.
             engine.stage()->insert(map);
             const auto scroller = module->addMapScrolling(map, MapBorders{0, 0, 480, 320}, std::nullopt,
                                                           std::nullopt, MapZoomParams::maximum(2));
             ASSERT_NE(scroller, nullptr);
             EXPECT_EQ(scroller->map(), map);
             // The group for the bars exists even though both optional arguments were left empty.
             EXPECT_NE(scroller->barGroup, nullptr);
         }},
        {"MVBigMapScroll",
         [](platform::Engine& engine, const mv::Value& m) {
             const auto module = m.as<MVBigMapScrollLibrary>();
             ASSERT_NE(module, nullptr);
             const auto map = testing_support::rectangleMap();
             engine.stage()->insert(map);
             // Here the bar parameters are given, but read from an empty record, so they must be
             // usable with no key set.
             const auto scroller = module->addMapScrolling(
                 map, MapBorders{0, 0, 480, 320}, MapBarParams::fromRecord(mv::table()), std::nullopt, 2);
             ASSERT_NE(scroller, nullptr);
             EXPECT_EQ(scroller->map(), map);
         }},
        {"MVLatchable",
         [](platform::Engine& engine, const mv::Value& m) {
             const auto module = m.as<MVLatchableLibrary>();
             ASSERT_NE(module, nullptr);
             LatchableConfig config;
             config.width = config.height = 40;
             // The config is moved into the call, so it must not be read afterwards.
             const auto piece = module->newLatchable(std::move(config));
             ASSERT_NE(piece, nullptr);
             engine.stage()->insert(piece);
             EXPECT_FALSE(piece->latchControlsActive());
             EXPECT_FALSE(piece->gameObject_isAlive()) << "a dead game object";
             EXPECT_NE(piece->baseRect(), nullptr);
         }},
        {"MVEntity",
         [](platform::Engine& engine, const mv::Value& m) {
             // The loop below has loaded the module before it runs this check, so the signal names
             // get their values after loading and before the first entity is made.
             for (const char* g : MVEntity::kSignalGlobals)
                 engine.globals().set(g, std::string(g) + "Signal");
             const auto module = m.as<MVEntityLibrary>();
             ASSERT_NE(module, nullptr);
             int inits = 0;
             // The callback counts into a local by reference, which is sound because the entity is
             // used up and finished inside this check.
             const auto thing = module->extend(std::make_shared<Thing>(),
                                               EntityCallbacks{.onInit = [&inits](MVEntity&) { ++inits; }});
             ASSERT_NE(thing, nullptr);
             // Extending an object only prepares it: the flag is still down here, and onInit runs
             // once, at the init call.
             EXPECT_FALSE(thing->initialized);
             thing->init();
             EXPECT_TRUE(thing->initialized);
             EXPECT_EQ(inits, 1);
             thing->finish();
         }},
    };
    // The cases run on one engine, so modules loaded and maps inserted by earlier rows are still
    // there for later ones. A check must not count on an empty stage.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const mv::Value answer = requireLibrary(engine, c.name);
        // Unlike an ASSERT inside a check, a failure here ends the whole test, and the remaining
        // modules are not tried.
        ASSERT_TRUE(answer.isObject()) << c.name << " answers " << mv::typeName(answer.type());
        c.check(engine, answer);
        // Compares the objects themselves, not their contents: a second load must hand back the
        // same object, or state kept on a module would split in two.
        EXPECT_EQ(requireLibrary(engine, c.name).object(), answer.object()) << "one module object per engine";
    }
}

// Names a module, a global that it defines on loading, and the string expected there.
struct GlobalCase {
    const char* module;
    const char* global;
    const char* value;
};

TEST_F(ModuleObjects, LoadingAModuleSetsTheNamesItDefines) {
    // The gesture values drop the word Gesture from the global's name, as in kGestureTap giving
    // kTap, while the bar animations use their own name as the value. One can't be derived from
    // the other by a single rule.
    const GlobalCase cases[] = {
        {"MVGestureRecognizer", "kGestureTap", "kTap"},
        {"MVGestureRecognizer", "kGestureSwipeLeft", "kSwipeLeft"},
        {"MVGestureRecognizer", "kGestureSwipeRight", "kSwipeRight"},
        {"MVGestureRecognizer", "kGestureSwipeUp", "kSwipeUp"},
        {"MVGestureRecognizer", "kGestureSwipeDown", "kSwipeDown"},
        {"MVGestureRecognizer", "kGestureSwipeUpperLeft", "kSwipeUpperLeft"},
        {"MVGestureRecognizer", "kGestureSwipeUpperRight", "kSwipeUpperRight"},
        {"MVGestureRecognizer", "kGestureSwipeBottomLeft", "kSwipeBottomLeft"},
        {"MVGestureRecognizer", "kGestureSwipeBottomRight", "kSwipeBottomRight"},
        {"MVLoadingBar", "kLoadingBarAnimationMove", "kLoadingBarAnimationMove"},
        {"MVLoadingBar", "kLoadingBarAnimationScale", "kLoadingBarAnimationScale"},
        {"MVLifeBar", "kLifeBarAnimationMove", "kLifeBarAnimationMove"},
        {"MVLifeBar", "kLifeBarAnimationMoveMask", "kLifeBarAnimationMoveMask"},
        {"MVLifeBar", "kLifeBarAnimationScaleFill", "kLifeBarAnimationScaleFill"},
    };
    for (const auto& c : cases) {
        // A new engine for each row: nine rows load the same gesture module, and on a shared
        // engine the second of them would find its name already set and fail the nil check.
        platform::Engine fresh;
        EXPECT_TRUE(fresh.globals().get(c.global).isNil()) << c.global << " before " << c.module << " loads";
        ASSERT_FALSE(requireLibrary(fresh, c.module).isNil()) << c.module;
        // Wrapping the expected text in a value compares the type as well, so a number or a table
        // in its place would fail.
        EXPECT_EQ(fresh.globals().get(c.global), mv::Value(c.value)) << c.global;
    }
}

TEST_F(ModuleObjects, TheLifeBarsAnimationGlobalsNameItsAnimations) {
    // Must come before the bar's record is built: the animation global read there is set by
    // loading the module, and is nil on an engine that has not loaded it.
    const auto module = MVLifeBar::of(engine);
    ASSERT_NE(module, nullptr);
    const auto bar =
        module->newBar(mv::record({{"fillImages", mv::list({rectRef(100, 10)})},
                                   {"mask", false},
                                   {"barValue", 1},
                                   {"fillScale", mv::record({{"x", 4}, {"y", 1}})},
                                   {"animation", engine.globals().get("kLifeBarAnimationScaleFill")}}));
    bar->setValue(0.5);
    // Half of the bar's value halves the full fill scale: 4 × 0.5 = 2. This also shows that the
    // string held by the global is one the bar recognises as its scale animation.
    EXPECT_DOUBLE_EQ(bar->fillImages[0]->xScale, 2) << "scaled, not moved";
}

}  // namespace
