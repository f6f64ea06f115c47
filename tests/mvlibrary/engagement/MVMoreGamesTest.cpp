/*
 * Opens the more-games page in a rig and looks at what the player and the services would notice:
 * the panel's address and frame, alerts, opened links, an analytics event and the opened and
 * closed notifications. Links are fed in as event records or through the panel. Their outcome is
 * read from the return value and from the frames that follow, since a link's closing is put off
 * until a later frame. Extras such as the store flag or an ads module are installed by the rig
 * before the page object is created.
 */
#include "mvlibrary/engagement/MVMoreGames.h"

#include "mvlibrary/core/MVNotification.h"
#include "mvlibrary/core/MVScreenDimensions.h"
#include "mvlibrary/services/ServicesRig.h"
#include "mvlibrary/ui/MVUI.h"
#include "platform/device/NativeUI.h"
#include "platform/input/Input.h"
#include "platform/time/Clock.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using mvlibrary::MVMoreGames;
using Lines = std::vector<std::string>;

namespace {

// The services rig over the real resource folder (the close button's picture), with the page's
// configuration and counts of the two notifications.
struct MoreGamesRig : testing_support::ServicesRig {
    int opened = 0, closed = 0;
    std::shared_ptr<MVMoreGames> games;

    explicit MoreGamesRig(bool amazon = false, mv::Value ads = {}) {
        const std::string button = "mvlibrary/MVAssets/MVClose_button.png";
        // copy_file does not create missing folders, so the path is made first; a failed copy
        // throws and ends the test.
        std::filesystem::create_directories(resources / "mvlibrary/MVAssets");
        std::filesystem::copy_file(std::string(ZAVRU_RESOURCE_DIR) + "/" + button, resources / button);
        engine.modules().define("MVConfig.MVMoreGamesConfig", [](platform::Engine&) {
            return mv::Value(mv::record({{"url", "https://games.example/more/?from=zavru"}}));
        });
        if (amazon)
            engine.globals().set("MVStore",
                                 mv::record({{"google", false}, {"apple", false}, {"amazon", true}}));
        if (!ads.isNil())
            engine.modules().define("mvlibrary.MVAds", [ads](platform::Engine&) { return ads; });
        const auto centre = mvlibrary::NotificationCentre::defaultCentre(engine);
        centre->registerListener(mvlibrary::kMoreGamesOpenedNotification,
                                 mv::Value([this](mv::Args) { ++opened; }));
        centre->registerListener(mvlibrary::kMoreGamesClosedNotification,
                                 mv::Value([this](mv::Args) { ++closed; }));
        // The configuration is looked up when the object is created (the last test sees the
        // warning before open()), so it has to be defined by now.
        games = MVMoreGames::of(engine);
        EXPECT_NE(games, nullptr);
    }
    platform::NativeUI& ui() { return engine.nativeUI(); }
    // Yields one entry per matching analytics hit, so comparing with a single-entry list also
    // catches a second hit.
    std::vector<std::string> events() const {
        std::vector<std::string> out;
        for (const auto& c : tracker->calls("sendEventHit"))
            if (c.args.at(0) == mv::Value("MV-General") && c.args.at(1) == mv::Value("Opened More Games"))
                out.push_back("opened more games");
        return out;
    }
};

TEST(MoreGames, TheLinkHandlerTurnsStoreLinksIntoStoreAppsAndClosesOnTheCloseLinkAndErrors) {
    struct Case {
        const char* name;
        const char* url;
        std::optional<int> errorCode;
        bool loads;
        // Here 1 stands for "by the next frame", and a larger number is a real delay.
        double closesAfterMs;  // 0: stays open
        const char* opened;    // what the desktop opens instead of the store app
        bool alert;
    } cases[] = {
        {"a page of the catalogue", "https://games.example/more/game2", {}, true, 0, "", false},
        {"the close link", "vexa:close", {}, false, 1, "", false},
        {"the close link with more", "vexa:close?now", {}, false, 1, "", false},
        {"the App Store",
         "https://itunes.apple.com/app/id12?mt=8",
         {},
         false,
         1,
         "https://itunes.apple.com/app/id12?mt=8",
         false},
        {"a Play link with a further pair",
         "http://play.google.com/store/apps/details?id=net.vexa.b&hl=en?ref=x",
         {},
         false,
         1,
         "https://play.google.com/store/apps/details?id=net.vexa.b&hl=en",
         false},
        {"a market link",
         "market://details?id=net.vexa.c",
         {},
         false,
         1,
         "https://play.google.com/store/apps/details?id=net.vexa.c",
         false},
        {"a market link without id", "market://search?q=vexa", {}, true, 0, "", false},
        {"no connection", "https://games.example/more/", -1009, true, 1000, "", true},
        {"a cancelled load", "https://games.example/more/", -999, false, 0, "", false},
        {"another load error", "https://games.example/more/", -1003, true, 1000, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MoreGamesRig rig;
        rig.games->open();
        auto event = mv::record({{"name", "urlRequest"}, {"url", c.url}, {"type", "link"}});
        if (c.errorCode) {
            event->set("errorCode", *c.errorCode);
            event->set("errorMessage", "The Internet connection appears to be offline.");
        }
        // Counted before the call so that back() is read only if this link opened something;
        // otherwise the comparison is with the empty text.
        const std::size_t openedBefore = rig.engine.services().openedUrls().size();
        EXPECT_EQ(rig.games->handleLink(event), c.loads);
        const auto& opened = rig.engine.services().openedUrls();
        EXPECT_EQ(opened.size() > openedBefore ? opened.back() : std::string(), c.opened);
        EXPECT_EQ(rig.ui().alertsOpen(), c.alert ? 1u : 0u);
        if (c.alert) {
            EXPECT_EQ(rig.ui().currentAlert()->title, "Error");
            EXPECT_EQ(rig.ui().currentAlert()->message, "The Internet connection appears to be offline.");
            EXPECT_EQ(rig.ui().currentAlert()->buttons, Lines{"Ok"});
        }
        if (c.closesAfterMs > 1) {
            // For a delay of 1000 the clock goes to 950 first, where the page must still be open,
            // then 50 further, and the frame after that closes it.
            rig.engine.manualClock()->advance(c.closesAfterMs - 50);
            rig.engine.runFrame();
            EXPECT_TRUE(rig.games->isOpen());
            rig.engine.manualClock()->advance(50);
        }
        rig.engine.runFrame();
        EXPECT_EQ(rig.games->isOpen(), c.closesAfterMs == 0);
        EXPECT_EQ(rig.closed, c.closesAfterMs == 0 ? 0 : 1);
    }
}

TEST(MoreGames, ThePageOpensOnTheConfiguredAddressLaidOutByTheVisibleScreen) {
    MoreGamesRig rig;
    rig.games->open();
    EXPECT_EQ(rig.opened, 1);
    EXPECT_EQ(rig.events(), Lines{"opened more games"});
    ASSERT_TRUE(rig.games->isOpen());
    const auto s = mvlibrary::screen::currentScreen(rig.engine);
    EXPECT_EQ(rig.ui().webPanelUrl(rig.games->webView()), "https://games.example/more/?from=zavru");
    const mv::TablePtr frame = rig.ui().webPanelFrame(rig.games->webView());
    EXPECT_EQ(frame->number("x"), s.screenLeft);
    // The strip above the panel is 44 high, so the panel starts 44 lower and loses the same from
    // its height to end at the bottom edge.
    EXPECT_EQ(frame->number("y"), s.screenTop + 44);
    EXPECT_EQ(frame->number("width"), s.screenWidth);
    EXPECT_EQ(frame->number("height"), s.screenHeight - 44);

    // The close button in the top-right corner: a press alone does nothing, the release closes.
    rig.engine.input().touch("began", s.screenRight - 22, s.screenTop + 22);
    EXPECT_TRUE(rig.games->isOpen());
    rig.engine.input().touch("ended", s.screenRight - 22, s.screenTop + 22);
    EXPECT_FALSE(rig.games->isOpen());
    EXPECT_EQ(rig.games->page(), nullptr);
    EXPECT_EQ(rig.closed, 1);
    EXPECT_EQ(rig.ui().topWebPanel(), 0);
}

TEST(MoreGames, ASecondOpenWhileOpenDoesNothingAndAClosedPageClosesOnce) {
    MoreGamesRig rig;
    rig.games->open();
    const auto view = rig.games->webView();
    // The address is ignored too: the panel handle and the opened count stay as they were.
    rig.games->open("https://other.example/");
    EXPECT_EQ(rig.games->webView(), view);
    EXPECT_EQ(rig.opened, 1);
    // This goes through the native panel instead of calling handleLink directly; the two frames
    // that follow give the put-off close time to run.
    rig.ui().followLink(view, "vexa:close");
    rig.engine.runFrames(2);
    rig.games->close();
    EXPECT_EQ(rig.closed, 1);
    rig.games->open("https://other.example/");
    EXPECT_TRUE(rig.games->isOpen()) << "a closed page opens again";
    EXPECT_EQ(rig.ui().webPanelUrl(rig.games->webView()), "https://other.example/");
}

TEST(MoreGames, AnAmazonBuildNamesItsStore) {
    MoreGamesRig rig(true);
    rig.games->open();
    // The store is joined with "&" because the configured address already has a query.
    EXPECT_EQ(rig.ui().webPanelUrl(rig.games->webView()), "https://games.example/more/?from=zavru&store=amz");
}

TEST(MoreGames, AMoreGamesNetworkOpensItsOwnScreenInsteadOfThePage) {
    // Declared before the rig so that it outlives it, since showMoreGames writes to it by
    // reference.
    int shown = 0;
    const auto ads = mv::record({{"hasMoreGamesNetwork", mv::Value([](mv::Args) { return true; })},
                                 {"showMoreGames", mv::Value([&shown](mv::Args) { ++shown; })}});
    MoreGamesRig rig(false, mv::Value(ads));
    rig.games->open();
    EXPECT_EQ(shown, 1);
    // Notification and analytics event come in this branch too, although no page exists to be
    // closed later.
    EXPECT_EQ(rig.opened, 1);
    EXPECT_EQ(rig.events(), Lines{"opened more games"});
    EXPECT_FALSE(rig.games->isOpen());
    EXPECT_EQ(rig.ui().topWebPanel(), 0);
}

TEST(MoreGames, WithoutItsConfigurationItWarnsAndOpensAnEmptyAddress) {
    testing_support::ServicesRig rig;
    const auto games = MVMoreGames::of(rig.engine);
    ASSERT_NE(games, nullptr);
    // The warning comes from creating the object, before open() is called.
    EXPECT_TRUE(rig.saidExactly("WARNING : MVMoreGamesConfig not found"));
    games->open();
    EXPECT_TRUE(games->isOpen());
    EXPECT_EQ(rig.engine.nativeUI().webPanelUrl(games->webView()), "");
}

}  // namespace
