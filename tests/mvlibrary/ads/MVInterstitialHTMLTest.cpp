/*
 * Tests an interstitial that fetches an HTML page, stores it in the temporary folder and shows it
 * in a native web panel with a close button. A loopback server plays the ad server and records the
 * requests, while the rig collects the module's answers, clicks and closes. The usual order is
 * init with the request settings, display on if a popup is wanted, a request to show, then HTTP
 * and frames stepped together until nothing is pending. A stored page serves later requests for as
 * long as its file exists. The last test covers a module whose operations do nothing.
 */
#include "mvlibrary/ads/MVInterstitialHTML.h"

#include "mvlibrary/ads/AdsRig.h"
#include "mvlibrary/ads/MVInterstitialModule.h"
#include "mvlibrary/core/MVScreenDimensions.h"
#include "platform/device/NativeUI.h"
#include "platform/device/SystemInfo.h"
#include "platform/input/Input.h"
#include "platform/io/Files.h"
#include "support/LoopbackServer.h"

#include <gtest/gtest.h>

namespace {

using mvlibrary::ads::MVInterstitialHTML;
using testing_support::LoopbackServer;

// Must not be empty, because an empty reply counts as a failed ad.
const std::string kPage = "<html><body><a href=\"http://example.org/x\">x</a></body></html>";

// The server outlives the engine, so the engine's open connections close before the server stops.
// Each rig has its own temporary folder, so tests running side by side do not share the page file.
struct ServerFirst {
    // These are held in a base class because bases are built before a class's own members, and the
    // engine's options already need the folder's path.
    LoopbackServer server;
    testing_support::TempDir temporary;
};

// The module over a loopback server; the resources are the source tree, for the close button.
struct HtmlRig : ServerFirst, testing_support::AdsRig {
    // The options come from a lambda run while the bases are being built. It may read the
    // temporary folder only because ServerFirst is listed ahead of AdsRig; the other order would
    // use a folder that does not exist yet.
    HtmlRig()
        : AdsRig([this] {
              platform::EngineOptions o;
              o.resourceDir = ZAVRU_RESOURCE_DIR;
              o.temporaryDir = temporary.path();
              return o;
          }()) {
        // The default reply; a test changes it by calling on() again for the same path.
        server.on("/ad", {200, kPage});
        ad = std::dynamic_pointer_cast<MVInterstitialHTML>(
            mvlibrary::ads::loadAdNetworkModule(engine, "MVAds.MVInterstitialHTML"));
    }
    std::shared_ptr<MVInterstitialHTML> ad;
    int clicks = 0, closes = 0;
    // Gets one entry per answered request, so its size shows how many have been answered and when.
    std::vector<bool> answers;

    // The extra text follows the address directly, so it must bring its own leading comma.
    void init(const std::string& extra = "") {
        (void)ad->init(
            testing_support::params(R"({"requestUrl": ")" + server.url("/ad") + "\"" + extra + "}"),
            [this] { ++clicks; }, [this] { ++closes; });
    }
    void show() {
        ad->showInterstitial("HomeScreen", [this](bool loaded) { answers.push_back(loaded); });
    }
    // Replies travel over real sockets, so frames alone would not bring them in; each round polls
    // HTTP and then runs a frame. The round limit keeps a stuck request from hanging the test, and
    // running out is not reported.
    template <class F>
    void runUntil(F done, int rounds = 200) {
        for (int i = 0; i < rounds && !done(); ++i) {
            engine.http().poll(20);
            engine.runFrame();
        }
    }
    void settle() {
        runUntil([&] { return engine.http().pending() == 0; });
        // Two more frames let work that the reply set off finish. With nothing pending, these are
        // all that run.
        engine.runFrames(2);
    }
    std::string pageFile() {
        return platform::files::read(
                   engine.folders().path("interstitialHTML.html", platform::Folder::Temporary))
            .value_or("<none>");
    }
};

