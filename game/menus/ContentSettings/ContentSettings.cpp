/*
 * Builds the settings screen: check boxes for music, sound and alerts, a Facebook login row, a
 * restore button and a home button. The stack asks the registered module for the content, which
 * builds itself hidden; onStart shows it, and finish hides and pops it, each from the callback of
 * a fade pushed on the same stack. The check boxes write straight to the audio and notification
 * services when pressed. The Facebook row works the other way round: its button only asks the
 * service to connect or disconnect, and its looks change when notifications come back. It
 * therefore listens only between its start and stop, which the content drives.
 */
#include "game/menus/ContentSettings/ContentSettings.h"

#include "game/app/Constants.h"
#include "game/common/Backgrounds/Backgrounds.h"
#include "game/common/GameSounds/GameSounds.h"
#include "game/common/MenuStyles/MenuStyles.h"
#include "game/common/Util/Util.h"
#include "mvlibrary/core/MVNotification.h"
#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/core/MVScreenDimensions.h"
#include "mvlibrary/economy/MVShop.h"
#include "mvlibrary/engagement/MVFB.h"
#include "mvlibrary/engagement/MVFBService.h"
#include "mvlibrary/media/MVAudio.h"
#include "mvlibrary/services/MVLocalNotifications.h"
#include "mvlibrary/ui/MVStyle.h"
#include "mvlibrary/ui/MVTouchLocker.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"

#include <algorithm>
#include <string>

