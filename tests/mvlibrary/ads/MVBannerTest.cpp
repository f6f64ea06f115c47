/*
 * Checks the banner manager: which network it asks, how it tracks the request that is out, and how
 * it falls back, rotates and hides. Each request puts a lock on its network, and an answer, a
 * time-out or a hide then moves or removes that lock; the tests drive those events and compare
 * locks and logged calls. The second half covers web banners, where a plug-in's answer event is
 * turned into a page file shown in a native panel. The last test runs that path against a loopback
 * server down to the drawn pixel.
 */
#include "mvlibrary/ads/MVBanner.h"

#include "mvlibrary/ads/AdsManagersRig.h"
#include "mvlibrary/ads/MVAds.h"
#include "platform/core/Events.h"
#include "platform/device/NativeUI.h"
#include "platform/device/SystemInfo.h"
#include "platform/device/WebPages.h"
#include "platform/display/Renderer.h"
#include "platform/io/Files.h"
#include "platform/io/Http.h"
#include "support/LoopbackServer.h"
#include "support/Picture.h"

#include <SDL_image.h>
#include <gtest/gtest.h>
#include <ostream>

namespace {

using mvlibrary::ads::MVBanner;
using testing_support::AdsManagersRig;
using testing_support::json;
using Lock = MVBanner::Lock;

const std::string kNoNetwork =
    "MVAds :: Warning : Trying to display banner from unavailable network or no network enabled";
// Expected when a network answers after its lock has gone, as happens when the time-out came
// first.
const std::string kLate = "MVBanner :: Warning :: Somehow reached an unreachable state (late response)";

struct Banners : AdsManagersRig {
    using AdsManagersRig::AdsManagersRig;
    // Initialised after the base class, which owns the engine the manager is fetched from.
    std::shared_ptr<MVBanner> manager = MVBanner::of(engine);