TEST(InterstitialHTML, ValuesTravelEncodedInAQueryAndAsTheyStandInAPost) {
    struct Case {
        const char* name;
        std::string value, query;
    };
    // The query column follows form encoding: a blank becomes +, a line break becomes the pair CR
    // LF, and an accented letter is escaped byte by byte, so the two UTF-8 bytes of the é give two
    // escapes.
    const std::vector<Case> cases = {
        {"blank", "a b", "a+b"},
        {"ampersand", "a&b", "a%26b"},
        {"line break", "a\nb", "a%0D%0Ab"},
        {"accent", "\xC3\xA9", "%C3%A9"},
        {"tilde", "~", "%7E"},
        {"letters and digits", "Az09", "Az09"},
    };
    for (const auto& c : cases) {
        for (const bool post : {false, true}) {
            HtmlRig rig;
            // Built as a table and not from JSON text, so the line break needs no escaping on its
            // way in.
            mv::TablePtr params = mv::record(
                {{"requestUrl", rig.server.url("/ad")}, {"requestParams", mv::record({{"q", c.value}})}});
            if (post) params->set("requestType", "POST");
            (void)rig.ad->init(params);
            rig.show();
            rig.settle();
            const auto requests = rig.server.requests();
            ASSERT_EQ(requests.size(), 1u) << c.name;
            if (post) {
                EXPECT_EQ(requests[0].method, "POST") << c.name;
                // For "a&b" the body is q=a&b& while the query is q=a%26b&. The ampersand after
                // the pair is there in both, even though no other pair follows.
                EXPECT_EQ(requests[0].body, "q=" + c.value + "&") << c.name;
                EXPECT_EQ(requests[0].header("Content-Type"), "application/x-www-form-urlencoded");
                EXPECT_EQ(requests[0].header("Accept"), "text/html");
            } else {
                EXPECT_EQ(requests[0].method, "GET") << c.name;
                EXPECT_EQ(requests[0].query, "q=" + c.query + "&") << c.name;
            }
            // Display is off here, and the answer is still true: it reports that a page was
            // obtained, not that one was shown.
            EXPECT_EQ(rig.answers, std::vector<bool>{true}) << c.name;
        }
    }
}

