/*
 * Checks web panels from the script event or call that opens or steers them to the pixels on the
 * screen. A panel is opened through NativeUI, its page is loaded and laid out while frames run,
 * and its listener hears of loads, links and errors; a false answer to a link keeps the panel
 * where it is. PageRig records those events as short strings and reads pixels back from the
 * renderer. The tests share an order: write the page or set up the server, open the panel, run
 * frames, then look at the page, the events or the picture.
 */
#include "platform/app/Engine.h"
#include "platform/device/AlertPanel.h"
#include "platform/device/NativeUI.h"
#include "platform/device/PageLimits.h"
#include "platform/device/WebPages.h"
#include "platform/display/DisplayFactory.h"
#include "platform/input/Input.h"
#include "platform/input/InputScript.h"
#include "platform/io/Files.h"
#include "platform/io/Http.h"
#include "support/LoopbackServer.h"
#include "support/Picture.h"
#include "support/TempDir.h"

#include <SDL_image.h>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

using namespace platform;

namespace {

TEST(StoreLinks, TheDesktopOpensAStoreAppsLinkAsTheStoresWebPage) {
    // The three ways through the conversion: a market address keeps its whole query behind the
    // store's web address, an itms-apps address only changes its scheme, and an ordinary web
    // address passes unchanged.
    const std::pair<const char*, const char*> cases[] = {
        {"market://details?id=net.vexa.game&ref=x",
         "https://play.google.com/store/apps/details?id=net.vexa.game&ref=x"},
        {"itms-apps://itunes.apple.com/app/id947310265", "https://itunes.apple.com/app/id947310265"},
        {"https://example.org/page", "https://example.org/page"},
    };
    for (const auto& [link, page] : cases)
        EXPECT_EQ(NativeUI::storePageUrl(std::string_view(link)), page) << link;

    // services comes first because ui is built on it; the opened address is read back from there.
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
    // A panel below the one under test. Its listener records nothing, so the scripted events show
    // up in seen only if they reach the panel opened last.
    engine.nativeUI().openWebPanel("file:///a.html", "", nullptr, [](const mv::TablePtr&) { return true; });
    const auto id = engine.nativeUI().openWebPanel("page.html", "", nullptr, [&](const mv::TablePtr& e) {
        // An event without an error code prints 0.000000, and a failed load has an empty type,
        // which is why its expected line begins with a space.
        seen.push_back(e->string("type") + " " + e->string("url") + " " +
                       std::to_string(e->number("errorCode")) + " " + e->string("errorMessage"));
        // Refusing the link is what keeps page.html as the panel's address after the scripted
        // vexa:close.
        return false;
    });
    engine.input().play(*script);
    // Four frames take in the scripted events of frames 2 and 3.
    engine.runFrames(4);
    // The panel names no folder to find its page in: the load fails at once, as a missing file.
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "loaded page.html 0.000000 ",
                        " page.html -1100.000000 The requested URL was not found on this server.",
                        "link vexa:close 0.000000 ", " page.html -1009.000000 offline"}));
    EXPECT_EQ(engine.nativeUI().webPanelUrl(id), "page.html") << "the listener refused the link";

    // A web event needs a url or an error code, and its message has to be a string. The error
    // counts events from 1, so the only event in the list is event 1.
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
    // The panel spans x from 0 to 480 and y from 44 to 44 + 276 = 320; the checks leave half a
    // unit for the outline.
    EXPECT_LE(drawn.yMin, 44.5);
    EXPECT_GE(drawn.xMax, 479.5);
    const auto before = engine.stage()->numChildren();
    engine.nativeUI().closeWebPanel(id);
    // The frame is taken off the stage while a frame runs, so the children are counted only after
    // this one.
    engine.runFrame();
    EXPECT_EQ(engine.stage()->numChildren(), before - 1) << "the frame goes with its panel";
}

}  // namespace

namespace {

using testing_support::LoopbackServer;

// An engine with its own documents folder and a log of what its panels' listeners heard. The
// listener made in open() keeps this, so the rig must not be moved while a panel is open.
struct PageRig {
    testing_support::TempDir documents;
    std::unique_ptr<Engine> engine;
    std::vector<std::string> events;

