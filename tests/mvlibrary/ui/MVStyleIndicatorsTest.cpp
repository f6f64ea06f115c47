// Headers, page markers, state images, table views, scroll views and parallax groups of the style
// factory.

#include "mvlibrary/ui/MVStyleIndicators.h"

#include "mvlibrary/ui/MVControlsScrollView.h"
#include "mvlibrary/ui/MVScrollList.h"
#include "mvlibrary/ui/StyleRig.h"
#include "platform/DisplayFixtures.h"
#include "platform/core/Events.h"
#include "platform/display/DisplayFactory.h"
#include "platform/input/Input.h"

#include <memory>
#include <string>
#include <vector>

namespace {

// Fixture that gives the style factory empty categories for headers, page markers, tables and
// parallaxes, one text style and a small sprite sheet. The tests pass their own style records or
// add them to config, so nothing in these four categories comes from SetUp.
class Indicators : public StyleRig {
protected:
    void SetUp() override {
        config->set("header", mv::table());
        config->set("pageMarker", mv::table());
        config->set("tableView", mv::table());
        config->set("parallax", mv::table());
        // Id 1 is the entry a text builder looks up when it gets no style. The header styles below
        // name no text style for their label.
        config->table("text")->set(1, mv::record({{"size", 10}, {"color", mv::list({1, 1, 1, 1})}}));
        // "tile" 30 × 20 and "coin" 10 × 10.
        fixtures::writePng(resources / "sheet.png", 96, 32, [](int, int) { return fixtures::kRed; });
        // Frames count from 1 in the order of this list, so "tile" is frame 1 and "coin" is frame
        // 2. The content size equals the picture's 96 × 32, so frame coordinates are also pixel
        // coordinates.
        auto sheet =
            mv::record({{"frames", mv::list({fixtures::frame(0, 0, 30, 20), fixtures::frame(60, 0, 10, 10)})},
                        {"sheetContentWidth", 96},
                        {"sheetContentHeight", 32}});
        auto index = mv::record({{"tile", 1}, {"coin", 2}});
        // getFrameIndex answers with whatever the index record holds for the name, which is nil
        // for a name other than "tile" and "coin". The header test uses that to provoke a missing
        // image.
        auto info =
            mv::record({{"getSheet", [sheet](mv::Args) { return sheet; }},
                        {"getFrameIndex", [index](mv::Args a) { return index->get(mv::arg(a, 0)); }}});
        engine.modules().define("assets.Test.Test-sheet",
                                [info](platform::Engine&) { return mv::Value(info); });
    }
    // Returns a builder, not a finished object: every call makes a new rectangle, so one style
    // value can supply several images, as the three page markers need.
    static mv::Value rect(double w, double h) {
        return mv::Value(
            [w, h](mv::Args) -> mv::Value { return mv::Value(std::make_shared<platform::Rect>(w, h)); });
    }
    // The callback captures a copy of the engine pointer because it runs after this method has
    // returned, when a reference to the local would dangle.
    mv::TablePtr cardOptions(mv::TablePtr tableStyle, int n = 3) {
        platform::Engine* e = &engine;
        return mv::record({{"style", tableStyle},
                           {"numItems", n},
                           {"x", 240},
                           {"y", 160},
                           {"itemCallback", mv::Value([e](mv::Args) -> mv::Value {
                                return mv::Value(e->display().newRect(0, 0, 100, 60));
                            })}});
    }
};

TEST_F(Indicators, AHeaderNeedsABackgroundAndPutsItsLabelAtTheStylesOffsets) {
    // With no style given and an empty header category, the stop is about the missing background,
    // not about the style lookup. The second line of the message carries the reason.
    EXPECT_EQ(failure([&] {
                  (void)style->newHeader(mv::record({{"label", "TITLE"}}));
              }),
              "ERROR : MVStyle : newHeader - Cant find header background image\nno image");
    struct Case {
        const char* what;
        mv::TablePtr headerStyle;
        double width;
    };
    // The style asks for a width of 60 and the call for 100. A tiled background takes the call's
    // width, while the plain image of the first case keeps its own 78.
    auto tiled =
        mv::record({{"tiled", true}, {"image", rect(20, 16)}, {"width", 60}, {"height", 16}, {"yOffset", 2}});
    const Case cases[] = {{"image", mv::record({{"image", rect(78, 16)}}), 78},
                          {"tiled with the call's size", tiled, 100}};
    for (const auto& c : cases) {
        auto header = style->newHeader(mv::record(
            {{"style", c.headerStyle}, {"label", "TITLE"}, {"width", 100}, {"x", 240}, {"y", 20}}));
        EXPECT_EQ(header->child(0), header->background) << c.what << ": the background goes in first";
        EXPECT_NEAR(header->background->contentWidth(), c.width, 0.5) << c.what;
        EXPECT_EQ(header->label->text(), "TITLE");
        // The fallback of -1 tells a written 0 from an absent key, so this proves that newHeader
        // fills the missing offset into the caller's style record.
        EXPECT_DOUBLE_EQ(c.headerStyle->number("xOffset", -1), 0) << c.what << ": written into the style";
        EXPECT_DOUBLE_EQ(header->label->y, c.headerStyle->number("yOffset"));
        EXPECT_DOUBLE_EQ(header->x, 240);
        header->setText("OTHER");
        EXPECT_EQ(header->label->text(), "OTHER");
    }
    EXPECT_DOUBLE_EQ(tiled->number("width"), 60) << "the style keeps its own size";
    // The sheet has no frame called "nothing", so newImage fails, and newHeader puts its own line
    // in front of that error.
    auto missing = mv::record({{"image", mv::record({{"name", "nothing"},
                                                     {"imageSheet", "sheet.png"},
                                                     {"sheetInfo", "assets.Test.Test-sheet"}})}});
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test: 0 means it matched, and the rest of newImage's message stays open.
    EXPECT_EQ(
        failure([&] {
            (void)style->newHeader(mv::record({{"style", missing}}));
        })
            .rfind(
                "ERROR : MVStyle : newHeader - Cant find header background image\nERROR : MVStyle : newImage",
                0),
        0u);
}

TEST_F(Indicators, APageMarkerLaysItsPagesOutAndMovesTheCurrentOneOnlyWithinThem) {
    auto marker = style->newPageMarker(
        mv::record({{"style", mv::record({{"defaultImage", rect(6, 6)}, {"overImage", rect(8, 8)}})},
                    {"pageNumber", 3}}));
    ASSERT_EQ(marker->markers.size(), 3u);
    // The three page images are children 0 to 2. The current marker comes after them, so it is
    // drawn over the page it stands on.
    EXPECT_EQ(marker->child(3), marker->currentMarker) << "in front";
    struct Case {
        int index;
        double x;
    };
    // The rows run in order on one marker, and an index outside 1 to 3 keeps the position of the
    // row before: 4 and 0 leave it at 20, -1 leaves it at 10. A valid page i lies at 10 × (i - 1).
    // Reordering the rows changes the expected values.
    const Case cases[] = {{1, 0}, {3, 20}, {4, 20}, {0, 20}, {2, 10}, {-1, 10}};
    EXPECT_DOUBLE_EQ(marker->currentMarker->x, 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_DOUBLE_EQ(marker->markers[i]->x, 10 * i);
    for (const auto& c : cases) {
        marker->setIndex(c.index);
        EXPECT_DOUBLE_EQ(marker->currentMarker->x, c.x) << c.index;
    }
}

TEST_F(Indicators, AStateImageShowsTheFrameOfItsStateNamedByTheStatesText) {
    struct Case {
        const char* what;
        mv::TablePtr states;
        mv::Value initial;
        std::string sequence;
        std::size_t frame;
    };
    // The sequence name is the state's text form: strings keep their quotes and booleans have
    // none, so the string "true" and the boolean true stay apart. The frame comes from the state's
    // image name: "off" gives "coin", which is frame 2.
    const Case cases[] = {
        {"strings", mv::record({{"on", "tile"}, {"off", "coin"}}), "off", "\"off\"", 2},
        {"no initial state: the first state's frame",
         mv::record({{"on", "tile"}, {"off", "coin"}}),
         {},
         "\"on\"",
         1},
        {"false is no initial state", mv::record({{true, "coin"}, {false, "tile"}}), false, "true", 2},
    };
    for (const auto& c : cases) {
        auto o = mv::record(
            {{"imageSheet", "sheet.png"}, {"sheetInfo", "assets.Test.Test-sheet"}, {"states", c.states}});
        // Leaving the key out makes the second case a call with no initial state at all, while
        // false is really passed. It still counts as none: the first state, true, gives "coin" and
        // frame 2, where false would have given "tile" and frame 1.
        if (!c.initial.isNil()) o->set("initialState", c.initial);
        auto image = style->newStateImage(o);
        EXPECT_EQ(image->sprite->sequenceName(), c.sequence) << c.what;
        EXPECT_EQ(image->sprite->frameNumber(), c.frame) << c.what;
    }
    auto stars = style->newStateImage(mv::record({{"imageSheet", "sheet.png"},
                                                  {"sheetInfo", "assets.Test.Test-sheet"},
                                                  {"states", mv::record({{"on", "tile"}, {"off", "coin"}})},
                                                  {"initialState", "off"}}));
    stars->setImageState("on");
    EXPECT_EQ(stars->imageState, mv::Value("on"));
    EXPECT_EQ(stars->sprite->frameNumber(), 1u);
    // The sprite's size follows its frame: "coin" is 10 wide, "tile" 30.
    EXPECT_DOUBLE_EQ(stars->sprite->width(), 30);
    // A state that the states record does not list stops with an error.
    EXPECT_NE(failure([&] { stars->setImageState("broken"); }), "");
}

TEST_F(Indicators, ATableViewWritesTheStylesSettingsIntoTheCallersOptions) {
    auto tableStyle = mv::record({{"orientation", "horizontal"},
                                  {"xOffset", 10},
                                  {"leftBorder", 155},
                                  {"rightBorder", 325},
                                  {"disableFocus", true},
                                  {"maskX", 7},
                                  {"maskY", 9}});
    auto o = cardOptions(tableStyle);
    // Both sides now give a right border, 400 here and 325 in the style, while the left border
    // comes from the style alone. The call ranks first and the style fills the gaps.
    o->set("rightBorder", 400);
    auto list = style->newTableView(o);
    ASSERT_TRUE(list);
    // The results are read back from o because the factory writes into the table it was passed. A
    // caller that reuses its options keeps these values for the next call.
    EXPECT_TRUE(o->get("disableFocus").truthy()) << "the style's true wins over the call's false";
    EXPECT_TRUE(list->itemsGroup->params().disableFocus);
    EXPECT_DOUBLE_EQ(o->number("leftBorder"), 155);
    EXPECT_DOUBLE_EQ(o->number("rightBorder"), 400) << "the call's border wins";
    EXPECT_DOUBLE_EQ(o->number("xOffset"), 10);
    // The call's x and y come back under the names centerX and centerY.
    EXPECT_DOUBLE_EQ(o->number("centerX"), 240);
    EXPECT_DOUBLE_EQ(o->number("centerY"), 160);
    EXPECT_DOUBLE_EQ(list->maskX, 7);
    EXPECT_DOUBLE_EQ(list->maskY, 9);
    EXPECT_EQ(list->getItems().size(), 3u);

    auto vertical = style->newTableView(cardOptions(mv::record({{"orientation", "vertical"}})));
    ASSERT_TRUE(vertical);
    EXPECT_DOUBLE_EQ(vertical->itemsGroup->params().orientationY, 1);
    EXPECT_FALSE(vertical->itemsGroup->params().disableFocus);
    // An unknown orientation gives null instead of an error, so a caller has to test the result.
    EXPECT_EQ(style->newTableView(cardOptions(mv::record({{"orientation", "diagonal"}}))), nullptr);
}

// A control that records what reaches it and whether it was told to drop its touch.
class Probe final : public mvlibrary::BaseControl {
public:
    // Filled by the touch listener that the test installs, not by this class.
    std::vector<std::string> phases;
    int lost = 0;
    void loseFocusControl() override { ++lost; }
};

TEST_F(Indicators, AScrollViewDragsItsClippedContentWithinItsEdgesAndTakesTheTouchFromAControl) {
    auto view = style->newScrollView(mv::record({{"style", mv::record({{"ownKey", 1}})},
                                                 {"left", 40},
                                                 {"top", 20},
                                                 {"width", 200},
                                                 {"height", 100},
                                                 {"scrollWidth", 500},
                                                 {"scrollHeight", 100}}));
    ASSERT_TRUE(view);
    ASSERT_TRUE(view->clip);
    // The clip is measured in the view's own coordinates, so its right edge is 200 although the
    // view ends at 240 on the screen.
    EXPECT_DOUBLE_EQ(view->clip->xMax, 200);
    EXPECT_DOUBLE_EQ(view->x, 40);
    auto probe = std::make_shared<Probe>();
    mvlibrary::Controls::setUpBaseControl(probe, "probe", "Probe", "");
    // Anchored at its centre, like every control: it covers 30..70 × 30..70 of the content.
    auto face = engine.display().newRect(0, 0, 40, 40, probe.get());
    // The view starts at (40, 20), so the centre (50, 50) in the content is (90, 70) on the
    // screen, and touches at (95, 75) land on the probe.
    probe->x = probe->y = 50;
    face->isHitTestable = true;
    // The probe owns its listener. Capturing a shared pointer there would form a cycle that keeps
    // the probe alive for good.
    std::weak_ptr<Probe> weak = probe;
    probe->addEventListener("touch", mv::Value([weak, this](mv::Args a) -> mv::Value {
                                const auto p = weak.lock();
                                const auto e = mv::arg(a, 0).table();
                                p->phases.push_back(e->string("phase"));
                                // With the focus set, the later phases of touch 1 go to the probe,
                                // and the view has to take the touch away before it can scroll.
                                if (e->string("phase") == "began") engine.input().setFocus(p, 1);
                                return true;
                            }));
    view->content->insert(probe);
    auto& input = engine.input();

    // A tap on the control reaches it whole.
    input.touch("began", 95, 75, 1);
    input.touch("ended", 95, 75, 1);
    EXPECT_EQ(probe->phases, (std::vector<std::string>{"began", "ended"}));
    probe->phases.clear();

    // A drag that begins on it becomes a scroll: the control drops its touch, the content follows.
    input.touch("began", 95, 75, 1);
    input.touch("moved", 90, 75, 1);
    // A move of 5 still belongs to the probe and is its one recorded "moved". At 15 from the start
    // the view takes over, and this phase no longer reaches the probe.
    input.touch("moved", 80, 75, 1);
    EXPECT_EQ(probe->lost, 1);
    EXPECT_TRUE(view->scrolling());
    input.touch("moved", 20, 75, 1);
    // The scroll counts from x 80, where the view took over, not from the first contact at 95: 80
    // - 20 = 60.
    EXPECT_DOUBLE_EQ(view->scrollX(), 60);
    EXPECT_DOUBLE_EQ(view->scrollY(), 0) << "not scrollable across y";
    input.touch("moved", -500, 80, 1);
    // Unlimited, the drag would give 80 + 500 = 580. The content is 500 wide in a view of 200, so
    // 300 is the furthest it can go.
    EXPECT_DOUBLE_EQ(view->scrollX(), 300) << "kept within its edge";
    input.touch("ended", -500, 80, 1);
    // No "ended" arrives after the takeover; loseFocusControl is how the probe learns that its
    // touch is over.
    EXPECT_EQ(probe->phases, (std::vector<std::string>{"began", "moved"}));
    // Beyond the view nothing of it takes touches.
    const auto hits = input.hitList({260, 60});
    // The view covers x 40 to 240 and y 20 to 120, so the point (260, 60) misses it only in x.
    EXPECT_EQ(std::find(hits.begin(), hits.end(), view->overlay), hits.end());
}

TEST_F(Indicators, AParallaxIsMadeFromTheStyleRecordItselfWhichItCompletes) {
    auto parallaxStyle = mv::record(
        {{"layers",
          mv::list({mv::record({{"images", mv::list({mv::list({mv::record({{"image", rect(100, 100)}})})})},
                                {"width", 100},
                                {"height", 100}})})}});
    // The name resolves to this very record, not to a copy, which is why the checks below can read
    // the factory's additions through parallaxStyle.
    config->table("parallax")->set("city", parallaxStyle);
    auto parallax = style->newParallax(mv::record({{"style", "city"}}));
    ASSERT_TRUE(parallax);
    EXPECT_EQ(parallax->typeName(), "MVParallax");
    EXPECT_DOUBLE_EQ(parallaxStyle->number("velocity"), 1);
    // The layer's record now holds the display group built for it, so the style record carries
    // live state of this parallax and is no longer plain configuration.
    EXPECT_TRUE(parallaxStyle->table("layers")->table(1)->get("group").isObject());
    EXPECT_EQ(parallax->numChildren(), 1u);
    EXPECT_NE(failure([&] { (void)style->newParallax(mv::record({{"style", "none"}})); }), "");
}

}  // namespace