    // The extra text is pasted into the entry as raw fields, without a leading comma: "weight": 1
    // yields an entry ending in "enabled": true, "weight": 1. Plug-in keys get no fake, because
    // their modules are loaded by name and a test defines them itself.
    void add(const std::string& key, const std::string& extra = "") {
        if (!MVBanner::isPluginKey(key)) fake(key);
        manager->addNetwork(json(R"({"name": ")" + key + R"(", "type": ["banner"], "enabled": true)" +
                                 (extra.empty() ? "" : ", " + extra) + "}"));
    }
    // The network calls since the last look, without the set-up calls.
    std::vector<std::string> calls() {
        // Reading the log also empties it, so tests call this and ignore the result to drop
        // whatever came before the step under test.
        std::vector<std::string> out;
        for (const auto& line : takeLog())
            if (line.find(" init") == std::string::npos) out.push_back(line);
        return out;
    }
    // Works on a copy of the callback. The answer may make the manager request again at once, and
    // the fake would then replace the stored function while it is still running.
    void answer(const std::string& key, bool loaded) {
        auto answer = fake(key)->bannerAnswer;
        ASSERT_TRUE(answer) << key;
        answer(loaded, key);
    }
};

// One row of the lock table: what happens to the request that is out, and what follows.
struct LockCase {
    const char* name;
    // The words are matched one by one in the test body. A misspelt step does nothing but run
    // frames, so a new word needs its own branch there.
    std::vector<std::string> steps;  // show, hide, load, fail, timeout (each followed by a few frames)
    std::vector<std::string> calls;  // the network calls from the first show on
    std::map<std::string, Lock> locks;
    // The network waiting to be asked again once the present lock is settled, or nothing.
    std::optional<std::string> queued;
};

void PrintTo(const LockCase& c, std::ostream* os) {
    *os << c.name;
}

class LockTable : public ::testing::TestWithParam<LockCase> {};

// Plays the steps against two networks and compares three things at the end: the calls made, the
// locks left, and the queued request.
TEST_P(LockTable, EachEventMovesTheLockAsTheTableSays) {
    const LockCase& c = GetParam();
    Banners rig;
    // mopub has the only weight, so the first draw always picks it. adx has just a backfill
    // priority and can come in only after mopub failed or timed out, which makes each row
    // predictable.
    rig.add("mopub", R"("weight": 1, "bannerBackfillPriority": 2)");
    rig.add("adx", R"("bannerBackfillPriority": 1)");
    rig.calls();
    for (const std::string& step : c.steps) {
        if (step == "show") rig.manager->showBanner();
        if (step == "hide") rig.manager->hideBanner();
        if (step == "load") rig.answer("mopub", true);
        if (step == "fail") rig.answer("mopub", false);
        // Goes 100 ms past the limit, so the outcome does not hang on the exact tick at which the
        // timer fires.
        if (step == "timeout") rig.wait(MVBanner::kTimeoutMs + 100);
        if (step == "fail") {
            // The lock must still be there straight after the failing answer. Its handling is
            // deferred by a timer, and the frames below let that timer run.
            EXPECT_FALSE(rig.manager->locks().empty()) << "a failure waits 1 ms";
        }
        rig.frames(3);
    }
    EXPECT_EQ(rig.calls(), c.calls);
    EXPECT_EQ(rig.manager->locks(), c.locks);
    EXPECT_EQ(rig.manager->queued(), c.queued);
}

// Hiding during a request does not remove the lock but marks it Canceled, since the network may
// still answer. If it then loads, the unwanted banner is hidden a second time; if it fails or
// times out, the lock just goes. A show made meanwhile is queued, not sent: in show, hide, show,
// load the calls are show, hide, hide, show, with the last show being the queued one. Backfill
// starts from a Waiting lock and not from a Canceled one.
INSTANTIATE_TEST_SUITE_P(
    Rows, LockTable,
    ::testing::Values(
        LockCase{"WaitingLoaded", {"show", "load"}, {"mopub showBanner"}, {}, {}},
        LockCase{"WaitingFailed",
                 {"show", "fail"},
                 {"mopub showBanner", "mopub hideBanner", "adx showBanner"},
                 {{"adx", Lock::Waiting}},
                 {}},
        LockCase{"WaitingTimedOut",
                 {"show", "timeout"},
                 {"mopub showBanner", "mopub hideBanner", "adx showBanner"},
                 {{"adx", Lock::Waiting}},
                 {}},
        LockCase{"WaitingHidden",
                 {"show", "hide"},
                 {"mopub showBanner", "mopub hideBanner"},
                 {{"mopub", Lock::Canceled}},
                 {}},
        LockCase{
            "WaitingAskedAgain", {"show", "show"}, {"mopub showBanner"}, {{"mopub", Lock::Waiting}}, "mopub"},
        LockCase{"CanceledLoadedWithAQueuedRequest",
                 {"show", "hide", "show", "load"},
                 {"mopub showBanner", "mopub hideBanner", "mopub hideBanner", "mopub showBanner"},
                 {{"mopub", Lock::Waiting}},
                 {}},
        LockCase{"CanceledLoaded",
                 {"show", "hide", "load"},
                 {"mopub showBanner", "mopub hideBanner", "mopub hideBanner"},
                 {},
                 {}},
        LockCase{"CanceledFailedWithAQueuedRequest",
                 {"show", "hide", "show", "fail"},
                 {"mopub showBanner", "mopub hideBanner", "mopub showBanner"},
                 {{"mopub", Lock::Waiting}},
                 {}},
        LockCase{
            "CanceledFailed", {"show", "hide", "fail"}, {"mopub showBanner", "mopub hideBanner"}, {}, {}},
        LockCase{"CanceledTimedOut",
                 {"show", "hide", "timeout"},
                 {"mopub showBanner", "mopub hideBanner"},
                 {},
                 {}},
        LockCase{"CanceledHidden",
                 {"show", "hide", "hide"},
                 {"mopub showBanner", "mopub hideBanner"},
                 {{"mopub", Lock::Canceled}},
                 {}},
        LockCase{"CanceledAskedAgain",
                 {"show", "hide", "show"},
                 {"mopub showBanner", "mopub hideBanner"},
                 {{"mopub", Lock::Canceled}},
                 "mopub"}),
    [](const auto& info) { return std::string(info.param.name); });

// The first round sets no period and so tests the default of 30 s; the second sets 0, which turns
// the rotation off.
TEST(Banner, ALoadedBannerIsReplacedByAFreshDrawAfterTheCyclingPeriodUnlessItIsZero) {
    for (const double period : {30.0, 0.0}) {
        Banners rig;
        rig.manager->setConfiguration(json(period > 0 ? "{}" : R"({"cyclingPeriod": 0})"));
        rig.add("mopub", R"("weight": 1)");
        // Answers inside the request, so the banner counts as loaded immediately and the rotation
        // starts at the show.
        rig.fake("mopub")->answerBannerAtOnce = true;
        rig.calls();
        rig.manager->showBanner();
        // Stops one second short of the period. The next wait of 1100 ms brings the total to 30100
        // ms, just past it, and the second cycle needs a full period again.
        rig.wait(29000);
        EXPECT_EQ(rig.calls(), std::vector<std::string>{"mopub showBanner"}) << period;
        for (int cycle = 0; cycle < 2; ++cycle) {
            rig.wait(cycle == 0 ? 1100 : 30100);
            if (period > 0) {
                EXPECT_EQ(rig.calls(), (std::vector<std::string>{"mopub hideBanner", "mopub showBanner"}))
                    << "a hide and a fresh draw every 30 s";
            } else {
                EXPECT_TRUE(rig.calls().empty()) << "the banner stays until hidden";
            }
        }
    }
}

// Two time-outs overlap here: mopub's has passed and adx's is running. A late answer from mopub
// must not be taken for adx's and disarm its time-out.
TEST(Banner, AnAnswerAfterItsTimeOutWarnsAndLeavesTheBackfillsTimeOutArmed) {
    Banners rig;
    rig.add("mopub", R"("weight": 1, "bannerBackfillPriority": 2)");
    rig.add("adx", R"("bannerBackfillPriority": 1)");
    rig.manager->showBanner();
    rig.wait(MVBanner::kTimeoutMs + 100);
    rig.frames(2);
    ASSERT_EQ(rig.manager->locks(), (std::map<std::string, Lock>{{"adx", Lock::Waiting}}));
    rig.calls();
    // mopub has no lock any more, so its answer is just logged as late, and adx keeps waiting.
    rig.answer("mopub", true);
    EXPECT_EQ(rig.count(kLate), 1u);
    rig.wait(MVBanner::kTimeoutMs + 100);
    rig.frames(2);
    // Once adx has timed out too, the next backfill is mopub with priority 2. Being drawn first
    // does not rule it out from returning once.
    EXPECT_EQ(rig.calls(), (std::vector<std::string>{"adx hideBanner", "mopub showBanner"}))
        << "adx timed out after all, and the first network comes back as its backfill";
}

// A failure after a successful load is treated as the end of the banner: it is hidden and no
// backfill or new draw follows.
TEST(Banner, AFailureReportedWhileTheBannerIsOnScreenHidesItAndEndsTheRotation) {
    Banners rig;
    rig.add("mopub", R"("weight": 1)");
    rig.manager->showBanner();
    rig.answer("mopub", true);
    rig.calls();
    rig.answer("mopub", false);
    rig.frames(2);
    EXPECT_EQ(rig.calls(), std::vector<std::string>{"mopub hideBanner"});
    // Four times the default period of 30 s, long enough for a rotation that was still running to
    // show itself.
    rig.wait(120000);
    EXPECT_TRUE(rig.calls().empty());
}

// Fails each request in turn and records who is asked. Lower priorities go first, so after mopub
// come adx with 1, mopub again with 2 and inmobi with 3. smaato's priority of 0 keeps it out
// altogether.
TEST(Banner, BackfillsGoByPriorityNoneTwiceAndTheFirstNetworkReturnsOnce) {
    Banners rig;
    rig.add("mopub", R"("weight": 1, "bannerBackfillPriority": 2)");
    rig.add("adx", R"("bannerBackfillPriority": 1)");
    rig.add("inmobi", R"("bannerBackfillPriority": 3)");
    rig.add("smaato", R"("bannerBackfillPriority": 0)");
    rig.calls();
    rig.manager->showBanner();
    std::vector<std::string> asked;
    // The bound of six is above the four requests expected, so an endless backfill would show up
    // as extra names instead of a hang.
    for (int i = 0; i < 6; ++i) {
        if (rig.manager->locks().empty()) break;
        // One network at a time holds a lock in this run, so the first key is the one now being
        // asked.
        const std::string key = rig.manager->locks().begin()->first;
        asked.push_back(key);
        rig.answer(key, false);
        rig.frames(2);
    }
    EXPECT_EQ(asked, (std::vector<std::string>{"mopub", "adx", "mopub", "inmobi"}));
    EXPECT_TRUE(rig.manager->backfillList().empty()) << "the rotation rests";
}

// A weight of 0 registers a network but keeps it out of the draw, which leaves nothing to ask and
// no lock behind.
TEST(Banner, AnEmptyDrawAndAnUnknownNetworkSayWhyNothingIsRequested) {
    Banners rig;
    rig.add("mopub", R"("weight": 0)");
    rig.manager->showBanner();
    EXPECT_EQ(rig.count(kNoNetwork), 1u);
    EXPECT_TRUE(rig.manager->locks().empty());
    rig.add("nosuch");
    // A disabled entry is passed over even with a weight, so the final count of one is mopub
    // alone.
    rig.manager->addNetwork(json(R"({"name": "adx", "type": ["banner"], "enabled": false, "weight": 1})"));
    EXPECT_EQ(rig.count("Warning :: MVAds :: Couldn't find module for network \tnosuch"), 1u);
    EXPECT_EQ(rig.manager->networks().size(), 1u);
}

// With debug mode on, adding mopub registers the placeholder in its place, and even a request that
// names mopub goes to it.
TEST(Banner, DebugModeShowsOnlyThePlaceholder) {
    Banners rig;
    rig.fake("dummyBanner")->answerBannerAtOnce = true;
    // Has to come before the add, because the mode decides at registration which module is taken.
    rig.manager->setDebugMode(true);
    rig.add("mopub", R"("weight": 1)");
    EXPECT_EQ(rig.count("MVBanner :: Warning :: Banner in Debug Mode, will load only Dummy Module"), 1u);
    rig.calls();
    rig.manager->showBanner("mopub");
    EXPECT_EQ(rig.calls(), std::vector<std::string>{"dummyBanner showBanner"});
    EXPECT_EQ(rig.manager->networks().at("dummyBanner").weight, 100);
}

// A web-banner plug-in that answers each request with the event a test prepared.
class FakePlugin final : public mvlibrary::ads::WebBannerPlugin {
public:
    explicit FakePlugin(platform::Engine& engine) : engine_(engine) {}
    void init(const mv::TablePtr& params) override { this->params = params; }
    // Takes the MediationHost global as it stands at the moment of the request, so a test can see
    // what a plug-in would find there. With a prepared reply the answer arrives inside the call;
    // without one the request stays open until the test calls respond.
    void requestAd() override {
        ++requests;
        host = engine_.globals().table("MediationHost");
        if (reply) engine_.runtime().dispatchEvent(reply);
    }
    void respond(mv::TablePtr event) { engine_.runtime().dispatchEvent(event); }
    mv::TablePtr params, reply, host;
    int requests = 0;

private:
    platform::Engine& engine_;
};

// Builds the event a plug-in sends. Leaving out source is allowed: the manager then takes the
// answer as coming from the network it is currently asking.
mv::TablePtr adResponse(std::initializer_list<std::pair<mv::Value, mv::Value>> fields) {
    auto event = platform::makeEvent(mvlibrary::ads::kMediatedAdResponse);
    for (const auto& [k, v] : fields)
        event->set(k, v);
    return event;
}

struct WebBanners : Banners {
    std::shared_ptr<FakePlugin> plugin = std::make_shared<FakePlugin>(engine);
    WebBanners() {
        // A fixed clock makes the page address predictable. The fraction shows that it is cut to
        // whole seconds: 1700000000.75 becomes ?1700000000.
        engine.wallClock().pin(1700000000.75);
        // The module must be defined before the network is added, since adding it loads the
        // plug-in. The lambda holds its own reference to the same fake that the tests inspect.
        engine.modules().define("mvlibrary.MVAds.MVMediation.mediated_tapit",
                                [p = plugin](platform::Engine&) { return mv::Value(p); });
    }
    // Returns the page last written for the panel, or a marker when no file exists, so a test can
    // tell that nothing was written.
    std::string page() {
        const auto text =
            platform::files::read(engine.folders().location(platform::Folder::Temporary) + "/webview.html");
        return text ? *text : "<none>";
    }
};

// Goes through the whole image case: parameters reach init, the answer becomes a styled page on
// disk, and the panel opens on it.
TEST(WebBanner, AnImageAdBecomesTheStyledPageInAPanelAtTheAnchorMovedPoint) {
    WebBanners rig;
    rig.add("mediated_tapit", R"("weight": 1, "networkParams": {"zone": "7"})");
    EXPECT_EQ(rig.plugin->params->string("zone"), "7");
    // The click address holds an ampersand and single quotes on purpose. The page puts it in a
    // single-quoted attribute, so these must come out as entities or the attribute would end
    // early.
    rig.plugin->reply = adResponse({{"available", true},
                                    {"source", "mediated_tapit"},
                                    {"adUrl", "https://ads.example/click?a=1&b='x'"},
                                    {"imageUrl", "https://ads.example/i.png"}});
    rig.manager->setBannerPosition(160, 480);
    rig.manager->setAnchorPoint(mvlibrary::ads::anchor::bottomCenter);
    rig.manager->showBanner();
    EXPECT_EQ(rig.plugin->host->get("getPlatform").call({}), mv::Value(0)) << "the desktop is not Android";
    EXPECT_EQ(
        rig.page(),
        "<html><head><meta name=\"viewport\" content=\"width=320; user-scalable=0;\"/>"
        "<style type=\"text/css\">#adContainer { width: 320; height: 50; display: table-cell; "
        "vertical-align: middle; } #adContainer img { max-width: 100%; max-height: 100%; display: block; "
        "margin: 0px auto; }</style></head><body style=\"margin:0; padding:0;\"><div id=\"adContainer\">"
        "<a href='https://ads.example/click?a=1&amp;b=&#39;x&#39;'><img "
        "src='https://ads.example/i.png'/></a></div></body></html>");
    const std::int64_t panel = rig.manager->webPanel();
    ASSERT_NE(panel, 0);
    EXPECT_EQ(rig.engine.nativeUI().webPanelUrl(panel), "webview.html?1700000000");
    // The answer came during showBanner itself, so by now the lock is released and the banner is
    // active.
    EXPECT_TRUE(rig.manager->locks().empty());
    EXPECT_TRUE(rig.manager->active());
    // Hiding must close the native panel and set the stored id back to 0, the value that stands
    // for no panel.
    rig.manager->hideBanner();
    EXPECT_FALSE(rig.engine.nativeUI().isWebPanelOpen(panel));
    EXPECT_EQ(rig.manager->webPanel(), 0);
}

// The anchor moves the top left corner away from the given point. For a 320 by 50 banner at (160,
// 480) with its bottom center there, x is 160 - 160 = 0 and y is 480 - 50 = 430.
TEST(WebBanner, TheBottomCenterAnchorAtTheBottomMiddlePutsTheBannerAtTheLeftEdge) {
    WebBanners rig;
    rig.add("mediated_tapit", R"("weight": 1)");
    rig.plugin->reply = adResponse({{"available", true}, {"htmlContent", "<p>ad</p>"}});
    auto& ui = rig.engine.nativeUI();
    rig.manager->setBannerPosition(160, 480);
    rig.manager->setAnchorPoint(mvlibrary::ads::anchor::bottomCenter);
    rig.manager->showBanner();
    const mv::TablePtr frame = ui.webPanelFrame(rig.manager->webPanel());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->number("x"), 0);
    EXPECT_EQ(frame->number("y"), 430);
    EXPECT_EQ(frame->number("width"), 320);
    EXPECT_EQ(frame->number("height"), 50);
    EXPECT_EQ(rig.page(), "<p>ad</p>") << "a page without a head is shown as it came";
}

