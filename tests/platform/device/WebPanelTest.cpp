#include "platform/app/Engine.h"
#include "platform/device/AlertPanel.h"
#include "platform/device/NativeUI.h"
#include "platform/display/DisplayFactory.h"
#include "platform/input/Input.h"
#include "platform/input/InputScript.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace platform;

namespace {

TEST(StoreLinks, TheDesktopOpensAStoreAppsLinkAsTheStoresWebPage) {
    const std::pair<const char*, const char*> cases[] = {
        {"market://details?id=net.vexa.game&ref=x",
         "https://play.google.com/store/apps/details?id=net.vexa.game&ref=x"},
        {"itms-apps://itunes.apple.com/app/id947310265", "https://itunes.apple.com/app/id947310265"},
        {"https://example.org/page", "https://example.org/page"},
    };
    for (const auto& [link, page] : cases)
        EXPECT_EQ(NativeUI::storePageUrl(std::string_view(link)), page) << link;

    SystemServices services;
    NativeUI ui{services};
    EXPECT_TRUE(ui.openStoreLink("market://details?id=a.b"));
    EXPECT_EQ(services.openedUrls(),
              std::vector<std::string>{"https://play.google.com/store/apps/details?id=a.b"});
}

TEST(WebPanelScript, AWebEventFollowsALinkOrFailsTheLoadOfThePanelOnScreen) {
    std::string error;
    const auto script = parseInputScript(R"([{"frame": 2, "type": "web", "url": "vexa:close"},
        {"frame": 3, "type": "web", "errorCode": -1009, "errorMessage": "offline"}])",
                                         error);
    ASSERT_TRUE(script) << error;
    Engine engine;
    std::vector<std::string> seen;
    engine.nativeUI().openWebPanel("file:///a.html", "", nullptr, [](const mv::TablePtr&) { return true; });
    const auto id = engine.nativeUI().openWebPanel("page.html", "", nullptr, [&](const mv::TablePtr& e) {
        seen.push_back(e->string("type") + " " + e->string("url") + " " +
                       std::to_string(e->number("errorCode")) + " " + e->string("errorMessage"));
        return false;
    });
    engine.input().play(*script);
    engine.runFrames(4);
    EXPECT_EQ(seen, (std::vector<std::string>{"loaded page.html 0.000000 ", "link vexa:close 0.000000 ",
                                              " page.html -1009.000000 offline"}));
    EXPECT_EQ(engine.nativeUI().webPanelUrl(id), "page.html") << "the listener refused the link";

    const std::pair<const char*, const char*> bad[] = {
        {R"([{"time": 0, "type": "web"}])", "event 1: web needs"},
        {R"([{"time": 0, "type": "web", "errorCode": -1, "errorMessage": 3}])", "event 1: web needs"},
    };
    for (const auto& [text, message] : bad) {
        EXPECT_FALSE(parseInputScript(text, error)) << text;
        EXPECT_NE(error.find(message), std::string::npos) << error;
    }
}

TEST(WebPanelDrawing, AnOpenPanelIsAFilledFrameWithItsAddressUntilItCloses) {
    Engine engine;
    const auto id = engine.nativeUI().openWebPanel(
        "file:///more.html", "", mv::record({{"x", 0}, {"y", 44}, {"width", 480}, {"height", 276}}),
        [](const mv::TablePtr&) { return true; });
    engine.runFrame();
    engine.render();
    // The frame covers the panel's place on the stage.
    const Bounds drawn = engine.stage()->contentBounds();
    EXPECT_LE(drawn.yMin, 44.5);
    EXPECT_GE(drawn.xMax, 479.5);
    const auto before = engine.stage()->numChildren();
    engine.nativeUI().closeWebPanel(id);
    engine.runFrame();
    EXPECT_EQ(engine.stage()->numChildren(), before - 1) << "the frame goes with its panel";
}

}  // namespace