    explicit PageRig(std::string serviceUrl = "") {
        EngineOptions options;
        options.documentsDir = documents.path();
        options.serviceUrl = std::move(serviceUrl);
        engine = std::make_unique<Engine>(options);
    }
    std::int64_t open(const std::string& url, const std::string& base, mv::TablePtr frame,
                      std::function<bool(const std::string&)> allow = nullptr) {
        return engine->nativeUI().openWebPanel(
            url, base, std::move(frame), [this, allow](const mv::TablePtr& e) {
                const std::string type = e->string("type");
                // An error is told by its numeric errorCode, not by its type, and is logged as the
                // bare code, for example "error -1100"; other events are logged as type and
                // address.
                events.push_back(e->get("errorCode").isNumber()
                                     ? "error " + std::to_string(static_cast<int>(e->number("errorCode")))
                                     : type + " " + e->string("url"));
                // Only a link can be refused, and only when the test passed an allow function;
                // without one each link is followed.
                return type != "link" || !allow || allow(e->string("url"));
            });
    }
    // Frames until the panel's page of that address is ready (the loopback server answers at once).
    bool waitForPage(std::int64_t id, const std::string& address) {
        // Bounded to 400 rounds, so a page that never comes gives false instead of a hang. The
        // address is compared too, since after a followed link the panel may still hold its
        // earlier page.
        for (int i = 0; i < 400; ++i) {
            engine->runFrame();
            const auto* page = engine->webPages().page(id);
            if (page && page->address == address) return true;
            engine->http().poll(5);
        }
        return false;
    }
    // 0xRRGGBBAA at a content point of the drawn frame.
    std::uint32_t pixel(double x, double y) {
        // Draws first, so the pixel shows the state after the last frame that ran.
        engine->render();
        const ScreenMetrics m = engine->screen();
        // Content units become window pixels by taking off the screen's origin and multiplying by
        // its scale: with origin 0 and scale 2, the point (50, 25) is read at pixel (100, 50).
        return engine->renderer().pixel(static_cast<int>((x - m.originX) * m.scale),
                                        static_cast<int>((y - m.originY) * m.scale));
    }
};

mv::TablePtr frameOf(double x, double y, double w, double h, bool background = true) {
    return mv::record({{"x", x}, {"y", y}, {"width", w}, {"height", h}, {"hasBackground", background}});
}

TEST(WebPanelPages, APageOfThePanelsFolderIsDrawnInItsPlaceAndItsLinksFollowClicks) {
    PageRig rig;
    const std::string temp = rig.engine->folders().path(Folder::Temporary);
    ASSERT_TRUE(files::write(temp + "/card.html",
                             R"(<body style="margin:0;background:#ffffff">
                <a href="second.html" style="display:block;width:100px;height:60px;background:#e01020"></a>
                <img src="dot.png" width="50" height="50"></body>)"));
    // The picture's colour is given with alpha first, while pixel() returns alpha last: 0xFF10A030
    // here is 0x10A030FF in the check below.
    ASSERT_TRUE(files::write(temp + "/dot.png", testing_support::pngOf(2, 2, 0xFF10A030)));
    // The query is no part of the file name: card.html?17 finds card.html, yet the event reports
    // the address as it was given.
    const auto id = rig.open("card.html?17", "TemporaryDirectory", frameOf(40, 30, 300, 200));
    rig.engine->runFrame();
    ASSERT_NE(rig.engine->webPages().page(id), nullptr) << "a local page is ready in the frame it is opened";
    // Offsets are from the panel's corner at (40, 30). The link block is 100 by 60, so (50, 30) is
    // its centre; the 50 by 50 picture starts below it, with its centre at (25, 60 + 25).
    EXPECT_EQ(rig.pixel(40 + 50, 30 + 30), 0xE01020FFu) << "the red link block";
    EXPECT_EQ(rig.pixel(40 + 25, 30 + 60 + 25), 0x10A030FFu) << "the picture below it";
    EXPECT_EQ(rig.pixel(40 + 250, 30 + 150), 0xFFFFFFFFu);
    EXPECT_TRUE(rig.engine->services().openedUrls().empty());

    // Both touches at the same point make a click on the link block, and its relative address is
    // resolved against the page's folder.
    rig.engine->input().touch("began", 40 + 50, 30 + 30);
    rig.engine->input().touch("ended", 40 + 50, 30 + 30);
    rig.engine->runFrame();
    EXPECT_EQ(rig.events,
              (std::vector<std::string>{"loaded card.html?17", "link file://" + temp + "/second.html"}));
    EXPECT_EQ(rig.engine->nativeUI().webPanelUrl(id), "file://" + temp + "/second.html");
    // second.html was never written. The link is followed in the frame before, and the failure is
    // heard in this one.
    rig.engine->runFrame();
    EXPECT_EQ(rig.events.back(), "error " + std::to_string(WebPages::kFileDoesNotExist))
        << "a page that is not there fails the load";
}

TEST(WebPanelPages, APanelWithoutBackgroundLetsTheScreenShowWhereThePagePaintsNothing) {
    PageRig rig;
    // A blue sheet over the whole 480 by 320 stage, so that blue inside the panel means the page
    // left that place unpainted.
    auto under = rig.engine->display().newRect(240, 160, 480, 320);
    under->setFillColor(0, 0, 1);
    const std::string temp = rig.engine->folders().path(Folder::Temporary);
    ASSERT_TRUE(files::write(
        temp + "/webview.html",
        R"(<body style="margin:0"><div style="width:100px;height:50px;background:#00ff00"></div></body>)"));
    rig.open("webview.html?1", "TemporaryDirectory", frameOf(0, 0, 320, 50, false));
    rig.engine->runFrame();
    // Both points lie in the 320 by 50 panel, but the green block is only 100 wide: x 50 hits it
    // and x 250 falls beside it.
    EXPECT_EQ(rig.pixel(50, 25), 0x00FF00FFu);
    EXPECT_EQ(rig.pixel(250, 25), 0x0000FFFFu);
}

TEST(WebPanelPages, OnlyTheAllowedFilesAreRead) {
    PageRig rig;
    testing_support::TempDir elsewhere;
    ASSERT_TRUE(files::write(elsewhere / "secret.html", "<p>secret</p>"));
    const std::string temp = rig.engine->folders().path(Folder::Temporary);
    // The link itself lies in the allowed folder and only its target is outside, so a check of the
    // path's text alone would let it through.
    std::filesystem::create_symlink(elsewhere / "secret.html", temp + "/link.html");
    // Three ways out of the folder: an absolute address elsewhere, a climb with "..", and the
    // symbolic link, the last one tried both by its bare name and by its full address.
    const std::string refused[] = {"file://" + elsewhere.path() + "/secret.html", "../secret.html",
                                   "file://" + temp + "/../../secret.html", "link.html",
                                   "file://" + temp + "/link.html"};
    for (const auto& address : refused) {
        const auto id = rig.open(address, "TemporaryDirectory", frameOf(0, 0, 100, 100));
        rig.engine->runFrame();
        EXPECT_EQ(rig.engine->webPages().page(id), nullptr) << address;
        rig.engine->nativeUI().closeWebPanel(id);
    }
}

TEST(WebPanelPages, AWebPageIsRequestedAndDrawnWithItsPicturesAndItsOwnHostOnly) {
    LoopbackServer server;
    // One picture comes from the page's own host and one from another; only the first may be
    // requested.
    server.on("/more/", {.body = R"(<body style="margin:0"><div style="height:40px;background:#2040c0"></div>
        <img src="pic.png" width="20" height="20"><img src="http://localhost:1/far.png"></body>)",
                         .contentType = "text/html"});
    server.on("/more/pic.png",
              {.body = testing_support::pngOf(1, 1, 0xFFF0C000), .contentType = "image/png"});
    server.on("/more/next",
              {.body = "<body style='margin:0;background:#00ff00'></body>", .contentType = "text/html"});
    // The server is made the service host here, which is what lets its pages load inside the
    // panel. Without it the same kind of address goes to the browser, as the next test shows.
    PageRig rig(server.url(""));
    const std::string address = server.url("/more/?from=zavru");
    const auto id = rig.open(address, "", frameOf(0, 44, 480, 276));
    ASSERT_TRUE(rig.waitForPage(id, address));
    EXPECT_TRUE(rig.engine->services().openedUrls().empty())
        << "the page is shown in the window, not the browser";
    // The panel starts at y 44 and the block is 40 high, so 44 + 20 is its middle; the 20 by 20
    // picture follows at 44 + 40, with its centre 10 further down.
    EXPECT_EQ(rig.pixel(240, 44 + 20), 0x2040C0FFu);
    EXPECT_EQ(rig.pixel(10, 44 + 40 + 10), 0xF0C000FFu);
    EXPECT_EQ(rig.engine->webPages().page(id)->pictures.size(), 1u) << "no picture from another host";
    // One request for the page and one for pic.png.
    EXPECT_EQ(server.requests().size(), 2u);

    rig.engine->nativeUI().followLink(id, server.url("/more/next"));
    // Waits for the new address, because the first page may still be in place for some frames.
    ASSERT_TRUE(rig.waitForPage(id, server.url("/more/next")));
    EXPECT_EQ(rig.pixel(240, 200), 0x00FF00FFu) << "a link on the same host loads in the panel";

    rig.engine->nativeUI().followLink(id, "https://elsewhere.example/page");
    rig.engine->runFrames(2);
    EXPECT_EQ(rig.engine->services().openedUrls(), std::vector<std::string>{"https://elsewhere.example/page"})
        << "another host's page goes to the browser";
    // Handing a link to the browser leaves the panel on the page it had.
    EXPECT_EQ(rig.engine->webPages().page(id)->address, server.url("/more/next"));
}

TEST(WebPanelPages, AWebPageOfAnyOtherHostGoesToTheBrowserAndIsNotFetched) {
    LoopbackServer server;
    server.on("/page", {.body = "<p>x</p>", .contentType = "text/html"});
    PageRig rig;  // no service host: the program contacts none
    const auto id = rig.open(server.url("/page"), "", frameOf(0, 0, 100, 100));
    rig.engine->runFrames(3);
    EXPECT_EQ(rig.engine->services().openedUrls(), std::vector<std::string>{server.url("/page")});
    // Nothing may reach the server, not even a request whose answer is then dropped.
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(rig.engine->webPages().page(id), nullptr);
}

TEST(WebPanelPages, AHostThatDoesNotAnswerFailsTheLoad) {
    int port = 0;
    {
        // Taken from a server that ends with this block, so that a connection to the port finds
        // nobody listening.
        LoopbackServer gone;
        port = gone.port();
    }
    PageRig rig("http://127.0.0.1:" + std::to_string(port));
    const auto id =
        rig.open("http://127.0.0.1:" + std::to_string(port) + "/moregames/", "", frameOf(0, 0, 10, 10));
    // Two events are awaited, as the load is announced before its failure is reported.
    for (int i = 0; i < 400 && rig.events.size() < 2; ++i) {
        rig.engine->runFrame();
        rig.engine->http().poll(5);
    }
    EXPECT_EQ(rig.events.back(), "error " + std::to_string(WebPages::kCannotConnect));
    EXPECT_EQ(rig.engine->webPages().page(id), nullptr);
}

TEST(WebPanelPages, APageBeyondItsLimitsFailsItsLoadAndTheNextPageShows) {
    PageRig rig;
    // Changes a copy of the current limits, so the ones not named here keep their values.
    PageLimits limits = rig.engine->webPages().limits();
    limits.timeMs = 300;  // the stalling page meets its deadline soon
    rig.engine->webPages().setLimits(limits);
    const std::string temp = rig.engine->folders().path(Folder::Temporary);
    const auto repeat = [](const std::string& s, int n) {
        std::string out;
        for (int i = 0; i < n; ++i)
            out += s;
        return out;
    };
    std::string huge = testing_support::pngOf(2, 2, 0xFF000000);
    // In a PNG file the width and height stand at bytes 16 to 23, highest byte first: 0, 0, 0x10,
    // 0 is 0x1000 = 4096. The file stays tiny and only its header claims the large size.
    const unsigned char side[8] = {0, 0, 0x10, 0, 0, 0, 0x10, 0};  // claims 4096 x 4096
    huge.replace(16, 8, reinterpret_cast<const char*>(side), 8);
    ASSERT_TRUE(files::write(temp + "/big.png", huge));
    // Each page strains something else: nesting 10000 tables deep, a selector of 40 nested divs
    // matched against 50 of them, cells spanning a thousand million rows and columns, and three
    // addresses of the large picture that differ only in their query.
    const std::pair<std::string, std::string> pages[] = {
        {"crash", "<body>" + repeat("<table><tr><td>", 10000) + "</body>"},
        {"stall",
         "<style>" + repeat("div ", 40) + "{color:red}</style><body>" + repeat("<div>", 50) + "x</body>"},
        {"span", R"(<table><tr><td colspan="1000000000" rowspan="1000000000">a</td></tr></table>)"},
        {"pictures",
         R"html(<img src="big.png?1"><img src="big.png?2"><div style="background:url(big.png?3)">)html"},
    };
    for (const auto& [name, html] : pages) {
        ASSERT_TRUE(files::write(temp + "/" + name + ".html", html));
        // Cleared for each page, so the expected list holds just this panel's load and its
        // failure.
        rig.events.clear();
        const auto id = rig.open(name + ".html", "TemporaryDirectory", frameOf(0, 0, 200, 100));
        rig.engine->runFrames(2);  // the load, then its answer
        EXPECT_EQ(rig.engine->webPages().page(id), nullptr) << name;
        EXPECT_EQ(rig.events,
                  (std::vector<std::string>{"loaded " + name + ".html",
                                            "error " + std::to_string(WebPages::kPageBeyondLimits)}))
            << name;
        rig.engine->nativeUI().closeWebPanel(id);
    }
    // A plain page in the same engine: the four failures before it must not keep later pages from
    // showing.
    ASSERT_TRUE(files::write(temp + "/fine.html", "<body style='margin:0;background:#00ff00'></body>"));
    const auto id = rig.open("fine.html", "TemporaryDirectory", frameOf(0, 0, 200, 100));
    rig.engine->runFrame();
    ASSERT_NE(rig.engine->webPages().page(id), nullptr);
    EXPECT_EQ(rig.pixel(100, 50), 0x00FF00FFu);
}

TEST(WebPanelPages, AFrameLoopThatDoesNotWaitKeepsRunningWhileAPageIsLaidOut) {
    PageRig rig;
    PageLimits limits = rig.engine->webPages().limits();
    limits.timeMs = 1000;
    rig.engine->webPages().setLimits(limits);
    // From here a frame no longer stops until the layout is done, so the result turns up in some
    // later frame.
    rig.engine->webPages().setWaitsForLayout(false);
    const std::string temp = rig.engine->folders().path(Folder::Temporary);
    std::string stall = "<style>";
    for (int i = 0; i < 40; ++i)
        stall += "div ";
    stall += "{color:red}</style><body>";
    for (int i = 0; i < 50; ++i)
        stall += "<div>";
    ASSERT_TRUE(files::write(temp + "/stall.html", stall + "x</body>"));
    ASSERT_TRUE(files::write(temp + "/fine.html", "<body style='margin:0;background:#00ff00'></body>"));
    const auto id = rig.open("stall.html", "TemporaryDirectory", frameOf(0, 0, 200, 100));
    int frames = 0;
    for (; frames < 100000 && rig.events.size() < 2; ++frames) {
        rig.engine->runFrame();
        // The pause gives the layout real time to reach its one second limit; without it the
        // frames could run out first.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // A loop that waited would have both events after two frames, as in the test before, so more
    // than two shows that it went on.
    EXPECT_GT(frames, 2) << "frames went on while the page was laid out";
    EXPECT_EQ(rig.events.back(), "error " + std::to_string(WebPages::kPageBeyondLimits));
    // A page that is fine arrives some frames later.
    rig.engine->nativeUI().followLink(id, "fine.html");
    // Asks for the page itself and not for an event, since the events of the failed load are still
    // in the list.
    for (int i = 0; i < 100000 && !rig.engine->webPages().page(id); ++i) {
        rig.engine->runFrame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_NE(rig.engine->webPages().page(id), nullptr);
    rig.engine->runFrame();
    EXPECT_EQ(rig.pixel(100, 50), 0x00FF00FFu);
}

TEST(WebPanelPages, WithoutAServiceHostAPanelWithNoPageFailsAsWithoutAConnection) {
    PageRig rig;
    // An empty address and a web address end the same way here: with no service host both report
    // kNotConnected, not the kCannotConnect of a host that stays silent.
    for (const std::string address : {"", "https://example.org/moregames/"}) {
        rig.events.clear();
        const auto id = rig.open(address, "", frameOf(0, 44, 480, 276));
        rig.engine->runFrames(2);
        EXPECT_EQ(rig.events.back(), "error " + std::to_string(WebPages::kNotConnected)) << address;
        EXPECT_EQ(rig.engine->webPages().page(id), nullptr);
        rig.engine->nativeUI().closeWebPanel(id);
    }
}

}  // namespace