// The rule is tried in order: append to the last style element of the right form, else add one at
// the end of the head, else leave the page alone. The third page has a plain style tag without a
// type, which does not count, so the head gets a new element.
TEST(WebBanner, TheStyleGoesIntoTheLastStyleElementElseTheHeadElseNowhere) {
    const std::string s = "S";
    struct Case {
        std::string page, expected;
    };
    for (const Case& c : std::vector<Case>{
             {"<head><style type=\"text/css\">a{}</style><style type=\"text/css\">b{}</style></head>",
              "<head><style type=\"text/css\">a{}</style><style type=\"text/css\">b{}S</style></head>"},
             {"<html><head><title>t</title></head><body></body></html>",
              "<html><head><title>t</title><style type=\"text/css\">S</style></head><body></body></html>"},
             {"<style>a{}</style><head></head>",
              "<style>a{}</style><head><style type=\"text/css\">S</style></head>"},
             {"<div>no head</div>", "<div>no head</div>"},
         }) {
        EXPECT_EQ(mvlibrary::ads::insertWebBannerStyle(c.page, s), c.expected) << c.page;
    }
}

// Android gets fixed scale numbers, an iPad gets scales worked out from the content scale, and
// other devices get none.
TEST(WebBanner, TheViewportTagFollowsTheDevice) {
    mvlibrary::nativeinfo::NativeInputs device;
    EXPECT_EQ(mvlibrary::ads::viewportMetaTag(device),
              "<meta name=\"viewport\" content=\"width=320; user-scalable=0;\"/>");
    device.platform.android = true;
    EXPECT_EQ(
        mvlibrary::ads::viewportMetaTag(device),
        "<meta name=\"viewport\" content=\"width=320; initial-scale=1; minimum-scale=1; maximum-scale=2; "
        "user-scalable=0;\"/>");
    device.platform.android = false;
    device.platform.iPad = true;
    // The scale is the inverse of the content scale: 1 / 0.3 = 3.3333333333333, printed with 14
    // significant digits. The text is compared exactly, so the number format is part of what is
    // tested.
    device.contentScaleY = 0.3;
    EXPECT_EQ(mvlibrary::ads::viewportMetaTag(device),
              "<meta name=\"viewport\" content=\"width=320; initial-scale=3.3333333333333; "
              "minimum-scale=3.3333333333333; maximum-scale=3.3333333333333; user-scalable=0;\"/>");
    device.contentScaleY = 0.2;  // 5, halved
    EXPECT_NE(mvlibrary::ads::viewportMetaTag(device).find("initial-scale=2.5;"), std::string::npos);
}