namespace game {

namespace {

constexpr const char* kStylesheet = "Screens.ContentSettings.ContentSettingsStylesheet";
// Greatest width of the name text. It starts at x = -94 with its left edge, so it ends at 26 at
// the latest, clear of the centre of the connect button at 64.
constexpr double kNameWidth = 120;

// Gives nil when the sheet, the category or the name is not there, so a lookup on an empty
// stylesheet does not fail here.
mv::Value styleOf(const mv::TablePtr& sheet, const char* category, const char* name) {
    const mv::TablePtr c = sheet ? sheet->table(category) : nullptr;
    return c ? c->get(name) : mv::Value();
}

std::shared_ptr<mvlibrary::FBService> socialService(platform::Engine& engine) {
    return engine.globals().get("fbService").as<mvlibrary::FBService>();
}

// Counts as logged out when the Facebook module cannot be had.
bool loggedIn(platform::Engine& engine) {
    const auto fb = mvlibrary::MVFB::of(engine);
    return fb && fb->didLogin();
}

// The states are told apart by the `state` value in each record, true for `on` and false for
// `off`, and `initial` picks one of them. The style factory is used unchecked: build() makes sure
// of it before it creates its first row.
std::shared_ptr<mvlibrary::StateButton> twoStates(platform::Engine& engine, const mv::TablePtr& on,
                                                  const mv::TablePtr& off, bool initial) {
    const auto style = mvlibrary::MVStyle::of(engine);
    return style->newStateButton(
        mv::record({{"states", mv::list({mv::Value(on), mv::Value(off)})}, {"initialState", initial}}));
}

// Both callers change the visibility of the screen in onFadeIn and not at the call, so the switch
// waits for the fade.
void fadeThen(const std::shared_ptr<mvlibrary::MVContentStack>& stack, mv::Value onFadeIn) {
    stack->pushContentAndStart(mv::Value(std::string(fadeContentZekFile)),
                               std::vector<mv::Value>{mv::Value(mv::record(
                                   {{"fadeInTime", 200}, {"fadeOutTime", 200}, {"onFadeIn", onFadeIn}}))});
}

}  // namespace

// Wires the row's lifecycle to start() and stop() and builds the button with its label. The
// handlers keep a plain pointer to the engine, so the engine must outlive the row.
std::shared_ptr<FacebookConnector> FacebookConnector::create(platform::Engine& engine,
                                                             const mv::TablePtr& stylesheet) {
    mvlibrary::GameObjectCallbacks callbacks;
    callbacks.onStart = [](mvlibrary::GameObject& o, mv::Args) {
        dynamic_cast<FacebookConnector&>(o).start();
    };
    callbacks.onStop = [](mvlibrary::GameObject& o, mv::Args) { dynamic_cast<FacebookConnector&>(o).stop(); };
    mvlibrary::GameObjectNotifications signals;
    // These names are spelled out again in the ContentSettingsConstants module below; a change to
    // one place needs the same change in the other.
    signals.pause = "kSettingsPauseGameObjects";
    signals.resume = "kSettingsResumeGameObjects";
    signals.stop = "kSettingsStopGameObjects";
    auto row = mvlibrary::MVGameObject::addFeaturesTo(engine, std::make_shared<FacebookConnector>(engine),
                                                      std::move(callbacks), std::move(signals));
    row->stylesheet_ = stylesheet;
    const auto style = mvlibrary::MVStyle::of(engine);
    platform::Engine* e = &engine;
    // Neither handler touches the button's state or label. They change in onLoggedIn, once the
    // service has reported, so a login that is given up leaves the row as it was.
    const mv::Value login = [e](mv::Args) {
        sounds::play(*e, "kSFXButton1");
        if (const auto service = socialService(*e)) service->connect();
        return mv::Value(true);
    };
    const mv::Value logout = [e](mv::Args) {
        sounds::play(*e, "kSFXButton1");
        if (const auto service = socialService(*e)) service->disconnect();
        return mv::Value(true);
    };
    // One reading serves both the button and the label, so they agree from the start. When it is
    // true, the button is in state true, whose release logs out, and the label says "Logout". Both
    // states share one style, so only the label shows the difference.
    const bool in = loggedIn(engine);
    row->connectButton = twoStates(
        engine,
        mv::record(
            {{"state", true}, {"style", styleOf(stylesheet, "button", "Facebook")}, {"onRelease", logout}}),
        mv::record(
            {{"state", false}, {"style", styleOf(stylesheet, "button", "Facebook")}, {"onRelease", login}}),
        in);
    Util::fixScale(*row->connectButton);
    row->connectButton->x = 64;
    row->insert(row->connectButton);
    row->connectButtonText = style->newText(mv::record({{"style", styleOf(stylesheet, "text", "Button")},
                                                        {"label", in ? "Logout" : "Login"},
                                                        {"x", 65},
                                                        {"y", -1}}));
    row->insert(row->connectButtonText);

    // The row owns the listener table and the table owns these callbacks; a shared pointer in them
    // would be a cycle that keeps the row alive for good.
    const std::weak_ptr<FacebookConnector> weak = row;
    auto phases = mv::record({{"loggedIn",
                               [weak](mv::Args a) {
                                   if (const auto self = weak.lock()) self->onLoggedIn(mv::arg(a, 2));
                                   return mv::Value();
                               }},
                              {"userInfo", [weak](mv::Args a) {
                                   if (const auto self = weak.lock()) self->onUserInfo(mv::arg(a, 2));
                                   return mv::Value();
                               }}});
    // Kept in the row because stop() has to hand the centre the same table that start()
    // registered.
    row->facebookServiceListener_ = mv::record({{"kFacebookService", phases}});
    return row;
}

// Registers before it asks the service for anything, so that an answer given during the calls
// below already finds the row listening. The user info is fetched only with a login in place.
void FacebookConnector::start() {
    if (const auto centre = mvlibrary::NotificationCentre::defaultCentre(engine_))
        centre->registerListeners(facebookServiceListener_, mv::Value(shared_from_this()));
    if (const auto service = socialService(engine_)) {
        service->broadcastCurrentState();
        if (loggedIn(engine_)) service->fetchUserInfo();
    }
}

void FacebookConnector::stop() {
    if (const auto centre = mvlibrary::NotificationCentre::defaultCentre(engine_))
        centre->deregisterListeners(facebookServiceListener_, mv::Value(shared_from_this()));
}

// Anything but a boolean is ignored and leaves the row as it is. False puts the button in the
// state whose release logs in, and the label back to "Login".
void FacebookConnector::onLoggedIn(const mv::Value& state) {
    if (!state.isBoolean()) return;
    connectButton->setState(state);
    connectButtonText->setText(state.boolean() ? "Logout" : "Login");
}

// Takes "first_name", or "name" when that is empty. Info that is no table, or has neither, gives
// the invitation to log in, so nil also serves to clear an old name.
void FacebookConnector::onUserInfo(const mv::Value& info) {
    std::string name;
    if (const mv::TablePtr record = info.tableOr(nullptr)) {
        name = record->string("first_name");
        if (name.empty()) name = record->string("name");
    }
    // The text is made anew for each report; without this the old name would stay under the new
    // one.
    if (userName) userName->removeSelf();
    const auto style = mvlibrary::MVStyle::of(engine_);
    userName = style->newText(
        mv::record({{"style", styleOf(stylesheet_, "text", "Facebook")},
                    {"label", name.empty() ? "Log in to Facebook" : "Logged in as: " + name}}));
    userName->anchorX = 0;
    menuStyles::holdLettersToAnchor(*userName);
    userName->x = -94;
    userName->y = -1;
    // Only the width is squeezed, and never stretched: a text 160 wide gets 120 / 160 = 0.75, one
    // 90 wide stays at 1. The test keeps a text without width from dividing by zero.
    if (userName->width() > 0) userName->xScale = std::min(1.0, kNameWidth / userName->width());
    insert(userName);
}

// `params` may be null; the content then gets empty names for its pause, resume and stop signals.
std::shared_ptr<ContentSettings>
ContentSettings::create(const std::shared_ptr<mvlibrary::MVContentStack>& stack, const mv::TablePtr& params) {
    platform::Engine& engine = stack->engine();
    mvlibrary::GameObjectNotifications signals;
    if (const mv::TablePtr n = params ? params->table("gameObjectNotifications") : nullptr) {
        signals.pause = n->string("pause");
        signals.resume = n->string("resume");
        signals.stop = n->string("stop");
    }
    auto content = addContentFeatures(engine, std::make_shared<ContentSettings>(stack), std::move(signals));
    content->engine_ = &engine;
    content->build(engine);
    return content;
}

// Adds one labelled row at height `y` and returns its group and button. `changed` runs on presses
// only, not for the initial `state`, so building the screen writes no setting.
ContentSettings::Row ContentSettings::checkBox(platform::Engine& engine, const std::string& label, double y,
                                               bool state, std::function<void(bool)> changed) {
    const auto style = mvlibrary::MVStyle::of(engine);
    const auto screen = mvlibrary::screen::currentScreen(engine);
    Row row;
    row.group = std::make_shared<platform::Group>();
    row.group->x = screen.centerX;
    row.group->y = y;
    auto text = style->newText(mv::record({{"style", styleOf(sheet_, "text", "Default")}, {"label", label}}));
    text->anchorX = 0;
    menuStyles::holdLettersToAnchor(*text);
    text->x = -94;
    text->y = -1;
    row.group->insert(text);
    // The handler has to exist before the button that carries it, so it finds the button through
    // this holder, filled once the button is made. The pointer inside is weak because the button
    // owns the handler.
    auto holder = std::make_shared<std::weak_ptr<mvlibrary::StateButton>>();
    const mv::Value toggle = [holder, changed](mv::Args) {
        const auto button = holder->lock();
        if (!button) return mv::Value(true);
        // Both states carry this handler, so it works out the new value from the current one: from
        // false, `now` is true, the button shows the "on" state and `changed` receives true.
        const bool now = !button->currentState.truthy();
        button->setState(mv::Value(now));
        changed(now);
        return mv::Value(true);
    };
    row.button = twoStates(
        engine,
        mv::record(
            {{"state", true}, {"style", styleOf(sheet_, "button", "CheckboxOn")}, {"onRelease", toggle}}),
        mv::record(
            {{"state", false}, {"style", styleOf(sheet_, "button", "CheckboxOff")}, {"onRelease", toggle}}),
        state);
    *holder = row.button;
    Util::fixScale(*row.button);
    row.button->x = 83;
    row.group->insert(row.button);
    insert(row.group);
    return row;
}

// Inserts the touch locker and the background first, then the box, then the controls that stand on
// it. A stylesheet that is no table becomes an empty one, but without the style factory the check
// stops the build.
void ContentSettings::build(platform::Engine& engine) {
    sheet_ = mvlibrary::require(engine, kStylesheet).tableOr(mv::table());
    const auto style = mvlibrary::MVStyle::of(engine);
    mv::check(style != nullptr, "ERROR : ContentSettings - the style factory cannot be loaded");
    const auto screen = mvlibrary::screen::currentScreen(engine);
    if (const auto locker = mvlibrary::MVTouchLocker::of(engine)) insert(locker->newGlobalLocker(0));
    insert(BackgroundMenus::create(engine));
    auto box = style->newBox(mv::record({{"style", styleOf(sheet_, "box", "bg")},
                                         {"width", 176},
                                         {"height", 155.2},
                                         {"x", screen.centerX},
                                         {"y", screen.centerY}}));
    Util::fixScale(*box);
    insert(box);

    const auto audio = mvlibrary::MVAudio::of(engine);
    const auto reminders = mvlibrary::MVLocalNotifications::of(engine);
    platform::Engine* e = &engine;
    const auto click = [e](bool on) { sounds::play(*e, on ? "kSFXCheckboxOn" : "kSFXCheckboxOff"); };
    // The setting is written before any sound is asked for, so both the click and the music
    // request meet the new value. The request is made on either change. Without the audio module
    // the box starts unticked.
    bgmGroup = checkBox(engine, "Music", 87, audio && audio->getEnableBgm(), [e, click](bool on) {
        if (const auto a = mvlibrary::MVAudio::of(*e)) a->setEnableBgm(on);
        click(on);
        sounds::play(*e, "kBGMGame");
    });
    sfxGroup = checkBox(engine, "Sound", 117, audio && audio->getEnableSfx(), [e, click](bool on) {
        if (const auto a = mvlibrary::MVAudio::of(*e)) a->setEnableSfx(on);
        click(on);
    });
    notificationGroup = checkBox(engine, "Alerts", 147, reminders && reminders->getEnableLocalNotifications(),
                                 [e, click](bool on) {
                                     const auto r = mvlibrary::MVLocalNotifications::of(*e);
                                     if (r) r->setEnableLocalNotifications(on);
                                     click(on);
                                     // Turning alerts off also drops the reminders already
                                     // registered; turning them on again registers none here.
                                     if (r && !on) r->unregisterAll();
                                 });

    // Only built here; it starts listening when onStart() starts it.
    facebookConnector = FacebookConnector::create(engine, sheet_);
    facebookConnector->x = screen.centerX;
    facebookConnector->y = 185;
    insert(facebookConnector);

    restoreButton = style->newButton(mv::record({{"style", styleOf(sheet_, "button", "Restore")},
                                                 {"x", screen.centerX},
                                                 {"y", 227},
                                                 {"onRelease", [e](mv::Args) {
                                                      sounds::play(*e, "kSFXButton1");
                                                      if (const auto shop = mvlibrary::MVShop::of(*e))
                                                          shop->restore();
                                                      return mv::Value(true);
                                                  }}}));
    Util::fixScale(*restoreButton);
    insert(restoreButton);
    insert(style->newText(mv::record({{"style", styleOf(sheet_, "text", "Button")},
                                      {"label", "Restore Purchases"},
                                      {"x", screen.centerX + 1},
                                      {"y", 226}})));

    // The home button belongs to this content, so its handler must not own the content in return.
    const std::weak_ptr<ContentSettings> weak = std::static_pointer_cast<ContentSettings>(shared_from_this());
    homeButton = style->newButton(
        mv::record({{"style", styleOf(sheet_, "button", "Back")}, {"onRelease", [e, weak](mv::Args) {
                                                                       sounds::play(*e, "kSFXButton1");
                                                                       if (const auto self = weak.lock())
                                                                           self->finish();
                                                                       return mv::Value(true);
                                                                   }}}));
    // Measured before the button is moved, so the bounds are offsets from its origin. With
    // screenLeft 0 and xMin -20, x becomes 26 and the left edge lies at 6; the bottom edge ends 5
    // above the screen's bottom in the same way.
    const platform::Bounds bounds = homeButton->contentBounds();
    homeButton->x = screen.screenLeft + 6 - bounds.xMin;
    homeButton->y = screen.screenBottom - 5 - bounds.yMax;
    insert(homeButton);
    // Stays hidden until the fade started by onStart() calls back.
    isVisible = false;
}

// The stack is locked until the fade calls back, which then unlocks it and shows the screen
// together. The Facebook row starts ahead of the fade, so it can be up to date when it is seen.
void ContentSettings::onStart(mv::Args args) {
    Content::onStart(args);
    lockStack();
    facebookConnector->gameObject_start();
    const auto stack = contentStack();
    if (!stack) return;
    const std::weak_ptr<ContentSettings> weak = std::static_pointer_cast<ContentSettings>(shared_from_this());
    fadeThen(stack, [weak](mv::Args) {
        if (const auto self = weak.lock()) {
            self->unlockStack();
            self->isVisible = true;
        }
        return mv::Value();
    });
}

void ContentSettings::finish(mv::Args) {
    // The home button can be pressed again while the fade runs; deactivating at once makes the
    // second call end here, so the content is popped only once.
    if (!active()) return;  // already leaving
    deactivate();
    lockStack();
    const auto stack = contentStack();
    if (!stack) return;
    const std::weak_ptr<ContentSettings> weak = std::static_pointer_cast<ContentSettings>(shared_from_this());
    fadeThen(stack, [weak](mv::Args) {
        // This shared pointer keeps the content alive until the callback ends, even if the pop
        // lets go of the stack's own reference.
        const auto self = weak.lock();
        if (!self) return mv::Value();
        self->unlockStack();
        self->isVisible = false;
        if (const auto s = self->contentStack()) s->popOrStopContent(self);
        return mv::Value();
    });
}

// The row is stopped before the content's own stop, so its listener is taken off while the content
// is still whole.
void ContentSettings::onStop(mv::Args args) {
    facebookConnector->gameObject_stop();
    Content::onStop(args);
}

namespace {

// The sound group is loaded along with the module, before a content is created that plays from it.
// The first argument becomes `params`, null when it is not a table.
const platform::RegisterModule kSettings(settingsContentZekFile.data(), [](platform::Engine& engine) {
    sounds::loadGroup(engine, "kGeneralSoundGroup");
    return mv::Value(mvlibrary::ContentModule::from(
        [](const std::shared_ptr<mvlibrary::MVContentStack>& stack, mv::Args args) -> mvlibrary::ContentPtr {
            return ContentSettings::create(stack, mv::arg(args, 0).tableOr(nullptr));
        }));
});

// Each call of "new" builds a separate row and looks the stylesheet up at that moment.
const platform::RegisterModule
    kConnector("Screens.ContentSettings.FacebookConnector", [](platform::Engine& engine) {
        platform::Engine* e = &engine;
        return mv::Value(mv::record({{"new", [e](mv::Args) {
                                          return mv::Value(FacebookConnector::create(
                                              *e, mvlibrary::require(*e, kStylesheet).tableOr(mv::table())));
                                      }}}));
    });

// A caller that passes this record as "gameObjectNotifications" makes the content follow the same
// signals as its Facebook row.
const platform::RegisterModule
    kConstants("Screens.ContentSettings.ContentSettingsConstants", [](platform::Engine&) {
        return mv::Value(
            mv::record({{"kGameObjectNotifications", mv::record({{"pause", "kSettingsPauseGameObjects"},
                                                                 {"resume", "kSettingsResumeGameObjects"},
                                                                 {"stop", "kSettingsStopGameObjects"}})}}));
    });

// styleOf() finds its entries here by category and name, and a name that does not match gives nil
// instead of an error, so renaming an entry means changing its uses above. Both check box styles
// share one pressed image and differ only at rest.
const platform::RegisterModule kSettingsStylesheet(kStylesheet, [](platform::Engine&) {
    const menuStyles::Sheet sheet{std::string(settingsContentResourcesFolder) + "ContentSettings-sheet.png",
                                  std::string(settingsContentResourcesPath) + "ContentSettings-sheet"};
    using menuStyles::button;
    using menuStyles::text;
    using menuStyles::white;
    return mv::Value(mv::record({
        {"imageSheet", sheet.image},
        {"sheetInfo", sheet.info},
        {"border", mv::record({{"bgBox", menuStyles::boxBorder(sheet)}})},
        {"box", mv::record({{"bg", menuStyles::box(sheet)}})},
        {"text", mv::record({{"Default", text(13, white())},
                             {"Facebook", text(11, white())},
                             {"Button", text(14, white())}})},
        {"button", mv::record({{"Back", button(sheet, "bt_home_notpressed", "bt_home_pressed")},
                               {"Facebook", button(sheet, "bt_share_notpressed", "bt_share_pressed")},
                               {"CheckboxOn", button(sheet, "bt_checkbox_on", "bt_checkbox_pressed")},
                               {"CheckboxOff", button(sheet, "bt_checkbox_off", "bt_checkbox_pressed")},
                               {"Restore", button(sheet, "bt_restore_notpressed", "bt_restore_pressed")}})},
    }));
});

}  // namespace

}  // namespace game
