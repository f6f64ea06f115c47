// The engine's controls library: the module the engine's own loader answers for "controls", its
// base services and its scroll view.

#include "platform/input/Controls.h"

#include "platform/app/Engine.h"
#include "platform/core/Modules.h"
#include "platform/input/Input.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace platform;

namespace {

// Goes through the module loader by name, the way a program asks for the library, instead of
// building a Controls object directly.
std::shared_ptr<Controls> controlsOf(Engine& engine) {
    return engine.modules().require(std::string(Controls::kModuleName)).as<Controls>();
}

TEST(EngineControls, TheEnginesLoaderAnswersOneLibraryWithAnEmptyThemeAndTheOlderLook) {
    Engine engine;
    const auto controls = controlsOf(engine);
    ASSERT_NE(controls, nullptr);
    EXPECT_EQ(controlsOf(engine), controls) << "one per engine";
    EXPECT_EQ(controls->buttonTheme()->length(), 0u);
    EXPECT_FALSE(controls->ios7Style);
    // Set after buttonTheme() has already been asked once: it must look into the theme at each
    // call, not keep its first answer.
    controls->theme->set("button", mv::record({{"data", "sheet"}}));
    EXPECT_EQ(controls->buttonTheme()->string("data"), "sheet");
}

TEST(EngineControls, FramesAreLookedUpByNameInTheThemesSheetDescription) {
    Engine engine;
    engine.modules().define("assets.table-sheet", [](Engine&) {
        // An index of 0 is found in the table but refused, so "zeroFrame" leads to "zero", then 0,
        // then no index.
        return mv::Value(mv::record({{"frameIndex", mv::record({{"idle", 3}, {"zero", 0}})}}));
    });
    engine.modules().define("assets.function-sheet", [](Engine&) {
        // The other form of sheet description: a function that maps a name to its index and
        // answers an empty value for names it does not know.
        return mv::Value(mv::record({{"getFrameIndex", [](mv::Args a) {
                                          return mv::arg(a, 0) == mv::Value("idle") ? mv::Value(5)
                                                                                    : mv::Value();
                                      }}}));
    });
    const auto controls = controlsOf(engine);
    struct Case {
        const char* data;
        const char* key;
        std::optional<std::size_t> index;
    };
    for (const Case c :
         {Case{"assets.table-sheet", "defaultFrame", 3}, Case{"assets.function-sheet", "defaultFrame", 5},
          Case{"assets.table-sheet", "overFrame", std::nullopt},  // the theme names none
          Case{"assets.table-sheet", "zeroFrame", std::nullopt},  // not a frame number
          Case{"assets.missing-sheet", "defaultFrame", std::nullopt}}) {
        // The lookup takes two steps. The key gives a frame name from the theme, "defaultFrame" to
        // "idle", and the module named by "data" turns that name into an index, 3 or 5. A module
        // that cannot be found yields no index instead of an error.
        const auto theme = mv::record({{"data", c.data}, {"defaultFrame", "idle"}, {"zeroFrame", "zero"}});
        EXPECT_EQ(controls->frameIndex(theme, c.key), c.index) << c.data << " " << c.key;
    }
    EXPECT_EQ(controls->frameIndex(nullptr, "defaultFrame"), std::nullopt);
}

TEST(EngineControls, OptionsMustBeARecordOrAbsent) {
    EXPECT_NO_THROW(Controls::requireOptions(mv::Value(), "PushButton"));
    EXPECT_NO_THROW(Controls::requireOptions(mv::Value(mv::table()), "PushButton"));
    try {
        Controls::requireOptions(mv::Value("wide"), "ScrollView");
        FAIL() << "a text is no options record";
    } catch (const mv::Error& e) {
        // The whole text is compared: the caller's name comes first, and the rejected text is
        // shown in quotes.
        EXPECT_STREQ(e.what(), "ERROR: ScrollView: options expected, got \"wide\"");
    }
}

struct Finalising final : BaseControl {
    // Must be set before the control is removed, since the finaliser writes through it unchecked.
    // The counter lives in the test and so can be read after the control is finished.
    int* finals = nullptr;
    void finalizeControl() override { ++*finals; }
};

TEST(EngineControls, ABaseControlCarriesItsTypeAndRunsItsFinaliserWhenRemoved) {
    Engine engine;
    int finals = 0;
    auto control = std::make_shared<Finalising>();
    control->finals = &finals;
    Controls::setUpBaseControl(control, "ok", "button", "here/");
    EXPECT_EQ(control->id, mv::Value("ok"));
    EXPECT_EQ(control->controlType, "button");
    EXPECT_EQ(control->baseDir, "here/");
    // The control needs a parent before removeSelf() has something to remove it from.
    engine.stage()->insert(control);
    control->removeSelf();
    EXPECT_EQ(finals, 1);
}

TEST(EngineControls, PositionAndBoundsTest) {
    auto box = std::make_shared<Rect>(40, 20);
    // The two empty arguments are x and y. Without them the centre is left + 40 / 2 = 30 and top +
    // 20 / 2 = 40.
    Controls::position(*box, 10, 30, {}, {});
    EXPECT_DOUBLE_EQ(box->x, 30);  // left + half its own width
    EXPECT_DOUBLE_EQ(box->y, 40);
    // A given size replaces the object's own in the sum: 10 + 100 / 2 = 60 and 30 + 60 / 2 = 60.
    Controls::position(*box, 10, 30, {}, {}, 100, 60);
    EXPECT_DOUBLE_EQ(box->x, 60);  // the options' size wins
    EXPECT_DOUBLE_EQ(box->y, 60);
    // A given x and y win over left and top and are used as the centre unchanged.
    Controls::position(*box, 10, 30, 5, 7);
    EXPECT_DOUBLE_EQ(box->x, 5);
    EXPECT_DOUBLE_EQ(box->y, 7);
    Engine engine;
    engine.stage()->insert(box);  // 40 × 20 centred at (5, 7): -15..25 × -3..17
    // The corner (25, 17) still counts as inside, so the edges belong to the box; one unit further
    // out does not.
    for (const auto& [x, y, inside] : std::vector<std::tuple<double, double, bool>>{
             {5, 7, true}, {25, 17, true}, {26, 7, false}, {5, -4, false}}) {
        EXPECT_EQ(Controls::withinBounds(*box, *mv::record({{"x", x}, {"y", y}})), inside) << x << "," << y;
    }
}

// A control in the content that records its touches and what it was asked to drop.
struct Pad final : BaseControl {
    // Touches and the loss of focus share one list, so their order can be checked too.
    std::vector<std::string> log;
    void loseFocusControl() override { log.push_back("lose"); }
};

TEST(EngineControls, TheScrollViewPassesATapThroughAndTurnsALongDragIntoAScrollWithinItsEdges) {
    Engine engine;
    // No scrollHeight is given, so it falls back to the view's height. The content can move
    // sideways by 300 - 100 = 200.
    const auto view = std::static_pointer_cast<ScrollView>(controlsOf(engine)->newScrollView(mv::record(
        {{"left", 0}, {"top", 0}, {"width", 100}, {"height", 100}, {"scrollWidth", 300}, {"id", "list"}})));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->controlType, "ScrollView");
    EXPECT_DOUBLE_EQ(view->scrollHeight, 100) << "never smaller than the view";
    engine.stage()->insert(view);
    auto pad = std::make_shared<Pad>();
    auto face = std::make_shared<Rect>(40, 40);
    pad->insert(face);
    pad->x = pad->y = 50;
    view->content->insert(pad);
    pad->addEventListener("touch", mv::Value([&](mv::Args a) -> mv::Value {
                              pad->log.push_back(mv::arg(a, 0).table()->string("phase"));
                              return true;
                          }));
    // A move of 2 units stays under the scroll threshold, so the pad gets both ends of the touch.
    engine.input().touch("began", 50, 50, 1);
    engine.input().touch("ended", 52, 50, 1);
    EXPECT_EQ(pad->log, (std::vector<std::string>{"began", "ended"}));
    EXPECT_DOUBLE_EQ(view->scrollX(), 0);

    pad->log.clear();
    engine.input().touch("began", 50, 50, 1);
    // The 45 units that cross the threshold do not scroll; the drag is measured from this point,
    // hence 5 - (-25) = 30 on the next move.
    engine.input().touch("moved", 5, 50, 1);    // past 10 units: a scroll from here
    engine.input().touch("moved", -25, 50, 1);  // 30 more to the left
    // The pad never hears "moved": once the view takes the touch over, the pad is told to let go,
    // and only once.
    EXPECT_EQ(pad->log, (std::vector<std::string>{"began", "lose"}));
    EXPECT_DOUBLE_EQ(view->scrollX(), 30);
    engine.input().touch("moved", 1000, 50, 1);
    EXPECT_DOUBLE_EQ(view->scrollX(), 0) << "never past the left edge";
    engine.input().touch("moved", -1000, 50, 1);
    EXPECT_DOUBLE_EQ(view->scrollX(), 200) << "never past the right edge";
    engine.input().touch("ended", -1000, 50, 1);
    EXPECT_DOUBLE_EQ(view->scrollY(), 0) << "not scrollable across";
}

}  // namespace