// Without a prepared reply the request stays open, which lets the test hide the banner before the
// answer arrives.
TEST(WebBanner, AnAnswerAfterAHideIsNotShownAndAFailureBackfills) {
    WebBanners rig;
    rig.add("mediated_tapit", R"("weight": 1)");
    rig.add("adx", R"("bannerBackfillPriority": 5)");
    rig.manager->showBanner();
    EXPECT_FALSE(rig.manager->hidden());
    rig.manager->hideBanner();
    // The answer still has to release the canceled lock, though no page is written and no panel
    // opens. Otherwise the next show would be queued instead of sent.
    rig.plugin->respond(
        adResponse({{"available", true}, {"source", "mediated_tapit"}, {"htmlContent", "<p/>"}}));
    EXPECT_EQ(rig.manager->webPanel(), 0);
    EXPECT_EQ(rig.page(), "<none>");
    EXPECT_TRUE(rig.manager->locks().empty());

    rig.calls();
    rig.manager->showBanner();
    rig.plugin->respond(adResponse({{"available", false}}));  // no source: the current network
    rig.frames(2);
    // The plug-in does not write to the rig's log, so the backfill's request is the one line
    // expected here.
    EXPECT_EQ(rig.calls(), std::vector<std::string>{"adx showBanner"});
}

