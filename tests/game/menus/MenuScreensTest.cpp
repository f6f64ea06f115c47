// The home, tutorial, settings and upgraded-popup screens on a stack of the program's start-up.

#include "MenusRig.h"
#include "game/app/Constants.h"
#include "game/common/GameSounds/GameSounds.h"
#include "game/menus/ContentSettings/ContentSettings.h"
#include "game/menus/ContentTutorial/ContentTutorial.h"
#include "game/menus/PopupUpgraded/PopupUpgraded.h"
#include "game/menus/ScreenHome/ContentHome.h"
#include "game/menus/ScreenPreGame/ScreenPreGame.h"
#include "mvlibrary/core/MVNotification.h"
#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/media/MVAudio.h"
#include "mvlibrary/services/MVLocalNotifications.h"
#include "mvlibrary/store/MVSettingsFile.h"
#include "mvlibrary/ui/MVBackKeyListeners.h"
#include "mvlibrary/ui/MVDefaultContent.h"
#include "mvlibrary/ui/MVStateButton.h"
#include "platform/app/Scenes.h"
#include "platform/device/SystemInfo.h"
#include "support/Picture.h"

#include <string>
#include <vector>

namespace {

// plays() searches the logged play calls for these as substrings, so neither may be part of
// another sound's name, or both sounds would be counted together.
constexpr const char* kNext = "snd_tutorial_next_step";
constexpr const char* kStart = "snd_title_button_start";

// Gives null both when there is no content at the index and when the content is of another type,
// so one check covers either case. Index 0 is the top of the stack and -1 the content just below
// it. Right after a push the opening fade is on top, so the screen itself is found at -1.
template <class T>
std::shared_ptr<T> top(mvlibrary::MVContentStack& stack, int index = 0) {
    return std::dynamic_pointer_cast<T>(stack.peekContent(index));
}

// ----------------------------------------------------------------------------------------------- home

class HomeTest : public MenusRig {
protected:
    // The record has to be in the globals before a test opens the home content, which asks it at
    // once. The functions hold `this` and read `noAds` when called, so a test can change the flag
    // between two screens or while one is open.
    HomeTest() {
        // The ads facade by name: a record that writes what it is asked.
        engine.globals().set("MVAds",
                             mv::record({{"hasNoAdsCredits", [this](mv::Args) { return mv::Value(noAds); }},
                                         {"showInterstitialIfNoCredits",
                                          [this](mv::Args a) {
                                              // Keeps the screen's name with the request, giving
                                              // entries such as "interstitial HomeScreen" that
                                              // tests compare as whole strings.
                                              ads.push_back("interstitial " + mv::arg(a, 1).toString());
                                              return mv::Value();
                                          }},
                                         {"ignorePendingInterstitial", [this](mv::Args) {
                                              ads.push_back("ignore");
                                              return mv::Value();
                                          }}}));
    }
    // Returns before any frame has run, so callers see the screen in its first state. They must
    // advance the time themselves before a touch gets through.
    std::shared_ptr<game::ContentHome> openHome() {
        stack->pushContentAndStart(mv::Value(std::string(game::homeContentZekFile)));
        return top<game::ContentHome>(*stack, -1);
    }
    // Counts the captured printouts that contain the text. A printout holding it twice still
    // counts once.
    std::size_t printedWith(const std::string& part) const {
        return static_cast<std::size_t>(
            std::count_if(printed->begin(), printed->end(),
                          [&](const std::string& p) { return p.find(part) != std::string::npos; }));
    }
    bool noAds = false;
    std::vector<std::string> ads;
};

// A scene the menus lead to that the build lacks stops the way out with the scene manager's error,
// and nothing stands in for it: the home content and the pre-game scene's stack stay as they were.
TEST_F(HomeTest, LeavingForASceneTheBuildLacksIsAnErrorNotAPlaceholder) {
    // With `firstPlay` false the touch leads to the pre-game scene. On fresh documents it would
    // lead to the tutorial and no scene would be looked up.
    ASSERT_TRUE(mvlibrary::MVSettingsFile::of(engine)->write(mv::Value("firstPlay"), mv::Value(false)));
    openHome();
    advance(300);
    tap(240, 200);
    // The modules are hidden only after the tap, because the home content itself needs them to
    // open. The lookup that fails comes in the frames run below, which is why the try block
    // surrounds advance() and not the tap.
    engine.modules().setBuiltinsVisible(false);
    std::string said;
    try {
        advance(300);
    } catch (const mv::Error& e) {
        said = e.what();
    }
    // Restored before any check, since the pre-game scene opened further down is one of those
    // modules.
    engine.modules().setBuiltinsVisible(true);
    EXPECT_EQ(said, "scene module 'Screens.ScreenPreGame.ScreenPreGame' not found");
    EXPECT_EQ(top<mvlibrary::MVDefaultContent>(*stack), nullptr) << "no placeholder in its place";

    // Goes to the scene directly, without the home content. With `time` 0 there is no long
    // transition to wait for, and 100 ms are enough for the scene and its stack to exist.
    engine.scenes().gotoScene(std::string(game::preGameScreenZekFile), platform::SceneOptions{.time = 0});
    advance(100);
    const auto scene = std::dynamic_pointer_cast<game::ScreenPreGame>(
        engine.scenes().scene(std::string(game::preGameScreenZekFile)));
    ASSERT_NE(scene, nullptr);
    ASSERT_NE(scene->contentStack, nullptr);
    // Taken as the baseline before either signal, so a content that is pushed or popped on the
    // failing way out shows up as a different count.
    const std::size_t preGameContents = scene->contentStack->count();
    for (const std::string_view signal : {game::kScreenPreGameBack, game::kScreenPreGamePlay}) {
        engine.modules().setBuiltinsVisible(false);
        // Cleared for each signal, as the message left by the previous one would otherwise satisfy
        // the "not found" check even if nothing was thrown this time.
        said.clear();
        try {
            // The handlers run inside notify(), so their error arrives here and no frame has to be
            // run, unlike the touch on the home content above.
            mvlibrary::NotificationCentre::defaultCentre(engine)->notify(mv::Value(std::string(signal)));
        } catch (const mv::Error& e) {
            said = e.what();
        }
        engine.modules().setBuiltinsVisible(true);
        EXPECT_NE(said.find("not found"), std::string::npos) << signal;
        EXPECT_EQ(scene->contentStack->count(), preGameContents) << signal;
        EXPECT_EQ(top<mvlibrary::MVDefaultContent>(*scene->contentStack), nullptr) << signal;
        EXPECT_EQ(engine.scenes().currentSceneName(), game::preGameScreenZekFile) << signal;
    }
    EXPECT_EQ(printedWith("not part of this build"), 0u);
}

// Each event is checked shortly before and shortly after its moment, for example at 1480 and 1520
// ms for the helicopter at 1500. Time is counted from before the push, so whatever openHome() does
// belongs to the sequence.
TEST_F(HomeTest, TheTitleSequenceKeepsItsTimetable) {
    const double start = now();
    const auto home = openHome();
    ASSERT_NE(home, nullptr);
    // Takes a time since the start, not a step, and does nothing if that time has already passed.
    // The calls must therefore stay in rising order.
    const auto at = [&](double ms) {
        while (now() < start + ms)
            engine.runFrame();
    };
    // Letter sounds 200 ms apart from 0 ms.
    const char* letters[] = {"enter_Z", "enter_A", "enter_V", "enter_R", "enter_U"};
    for (int i = 0; i < 5; ++i) {
        // The 20 ms leave room for the frame that reaches the moment. For i = 1 the check is at
        // 220 ms: the sound due at 200 has played once and the one due at 400 has not.
        at(i * 200 + 20);
        EXPECT_EQ(plays(letters[i]), 1u) << "letter " << i << " at " << i * 200 << " ms";
        if (i < 4) {
            EXPECT_EQ(plays(letters[i + 1]), 0u);
        }
    }
    at(1480);
    EXPECT_EQ(plays("helicopter_loop"), 0u);
    EXPECT_DOUBLE_EQ(home->choppers[0]->y, 350) << "the choppers wait off screen";
    at(1520);
    EXPECT_EQ(plays("helicopter_loop"), 1u) << "at 1500 ms";
    at(2280);
    // Exactly 0 is expected before 2300 ms, but afterwards just more than 0, because the text is
    // still fading in at 2340.
    EXPECT_DOUBLE_EQ(home->touchAnywhereText->alpha, 0);
    at(2340);
    EXPECT_GT(home->touchAnywhereText->alpha, 0) << "from 2300 ms";
    at(2580);
    EXPECT_FALSE(home->titleDone());
    at(2620);
    EXPECT_TRUE(home->titleDone()) << "ends at 2600 ms";
    EXPECT_GT(home->letters[0]->alpha, 0.99);
}

// The documents are fresh and `firstPlay` is not written, which makes this the first visit. The
// tap at 100 ms is lost to the lock and the one at 200 ms gets through.
TEST_F(HomeTest, TheFirstTouchLeadsToTheTutorialWithoutAnInterstitial) {
    openHome();
    advance(100);
    tap(240, 200);
    advance(100);
    EXPECT_EQ(plays(kStart), 0u) << "swallowed by the opening fade's lock";
    advance(100);
    tap(240, 200);
    // No frame runs between the two taps, so the listener has to be gone by the time the first
    // touch returns. A removal left to the next frame would give two start sounds.
    tap(240, 200);
    EXPECT_EQ(plays(kStart), 1u) << "the first touch removed the listener";
    advance(250);
    EXPECT_NE(top<game::ContentTutorial>(*stack, -1), nullptr) << "the tutorial under its opening fade";
    EXPECT_EQ(std::count(ads.begin(), ads.end(), "interstitial HomeScreen"), 0);
    EXPECT_EQ(mvlibrary::MVBackKeyListeners::of(engine)->listeners().size(), 0u)
        << "no back key in the tutorial";
}

TEST_F(HomeTest, ALaterVisitMayAskForTheInterstitialAndLeadsToThePreGameScene) {
    ASSERT_TRUE(mvlibrary::MVSettingsFile::of(engine)->write(mv::Value("firstPlay"), mv::Value(false)));
    openHome();
    // Checked before any frame or touch: the request is made while the screen opens, not when the
    // player leaves it.
    EXPECT_EQ(ads, std::vector<std::string>{"interstitial HomeScreen"});
    advance(300);
    tap(240, 200);
    advance(300);
    EXPECT_EQ(plays(kStart), 0u);
    EXPECT_EQ(engine.scenes().currentSceneName(), game::preGameScreenZekFile)
        << "the pre-game scene, opened at once";
}

// Both taps land on controls of a screen that also listens for touches anywhere. A touch that
// passed through a button would play the start sound and leave the home content.
TEST_F(HomeTest, TheButtonsNeverStartTheGame) {
    const auto home = openHome();
    advance(300);
    // The two buttons are cast to their common base so that one list can hold both.
    for (const auto& button : {std::static_pointer_cast<platform::DisplayObject>(home->facebookButton),
                               std::static_pointer_cast<platform::DisplayObject>(home->moreGamesButton)}) {
        const platform::Bounds b = button->contentBounds();
        tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
    }
    advance(300);
    EXPECT_EQ(plays(kStart), 0u);
    EXPECT_TRUE(home->active());
    // The list is compared whole, so it also shows that the second button opened no address.
    EXPECT_EQ(engine.services().openedUrls(), std::vector<std::string>{"https://www.facebook.com/zavrugame"})
        << "the app link cannot open here, so the web address does";
}

TEST_F(HomeTest, WithTheNoAdsCreditTheButtonIsHiddenFromTheFirstFrameAndABuySlidesItAway) {
    // Must be set before openHome(), since the button's place and visibility are settled during
    // the push: -110 and hidden with the credit, 0 and visible without it.
    noAds = true;
    auto home = openHome();
    EXPECT_FALSE(home->removeAdsButton->isVisible);
    EXPECT_DOUBLE_EQ(home->removeAdsButton->x, -110);
    // Removes the first home content, so that the notification sent later reaches just the second
    // one.
    stack->popAllContents();

    noAds = false;
    home = openHome();
    EXPECT_TRUE(home->removeAdsButton->isVisible);
    EXPECT_DOUBLE_EQ(home->removeAdsButton->x, 0);
    // The flag changes before the notification goes out, so a handler that asks for the credit
    // gets the new answer.
    noAds = true;
    mvlibrary::NotificationCentre::defaultCentre(engine)->notify(mv::Value("ShopNotificationDidBuy"));
    advance(250);
    EXPECT_LT(home->removeAdsButton->x, 0);
    // At 250 ms the button is on its way and still drawn. It is hidden once it has arrived at
    // -110, as hiding it earlier would cut the slide short.
    EXPECT_TRUE(home->removeAdsButton->isVisible);
    advance(300);
    EXPECT_DOUBLE_EQ(home->removeAdsButton->x, -110);
    EXPECT_FALSE(home->removeAdsButton->isVisible);
}

// The settings content lies above the home content when the key arrives, and the key still quits
// the program instead of closing the settings.
TEST_F(HomeTest, TheBackKeyQuitsFromTheHomeAndFromTheSettingsAbove) {
    const auto home = openHome();
    advance(300);
    const platform::Bounds b = home->settingsButton->contentBounds();
    tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
    advance(500);
    ASSERT_NE(top<game::ContentSettings>(*stack), nullptr);
    EXPECT_EQ(std::count(ads.begin(), ads.end(), "ignore"), 1);
    // The event is handed straight to the listeners and the result shows that one of them took it.
    // It has the "up" phase, the release of the key.
    EXPECT_TRUE(mvlibrary::MVBackKeyListeners::of(engine)->handleKey(
        *mv::record({{"name", "key"}, {"phase", "up"}, {"keyName", "back"}})));
    EXPECT_TRUE(engine.services().exitRequested());
}

// ------------------------------------------------------------------------------------------- tutorial

class TutorialTest : public MenusRig {
protected:
    // The callback travels in a record as the content's single argument. Left out, it is an empty
    // value, which makes the tutorial reveal what lies below it.
    std::shared_ptr<game::ContentTutorial> open(mv::Value callback = {}) {
        stack->pushContentAndStart(mv::Value(std::string(game::tutorialContentZekFile)),
                                   std::vector<mv::Value>{mv::Value(mv::record({{"callback", callback}}))});
        return top<game::ContentTutorial>(*stack, -1);
    }
};

// One sound comes with the push and one with each of three touches, so the count runs 1, 2, 3, 4.
// The third touch ends the tutorial, and the callback waits for the closing fade to reach black.
TEST_F(TutorialTest, ThreeTouchesShowTheThreePagesWithFourSoundsAndRunTheCallbackAtBlack) {
    int called = 0;
    const auto tutorial = open([&called](mv::Args) {
        ++called;
        return mv::Value();
    });
    ASSERT_NE(tutorial, nullptr);
    EXPECT_EQ(plays(kNext), 1u) << "the first page sounds while the screen still fades";
    EXPECT_FALSE(tutorial->isVisible);
    advance(300);
    // At 300 ms the page can already be showing, yet the lock holds until the fade has ended. The
    // same tap counts at 450 ms.
    tap(240, 160);
    EXPECT_EQ(plays(kNext), 1u) << "touches are swallowed through both halves of the opening fade";
    advance(150);
    for (int page = 2; page <= 4; ++page) {
        tap(240, 160);
        EXPECT_EQ(plays(kNext), static_cast<std::size_t>(page));
    }
    tap(240, 160);
    EXPECT_EQ(plays(kNext), 4u) << "the end state takes no more";
    // The callback must not run inside the touch, where the last page would still be on screen.
    EXPECT_EQ(called, 0);
    advance(220);
    EXPECT_EQ(called, 1) << "at black";
    advance(300);
    EXPECT_TRUE(stack->isEmpty());
}

TEST_F(TutorialTest, WithoutACallbackTheScreenBelowIsRevealed) {
    // Gives the tutorial something to reveal. A count of 1 at the end means the tutorial and its
    // fades are gone and this content was left alone.
    stack->pushContentAndStart(mv::Value("Screens.PopupBase"));
    open();
    advance(450);
    for (int i = 0; i < 3; ++i)
        tap(240, 160);
    advance(500);
    EXPECT_EQ(stack->count(), 1u);
    EXPECT_EQ(plays(kNext), 4u);
}

// ------------------------------------------------------------------------------------------- settings

class SettingsTest : public MenusRig {
protected:
    std::shared_ptr<game::ContentSettings> open() {
        stack->pushContentAndStart(mv::Value(std::string(game::settingsContentZekFile)));
        // The cast comes before the wait because the position changes: the content is at -1 while
        // the fade covers it and on top once the fade is gone.
        auto settings = top<game::ContentSettings>(*stack, -1);
        advance(450);
        return settings;
    }
    // Touches the middle of the control through the input, so a touch lock or a covering object
    // would stop it as it would a player's finger.
    void press(const std::shared_ptr<platform::DisplayObject>& control) {
        const platform::Bounds b = control->contentBounds();
        tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
    }
    mv::Value saved(const char* key) { return mvlibrary::MVSettingsFile::of(engine)->read(mv::Value(key)); }
};

TEST_F(SettingsTest, EachSwitchActsSavesAndSounds) {
    const auto settings = open();
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(settings->isVisible);
    // The pointer to member lets one loop run over rows that are separate fields of the screen.
    // The "Sound" switch is left out because it makes no click and is checked by itself below.
    struct Case {
        const char* what;
        game::ContentSettings::Row game::ContentSettings::*row;
        const char* key;
    };
    const Case cases[] = {
        {"Music", &game::ContentSettings::bgmGroup, "kMVBgmEnabled"},
        {"Alerts", &game::ContentSettings::notificationGroup, "kMVLocalNotificationsEnabled"}};
    for (const Case& c : cases) {
        const auto& row = (*settings).*(c.row);
        EXPECT_EQ(row.button->currentState, mv::Value(true)) << c.what;
        // Clicks are compared with a count taken just before the press, because the earlier case
        // has already added its own.
        const std::size_t clicks = plays("snd_settings_checkbox");
        press(row.button);
        EXPECT_EQ(row.button->currentState, mv::Value(false)) << c.what;
        EXPECT_EQ(saved(c.key), mv::Value(false)) << c.what;
        EXPECT_EQ(plays("snd_settings_checkbox"), clicks + 1) << c.what << ": the off click";
        press(row.button);
        EXPECT_EQ(saved(c.key), mv::Value(true)) << c.what;
    }
    EXPECT_GE(plays("maintheme"), 1u) << "music on asks for the main theme";

    // "Sound" off: saved, the helicopter loop is silenced, no click.
    game::sounds::play(engine, "kBGHelicopterLoop");
    const std::size_t clicks = plays("snd_settings_checkbox");
    // The log only grows, so its size marks where the press begins. Skipping the older entries
    // keeps an earlier stop from passing for this one.
    const std::size_t callsBefore = engine.audio().calls().size();
    press(settings->sfxGroup.button);
    const auto& calls = engine.audio().calls();
    EXPECT_TRUE(std::any_of(calls.begin() + static_cast<std::ptrdiff_t>(callsBefore), calls.end(),
                            [](const std::string& c) { return c.rfind("stop", 0) == 0; }))
        << "every playing effect stops";
    EXPECT_EQ(saved("kMVSfxEnabled"), mv::Value(false));
    EXPECT_EQ(plays("snd_settings_checkbox"), clicks);
    EXPECT_FALSE(mvlibrary::MVAudio::of(engine)->getEnableSfx());
}

TEST_F(SettingsTest, TheSocialRowFollowsTheService) {
    const auto settings = open();
    const auto row = settings->facebookConnector;
    ASSERT_NE(row->userName, nullptr) << "the start broadcasts the stored state";
    EXPECT_EQ(row->userName->text(), "Log in to Facebook");
    EXPECT_EQ(row->connectButtonText->text(), "Login");
    const auto centre = mvlibrary::NotificationCentre::defaultCentre(engine);
    // The notification's name is a list of service and event. Logging in changes the button alone
    // here; the player's name follows in the separate "userInfo" event.
    centre->notify(mv::Value(mv::list({"kFacebookService", "loggedIn"})), mv::Value(true));
    EXPECT_EQ(row->connectButtonText->text(), "Logout");
    EXPECT_EQ(row->connectButton->currentState, mv::Value(true));
    centre->notify(
        mv::Value(mv::list({"kFacebookService", "userInfo"})),
        mv::Value(mv::record({{"first_name", "Maximiliana-Konstantina-Wilhelmina"}, {"name", "M K W"}})));
    // `first_name` is preferred when both names are given, and `name` is used when it is absent,
    // as the "Ada" event below shows.
    EXPECT_EQ(row->userName->text(), "Logged in as: Maximiliana-Konstantina-Wilhelmina");
    EXPECT_NEAR(row->userName->contentWidth(), 120, 0.5) << "squeezed to 120 units";
    centre->notify(mv::Value(mv::list({"kFacebookService", "userInfo"})),
                   mv::Value(mv::record({{"name", "Ada"}})));
    EXPECT_EQ(row->userName->text(), "Logged in as: Ada");
}

// Seen on screen: the labels of the three switches and the social row's name label start on one
// column, 94 units left of the centre, whatever their sizes.
TEST_F(SettingsTest, TheRowsLabelsStartOnOneColumn) {
    const auto settings = open();
    const std::string path = documents.path() + "/settings.png";
    engine.runFrame();
    ASSERT_TRUE(engine.screenshot(path));
    const testing_support::Picture picture(path);
    ASSERT_NE(picture.surface, nullptr);
    const auto s = mvlibrary::screen::currentScreen(engine);
    // Pixels per unit, used to go from units to pixels and back. With a scale of 2, a left edge at
    // 0 and a centre at 240, the expected column is 146 units, or pixel 292.
    const double scale = picture.surface->w / s.screenWidth;
    const auto lettering = [](SDL_Color c) { return c.r > 200 && c.g > 200 && c.b > 200; };
    for (const auto& [row, y] :
         {std::pair{"Music", settings->bgmGroup.group->y}, std::pair{"Sound", settings->sfxGroup.group->y},
          std::pair{"Alerts", settings->notificationGroup.group->y},
          std::pair{"social", settings->facebookConnector->y}}) {
        // A band of 11 units around the row's middle, kept narrow so that lettering of the
        // neighbouring rows stays out of it.
        const int y0 = static_cast<int>((y - 6 - s.screenTop) * scale),
                  y1 = static_cast<int>((y + 5 - s.screenTop) * scale);
        // Stays this large if no lettering is found, so a row without a label fails the comparison
        // instead of passing unnoticed.
        double left = 1e9;
        // Starts 16 units left of the expected column, so a label that begins too early is noticed
        // too, and goes right one pixel column at a time until the first light one.
        for (int x = static_cast<int>((s.centerX - 110 - s.screenLeft) * scale); x < picture.surface->w / 2;
             ++x)
            if (picture.count(x, y0, x + 1, y1, lettering) > 0) {
                left = x / scale + s.screenLeft;
                break;
            }
        EXPECT_NEAR(left, s.centerX - 94, 1) << row;
    }
}

// The presses follow each other without a frame between them. If both closed something, the
// content below would go as well and the count would be 0.
TEST_F(SettingsTest, TwoQuickHomePressesCloseOnce) {
    stack->pushContentAndStart(mv::Value("Screens.PopupBase"));
    const auto settings = open();
    press(settings->homeButton);
    press(settings->homeButton);
    advance(500);
    EXPECT_EQ(stack->count(), 1u) << "only the settings left";
    EXPECT_EQ(plays("snd_menus_button_generic"), 1u);
}

// --------------------------------------------------------------------------------------- upgraded popup

class UpgradedTest : public MenusRig {
protected:
    // The bottom layer goes in first, as the popup stands on it and takes it along when it closes.
    // No fade covers the popup, so it is found on top at once.
    std::shared_ptr<game::PopupUpgraded> open(const char* from, const char* to, mv::Value hp = {}) {
        stack->pushContentAndStart(mv::Value(std::string(game::popupBottomZekFile)));
        stack->pushContentAndStart(mv::Value(std::string(game::popupUpgradedZekFile)),
                                   std::vector<mv::Value>{mv::Value(
                                       mv::record({{"oldAssets", from}, {"assets", to}, {"normalHp", hp}}))});
        return top<game::PopupUpgraded>(*stack);
    }
    // Takes the direct children in order and skips those that are not text, so an index into the
    // result is a line number.
    static std::vector<std::string> lines(const platform::Group& g) {
        std::vector<std::string> out;
        for (const auto& child : g.children())
            if (const auto t = std::dynamic_pointer_cast<mvlibrary::ShadowText>(child))
                out.push_back(t->text());
        return out;
    }
};

TEST_F(UpgradedTest, TheLinesNameTheOldAndTheNewModel) {
    struct Case {
        const char *from, *to, *second, *name;
    };
    for (const Case& c : {Case{"kPlayerA1", "kPlayerA2", "has become a", "Red Cyclone"},
                          Case{"kPlayerA3", "kPlayerA4", "has become an", "Armageddon"}}) {
        const auto popup = open(c.from, c.to, mv::Value(7));
        ASSERT_NE(popup, nullptr);
        const auto d = lines(*popup->description);
        ASSERT_EQ(d.size(), 2u);
        EXPECT_EQ(d[1], c.second);
        EXPECT_EQ(lines(*popup->newName), std::vector<std::string>{c.name});
        const double lineHeight = popup->description->children()[0]->height();
        EXPECT_NEAR(popup->newName->y, 27 + (16 + lineHeight) / 2 + 13, 1e-9)
            << "the name stands 13 units below the description's bottom edge";
        popup->finish();
        advance(200);
        EXPECT_TRUE(stack->isEmpty()) << "Ok! takes the layer too";
    }
    EXPECT_EQ(plays("snd_menus_button_generic"), 0u) << "closing is silent";
}

TEST_F(UpgradedTest, AbsentValuesFallBackAndLongLinesAreSqueezedNotWrapped) {
    // `normalHp` is left empty here, and the popup then shows "1".
    const auto popup = open("kPlayerA1", "kPlayerA2");
    EXPECT_EQ(std::dynamic_pointer_cast<mvlibrary::ShadowText>(popup->hitPoints)->text(), "1");
    EXPECT_EQ(lines(*popup->description)[0], "Your Red Stormer");
    for (const auto& line : popup->description->children())
        EXPECT_LE(line->width() * line->xScale, 150 + 1e-9);
    // A long old name is squeezed onto its line, not wrapped.
    const mv::TablePtr texts = mvlibrary::require(engine, "Configs.ConfigTexts").table();
    // Changes the loaded table itself, so it must happen before the popup that reads it opens. The
    // name is a list of parts, like one that breaks over two lines.
    texts->table("itemNames")->set("kPlayerB1", mv::list({"Extraordinarily ", "Long Stormer Mark Eleven"}));
    const auto squeezed = open("kPlayerB1", "kPlayerB2");
    ASSERT_EQ(squeezed->description->numChildren(), 2u);
    const auto first = squeezed->description->children()[0];
    EXPECT_LT(first->xScale, 1);
    // The drawn width is the width times the scale, and a squeezed line fills the 150 units
    // exactly.
    EXPECT_NEAR(first->width() * first->xScale, 150, 1e-9);
    // A model without a name leaves a single blank line instead of the two-line sentence, and
    // opening the popup does not fail.
    const auto none = open("kNoSuchModel", "kNoSuchModel");
    EXPECT_EQ(lines(*none->description), std::vector<std::string>{" "});
    EXPECT_NE(none->icon, nullptr) << "the icon table's default frame";
}

}  // namespace