TEST(InterstitialHTML, TheQueryMarkStandsWithoutParametersAndAnAddressWithAQueryGetsAnAmpersand) {
    struct Case {
        std::string url, params, expected;
    };
    // What joins address and parameters depends on the address: without a ? one is added, after
    // ?k=v comes an ampersand, and after a bare closing ? comes nothing.
    const std::vector<Case> cases = {
        {"http://h/ad", "{}", "http://h/ad?"},
        {"http://h/ad", R"({"a": "1"})", "http://h/ad?a=1&"},
        {"http://h/ad?k=v", R"({"a": "1"})", "http://h/ad?k=v&a=1&"},
        {"http://h/ad?", R"({"a": "1"})", "http://h/ad?a=1&"},
    };
    for (const auto& c : cases) {
        HtmlRig rig;
        (void)rig.ad->init(testing_support::params(R"({"requestUrl": ")" + c.url + R"(", "requestParams": )" +
                                                   c.params + "}"));
        // Reads the request as it would be sent. No show is asked for, so the host h is not
        // contacted.
        EXPECT_EQ(rig.ad->pageRequest().url, c.expected);
    }
    HtmlRig rig;
    // The address is the one setting that must be present; without it init throws and does not
    // wait for the first request.
    EXPECT_THROW((void)rig.ad->init(testing_support::params(R"({"requestType": "POST"})")),
                 mvlibrary::ads::ConfigurationError);
    // The document may name any host, but only a web address.
    for (const char* url : {"file:///etc/passwd", "ftp://h/ad", "h/ad", "javascript:alert(1)"}) {
        EXPECT_THROW(
            (void)rig.ad->init(testing_support::params(R"({"requestUrl": ")" + std::string(url) + "\"}")),
            mvlibrary::ads::ConfigurationError)
            << url;
    }
    // The scheme is matched without regard to case. By contrast, "h/ad" above is refused because
    // it has no scheme at all.
    EXPECT_NO_THROW(
        (void)rig.ad->init(testing_support::params(R"({"requestUrl": "HTTPS://elsewhere.example/ad"})")));
}

TEST(InterstitialHTML, AnEmptyOrFailedReplyAnswersFalseAndShowsNothing) {
    // One reply has a good status and no body, the other a body and a bad status, so success takes
    // both a good status and some content.
    for (const LoopbackServer::Reply& reply :
         {LoopbackServer::Reply{200, ""}, LoopbackServer::Reply{404, "gone"}}) {
        HtmlRig rig;
        rig.server.on("/ad", reply);
        rig.init();
        rig.ad->interstitialEnabled(true);
        rig.show();
        rig.settle();
        EXPECT_EQ(rig.answers, std::vector<bool>{false}) << reply.status;
        EXPECT_EQ(rig.ad->interstitial(), nullptr);
        EXPECT_EQ(rig.ad->webPanel(), 0);
        // One message means one attempt: a failed fetch is not retried.
        EXPECT_EQ(rig.countPrinted("Requesting new ad"), 1u);
        EXPECT_EQ(rig.countPrinted("---- Displaying ----"), 0u);
    }
}

TEST(InterstitialHTML, AfterOnePreloadEveryRequestAnswersAtOnceWithoutFetching) {
    HtmlRig rig;
    rig.init();
    rig.ad->interstitialEnabled(true);
    rig.ad->cacheScreen("HomeScreen");
    rig.settle();
    ASSERT_TRUE(rig.ad->cached());
    EXPECT_EQ(rig.pageFile(), kPage);
    // The server now offers a different page, so a second fetch would show up both in the stored
    // file and in the number of requests.
    rig.server.on("/ad", {200, "<html>another</html>"});
    for (int i = 1; i <= 3; ++i) {
        rig.show();
        // Checked before any polling or frame, so the answer can only have come from within the
        // call.
        EXPECT_EQ(rig.answers.size(), static_cast<std::size_t>(i)) << "answered before returning";
        EXPECT_NE(rig.ad->webPanel(), 0);
        rig.settle();
    }
    EXPECT_EQ(rig.answers, (std::vector<bool>{true, true, true}));
    EXPECT_EQ(rig.server.requests().size(), 1u);
    EXPECT_EQ(rig.countPrinted("Loading from cache"), 3u);
    EXPECT_EQ(rig.countPrinted("---- Displaying ----"), 3u);
    EXPECT_EQ(rig.pageFile(), kPage);
}

TEST(InterstitialHTML, AStoredPageWhoseFileWentIsFetchedAgain) {
    HtmlRig rig;
    rig.init();
    rig.ad->cacheScreen("HomeScreen");
    rig.settle();
    ASSERT_TRUE(rig.ad->cached());
    // The module has just reported the page as cached, so the next request must look for the file
    // itself and not rely on that state.
    std::remove(rig.engine.folders().path("interstitialHTML.html", platform::Folder::Temporary).c_str());
    rig.show();
    // Nothing is answered during the call this time, because the module has gone back to fetching.
    EXPECT_TRUE(rig.answers.empty());
    rig.settle();
    EXPECT_EQ(rig.answers, std::vector<bool>{true});
    // One request for the preload and one for the replacement.
    EXPECT_EQ(rig.server.requests().size(), 2u);
    EXPECT_EQ(rig.pageFile(), kPage);
}

TEST(InterstitialHTML, WithDisplayOffThePageIsStoredButNotShown) {
    HtmlRig rig;
    rig.init();
    // Display was not switched on after init, so this also shows that off is the starting state.
    rig.show();
    rig.settle();
    EXPECT_EQ(rig.answers, std::vector<bool>{true});
    EXPECT_EQ(rig.pageFile(), kPage);
    EXPECT_EQ(rig.ad->interstitial(), nullptr);
    EXPECT_EQ(rig.ad->webPanel(), 0);
}

TEST(InterstitialHTML, ThePopupSitsInsideTheEdgesAndALinkClosesAsClickedThenOpensTenMsLater) {
    HtmlRig rig;
    rig.init();
    rig.ad->interstitialEnabled(true);
    rig.show();
    rig.settle();
    auto& ui = rig.engine.nativeUI();
    const std::int64_t panel = rig.ad->webPanel();
    ASSERT_NE(panel, 0);
    ASSERT_NE(rig.ad->interstitial(), nullptr);
    const auto s = mvlibrary::screen::currentScreen(rig.engine);
    const mv::TablePtr frame = ui.webPanelFrame(panel);
    ASSERT_NE(frame, nullptr);
    // The popup leaves 22 units free on all four sides, hence 44 less in width and height: on a
    // screen 320 wide it spans 22 to 298, which is 276.
    EXPECT_DOUBLE_EQ(frame->number("x"), s.screenLeft + 22);
    EXPECT_DOUBLE_EQ(frame->number("y"), s.screenTop + 22);
    EXPECT_DOUBLE_EQ(frame->number("width"), s.screenWidth - 44);
    EXPECT_DOUBLE_EQ(frame->number("height"), s.screenHeight - 44);
    EXPECT_EQ(ui.webPanelUrl(panel), "interstitialHTML.html");

    // A local file outside the temporary folder is refused and closes nothing.
    ui.followLink(panel, "file:///etc/passwd");
    // The frames give a wrongly accepted link time to take effect before the panel is checked.
    rig.engine.runFrames(2);
    EXPECT_TRUE(ui.isWebPanelOpen(panel));
    EXPECT_EQ(rig.clicks, 0);

    ui.followLink(panel, "http://example.org/x");
    // This delivers the link without advancing game time, so neither the click nor the opened
    // address may be there yet.
    ui.poll();
    EXPECT_EQ(rig.clicks, 0);
    EXPECT_TRUE(rig.engine.services().openedUrls().empty());
    // Three frames are 50 ms, enough for the 10 ms delay to pass.
    rig.engine.runFrames(3);
    EXPECT_EQ(rig.clicks, 1);
    // Following a link is reported as a click alone; the close callback stays quiet though the
    // panel goes away.
    EXPECT_EQ(rig.closes, 0);
    EXPECT_EQ(rig.engine.services().openedUrls(), std::vector<std::string>{"http://example.org/x"});
    EXPECT_FALSE(ui.isWebPanelOpen(panel));
    EXPECT_EQ(rig.ad->interstitial(), nullptr);
}

TEST(InterstitialHTML, TheCloseButtonClosesAsNotClicked) {
    HtmlRig rig;
    rig.init();
    rig.ad->interstitialEnabled(true);
    rig.show();
    rig.settle();
    ASSERT_NE(rig.ad->interstitial(), nullptr);
    const auto s = mvlibrary::screen::currentScreen(rig.engine);
    // A touch on the veil is swallowed.
    rig.engine.input().touch("began", s.centerX, s.centerY);
    rig.engine.input().touch("ended", s.centerX, s.centerY);
    EXPECT_NE(rig.ad->interstitial(), nullptr);
    // The popup covers the button's lower-left quarter, as a native popup would.
    rig.engine.input().touch("began", s.screenRight - 10, s.screenTop + 10);
    // Ten units in from the corner lies within the 22-unit margin beside the popup, so the touch
    // reaches the button and not the web panel.
    rig.engine.input().touch("ended", s.screenRight - 10, s.screenTop + 10);
    rig.engine.runFrames(2);
    EXPECT_EQ(rig.ad->interstitial(), nullptr);
    EXPECT_EQ(rig.ad->webPanel(), 0);
    EXPECT_EQ(rig.closes, 1);
    EXPECT_EQ(rig.clicks, 0);
}

TEST(InterstitialModule, EveryOperationDoesNothing) {
    testing_support::AdsRig rig;
    auto module = std::dynamic_pointer_cast<mvlibrary::ads::MVInterstitialModule>(
        mvlibrary::ads::loadAdNetworkModule(rig.engine, "MVAds.MVInterstitialModule"));
    ASSERT_NE(module, nullptr);
    int calls = 0;
    // No value is a third result beside true and false: the module does not say whether set-up
    // worked.
    EXPECT_EQ(module->init(
                  nullptr, [&] { ++calls; }, [&] { ++calls; }),
              std::nullopt);
    // A caller waiting for this callback gets no answer, not even false.
    module->showInterstitial("HomeScreen", [&](bool) { ++calls; });
    module->cacheScreen("HomeScreen");
    module->adsEnabled(true);
    module->interstitialEnabled(true);
    // Rules out a delayed callback as well as an immediate one.
    rig.engine.runFrames(5);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(rig.engine.stage()->numChildren(), 0u);
}

}  // namespace