// Links followed in the panel are sorted by target: files inside the temporary folder load, web
// and mail links go to the system, and other targets are dropped. The panel keeps its page in each
// refused case.
TEST(WebBanner, ThePanelLoadsOnlyPagesOfTheTemporaryFolderAndHandsWebLinksToTheSystem) {
    WebBanners rig;
    rig.add("mediated_tapit", R"("weight": 1)");
    rig.plugin->reply = adResponse({{"available", true}, {"htmlContent", "<p/>"}});
    rig.manager->showBanner();
    const std::int64_t panel = rig.manager->webPanel();
    auto& ui = rig.engine.nativeUI();
    const std::string temp = rig.engine.folders().path(platform::Folder::Temporary);
    ui.poll();
    // The query after the file name does not stop the page from counting as one of the folder's
    // own, which matters because banner pages are opened with such a query.
    const std::string inside = "file://" + temp + "/webview.html?2";
    ui.followLink(panel, inside);
    ui.poll();
    EXPECT_EQ(ui.webPanelUrl(panel), inside);
    // The paths with .. and with %2e%2e begin with the right folder but lead out of it, so
    // comparing the start of the address is not enough; it has to be decoded and resolved first.
    // The folder itself, without a file, is refused as well.
    for (const std::string& refused : std::vector<std::string>{
             "file:///etc/passwd", "file://" + temp + "/../secret.html",
             "file://" + temp + "/%2e%2e/secret.html", "file://" + temp, "https://ads.example/landing",
             "mailto:ads@example.org", "javascript:alert(1)"}) {
        ui.followLink(panel, refused);
        ui.poll();
        EXPECT_EQ(ui.webPanelUrl(panel), inside) << refused;
    }
    EXPECT_TRUE(rig.engine.services().openedUrls().empty()) << "the system opens them 10 ms later";
    rig.frames(2);
    // Just two of the refused addresses arrive, in the order they were followed. The file and
    // javascript ones never reach the system.
    EXPECT_EQ(rig.engine.services().openedUrls(),
              (std::vector<std::string>{"https://ads.example/landing", "mailto:ads@example.org"}));
}

// A plug-in that cannot be loaded must leave a warning and no registration, so it can never be
// drawn.
TEST(WebBanner, AnAbsentPluginIsSkippedWithTheLoadWarning) {
    Banners rig;
    // The desktop platform offers every plug-in; without the built-in modules none is there.
    rig.engine.modules().setBuiltinsVisible(false);
    rig.add("mediated_inmobi", R"("weight": 1)");
    EXPECT_EQ(rig.count("Warning :: MVAds :: Couldn't load module for network \tmediated_inmobi"), 1u);
    EXPECT_TRUE(rig.manager->networks().empty());
    EXPECT_EQ(rig.engine.globals().table("MediationHost")->get("getPlatform").call({}), mv::Value(0))
        << "set by the first plug-in entry, before it loads";
    EXPECT_EQ(rig.manager->mediationHost()->string("clientIPAddress", "?"), "");
    EXPECT_EQ(rig.manager->mediationHost()->number("PLATFORM_ANDROID"), 1);
}

}  // namespace

namespace {

using testing_support::LoopbackServer;

// Uses the platform's own plug-in instead of a fake, so the network fetch, the answer event, the
// page and the drawing are tested together.
TEST(WebBanner, ThePlatformsPluginFetchesItsAdFromTheServiceHostAndThePopupDrawsIt) {
    LoopbackServer server;
    // The image is given as a bare file name and has to be resolved against the address of this
    // document, which leads to /mediation/house.png.
    server.on("/mediation/mediated_houseads.json",
              {.body = R"({"imageUrl": "house.png", "adUrl": "https://ads.example/house"})",
               .contentType = "application/json"});
    server.on("/mediation/house.png",
              {.body = testing_support::pngOf(320, 50, 0xFFFF8000), .contentType = "image/png"});
    // The server's address goes in as the service host. The server is declared first so that it
    // outlives the engine using it.
    Banners rig(false, {}, {}, server.url(""));
    rig.add("mediated_houseads", R"("weight": 1)");
    EXPECT_EQ(rig.count("Warning :: MVAds :: Couldn't load module for network \tmediated_houseads"), 0u);
    ASSERT_EQ(rig.manager->networks().count("mediated_houseads"), 1u);
    rig.manager->setBannerPosition(160, 320);
    rig.manager->setAnchorPoint(mvlibrary::ads::anchor::bottomCenter);
    rig.manager->showBanner();
    const platform::WebPages::Page* page = nullptr;
    // Needs several round trips: the ad, then the page, then its picture. Each turn runs a frame
    // and polls the network, and the loop ends once the page holds a picture, or after 400 turns.
    for (int i = 0; i < 400 && !page; ++i) {
        rig.frames(1);
        rig.engine.http().poll(5);
        if (const std::int64_t panel = rig.manager->webPanel())
            if (const auto* p = rig.engine.webPages().page(panel); p && !p->pictures.empty()) page = p;
    }
    ASSERT_TRUE(page) << "the banner's page and its picture arrive";
    EXPECT_TRUE(rig.manager->locks().empty()) << "the plug-in answered loaded";
    rig.frames(1);
    rig.engine.render();
    const platform::ScreenMetrics m = rig.engine.screen();
    // Converts content coordinates to renderer pixels: take off the screen's origin, then multiply
    // by the scale. Without this the sample would miss the banner on a screen with borders or
    // scaling.
    const auto pixel = [&](double x, double y) {
        return rig.engine.renderer().pixel(static_cast<int>((x - m.originX) * m.scale),
                                           static_cast<int>((y - m.originY) * m.scale));
    };
    // The banner's bottom edge is at 320 and it is 50 high, so 25 above the edge is its middle.
    // The renderer gives the channels in another order than the picture helper takes them:
    // 0xFFFF8000 comes back as 0xFF8000FF.
    EXPECT_EQ(pixel(160, 320 - 25), 0xFF8000FFu) << "the served picture, in the popup's place";
    // The plug-in's first request must carry the same user agent that the mediation host reports
    // to plug-ins.
    EXPECT_EQ(server.requests().front().header("User-Agent"),
              rig.manager->mediationHost()->get("getUserAgentString")().string());
}

}  // namespace
