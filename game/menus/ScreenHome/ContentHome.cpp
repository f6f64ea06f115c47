/*
 * Builds the home view hidden, with its title transparent and its choppers off screen, then brings
 * it to life on start: a black cover lifts, looping motions begin and a chain of timers plays the
 * title sequence. A touch on the sky passes through startTouched to finish, which closes a cover
 * over the view, takes the content off its stack and then runs a callback leading to the tutorial
 * or the pre-game screen. Callbacks hold the content weakly, so pending timers and handlers do not
 * prolong its life. What start registers with the notification centre and the back key listeners,
 * stop takes back.
 */
#include "game/menus/ScreenHome/ContentHome.h"

#include "game/app/Constants.h"
#include "game/common/GameSounds/GameSounds.h"
#include "game/common/Util/Util.h"
#include "game/data/ConfigConstants.h"
#include "game/data/GameItemsData.h"
#include "mvlibrary/ads/MVAds.h"
#include "mvlibrary/core/MVNotification.h"
#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/core/MVScreenDimensions.h"
#include "mvlibrary/core/MVTable.h"
#include "mvlibrary/economy/MVCredits.h"
#include "mvlibrary/economy/MVProducts.h"
#include "mvlibrary/economy/MVShop.h"
#include "mvlibrary/economy/MVUpgradables.h"
#include "mvlibrary/engagement/MVInteractionManager.h"
#include "mvlibrary/engagement/MVMoreGames.h"
#include "mvlibrary/objects/MVEasing.h"
#include "mvlibrary/store/MVSettingsFile.h"
#include "mvlibrary/ui/MVBackKeyListeners.h"
#include "mvlibrary/ui/MVStyle.h"
#include "platform/app/Engine.h"
#include "platform/app/Scenes.h"
#include "platform/core/Modules.h"
#include "platform/device/SystemInfo.h"
#include "platform/time/Clock.h"
#include "platform/time/Easing.h"

#include <string>

namespace game {

namespace {

constexpr const char* kStylesheet = "Screens.ScreenHome.ScreenHomeStylesheet";
constexpr const char* kSocialPageConfig = "Configs.SocialPageConfig";
// The position in this list is also the index into choppers and vehicles, so its length has to
// match those arrays.
constexpr const char* kVehicleKeys[4] = {"kVehicleRed", "kVehicleYellow", "kVehicleGreen", "kVehicleDark"};
// One sound for each pair of title frames: pair 2, for example, plays the third sound while frames
// 4 and 5 appear.
constexpr const char* kLetterSounds[5] = {"kSFXIntroZ", "kSFXIntroA", "kSFXIntroV", "kSFXIntroR",
                                          "kSFXIntroU"};
// Letters stand at even positions and stars at odd ones. The layout in build and the pairing in
// showPair both rely on this alternation.
constexpr const char* kTitleFrames[10] = {
    "game_title_z",    "game_title_star", "game_title_a",    "game_title_star", "game_title_v",
    "game_title_star", "game_title_r",    "game_title_star", "game_title_u",    "game_title_star"};
constexpr const char* kSequenceTimer = "titleSequence";
// The run's vehicles, by name: the menus do not include the run.
constexpr const char* kVehicleFactory = "Screens.ScreenGame.VehicleFactory";

std::string homeSheetImage() {
    return std::string(homeScreenResourcesFolder) + "ScreenHome-sheet.png";
}
std::string homeSheetInfo() {
    return std::string(homeScreenResourcesPath) + "ScreenHome-sheet";
}

// A missing sheet or category gives nil instead of a null dereference, so a mistyped name shows up
// as a missing style and not as a crash here.
mv::Value styleOf(const mv::TablePtr& sheet, const char* category, const char* name) {
    const mv::TablePtr c = sheet ? sheet->table(category) : nullptr;
    return c ? c->get(name) : mv::Value();
}

// The ads facade is reached by name: the global MVAds. The library's facade is an object; a record
// whose operations are function fields stands in for it as well.
mv::Value adsCall(platform::Engine& engine, const char* operation, std::vector<mv::Value> args = {}) {
    const mv::Value ads = engine.globals().get("MVAds");
    if (const auto facade = ads.as<mvlibrary::ads::MVAds>()) {
        // These three operations are the ones this screen calls, and hasNoAdsCredits is the one
        // with a result; the others, and any unknown name, return nil.
        const std::string_view op = operation;
        if (op == "hasNoAdsCredits") return facade->hasNoAdsCredits();
        if (op == "ignorePendingInterstitial") facade->ignorePendingInterstitial();
        if (op == "showInterstitialIfNoCredits") {
            // A tag that is absent or not a string is passed on as no tag at all.
            const mv::Value tag = args.empty() ? mv::Value() : args.front();
            facade->showInterstitialIfNoCredits(tag.isString() ? std::optional<std::string>(tag.string())
                                                               : std::nullopt);
        }
        return {};
    }
    const mv::TablePtr record = ads.tableOr(nullptr);
    const mv::Value fn = record ? record->get(operation) : mv::Value();
    if (!fn.isFunction()) return {};
    // Functions in a record expect the record itself as their first argument, as in a method call.
    // Showing an interstitial from onStart thus becomes fn(ads, "HomeScreen").
    args.insert(args.begin(), ads);
    return fn.call(mv::Args(args));
}

// Without a facade, or with a record lacking the function, the call yields nil. That counts as
// false, and the remove-ads button stays on screen.
bool hasNoAdsCredits(platform::Engine& engine) {
    return adsCall(engine, "hasNoAdsCredits").truthy();
}

// Missing settings and a missing entry both count as a first play. The answer decides two things:
// whether onStart asks for an interstitial, and whether a touch leads to the tutorial or to the
// pre-game screen.
bool firstPlay(platform::Engine& engine) {
    const auto settings = mvlibrary::MVSettingsFile::of(engine);
    return !settings || settings->read(mv::Value("firstPlay"), mv::Value(true)).truthy();
}

// The module's value: makes home contents, and keeps the chopper targets' order across visits.
class ContentHomeModule final : public mvlibrary::ContentModule {
public:
    // Null until the choppers first fly in. From then on the same table is shuffled in place on
    // each visit, starting from the order the last visit left.
    mv::TablePtr offsets;
    mvlibrary::ContentPtr newContent(const std::shared_ptr<mvlibrary::MVContentStack>& stack,
                                     mv::Args args) override {
        return ContentHome::create(stack, mv::arg(args, 0).tableOr(nullptr));
    }
};

// Gives null when the module's value is of another type, in which case the chopper step works with
// a list of its own that is not kept.
std::shared_ptr<ContentHomeModule> homeModule(platform::Engine& engine) {
    return mvlibrary::require(engine, std::string(homeContentZekFile)).as<ContentHomeModule>();
}

// A title chopper: the run's vehicle of the item's current model, when the run's module is part of the
// build; otherwise the model's first frame, so the title still shows the player's choppers.
std::shared_ptr<platform::DisplayObject> titleVehicle(platform::Engine& engine, const std::string& itemKey) {
    // Any link from the item to its level information may be missing, so each is checked in turn.
    // Without the information no run vehicle can be made, and the model key further down stays
    // empty.
    const auto items = GameItemsData::of(engine);
    const auto item = items ? items->item(itemKey) : nullptr;
    const auto upgradable = item ? item->upgradable() : nullptr;
    const mv::TablePtr info = upgradable ? upgradable->getLevelInfo() : nullptr;
    // The module's existence is asked first because requiring it is optional here: the title has
    // to work without the run.
    const mv::Value vehicleModule =
        engine.modules().exists(kVehicleFactory) ? mvlibrary::require(engine, kVehicleFactory) : mv::Value();
    if (const mv::TablePtr m = vehicleModule.tableOr(nullptr); m && m->get("new").isFunction() && info) {
        const mv::Value made = m->get("new")(mv::Value(info));
        if (const auto vehicle = made.as<platform::DisplayObject>()) return vehicle;
    }
    const std::string model = info ? info->string("assets") : std::string();
    const mv::TablePtr constants =
        mvlibrary::require(engine, std::string(kConfigConstantsModule)).tableOr(nullptr);
    const mv::TablePtr images = constants ? constants->table("vehicleImages") : nullptr;
    const mv::TablePtr frames = images ? images->table(model) : nullptr;
    // An empty group stands in for an unknown model, so the function does not return null and its
    // callers can position, insert and tween the result without checking.
    if (!frames || frames->length() == 0) return std::make_shared<platform::Group>();
    auto image = frameImage(engine, std::string(gameScreenResourcesFolder) + "ScreenGame-sheet.png",
                            std::string(gameScreenResourcesPath) + "ScreenGame-sheet",
                            frames->items()[0].stringOr(""));
    Util::fixScale(*image);
    return image;
}

}  // namespace

// The signal names come from the opener and stay empty when it gives none. Wrapping the content in
// a shared pointer has to come before build, which calls shared_from_this, and engine_ is set
// first because the later callbacks and steps read it.
std::shared_ptr<ContentHome> ContentHome::create(const std::shared_ptr<mvlibrary::MVContentStack>& stack,
                                                 const mv::TablePtr& params) {
    platform::Engine& engine = stack->engine();
    mvlibrary::GameObjectNotifications signals;
    if (const mv::TablePtr n = params ? params->table("gameObjectNotifications") : nullptr) {
        signals.pause = n->string("pause");
        signals.resume = n->string("resume");
        signals.stop = n->string("stop");
    }
    auto content = addContentFeatures(engine, std::make_shared<ContentHome>(stack), std::move(signals));
    content->engine_ = &engine;
    content->build(engine);
    return content;
}

// Creates everything the content shows and prepares the two listeners, but starts no motion and
// registers nothing outside the content; that waits for onStart. Later insertions lie on top, so
// the choppers pass in front of the title and behind the buttons.
void ContentHome::build(platform::Engine& engine) {
    const auto style = mvlibrary::MVStyle::of(engine);
    mv::check(style != nullptr, "ERROR : ContentHome - the style factory cannot be loaded");
    const mv::TablePtr sheet = mvlibrary::require(engine, kStylesheet).tableOr(mv::table());
    const auto s = mvlibrary::screen::currentScreen(engine);
    const std::weak_ptr<ContentHome> weak = std::static_pointer_cast<ContentHome>(shared_from_this());

    background = BackgroundSky::create(engine);
    insert(background);
    scrollingClouds = ScrollingClouds::create(engine);
    insert(scrollingClouds);

    // The title: ten images side by side on one bottom line, then centred; the subtitle under it.
    titleGroup = std::make_shared<platform::Group>();
    insert(titleGroup);
    double cursor = 0;
    for (std::size_t i = 0; i < 10; ++i) {
        auto image = frameImage(engine, homeSheetImage(), homeSheetInfo(), kTitleFrames[i]);
        Util::fixScale(*image);
        image->anchorX = 0.5;
        image->anchorY = 1;
        const double w = image->contentWidth();
        // The cursor marks the left edge of the next image and x is the image's centre. With
        // widths 40 and 20 the centres fall at 20 and 50.6. The 0.6 nudge for stars is left out of
        // the cursor, so it does not add up along the row.
        image->x = cursor + w / 2 + (i % 2 == 1 ? 0.6 : 0);
        cursor += w;
        image->alpha = 0;
        titleGroup->insert(image);
        letters.push_back(image);
    }
    // The last star is pulled in before the edges are measured, so that the centring takes its
    // final place into account.
    letters.back()->x -= 5;
    const double left = letters.front()->x - letters.front()->contentWidth() / 2;
    const double right = letters.back()->x + letters.back()->contentWidth() / 2;
    // Moves the middle of the row to the middle of the screen: edges at 0 and 300 with a centre of
    // 160 give a shift of 10.
    const double shift = s.centerX - (left + right) / 2;
    // Lies 30% of the way down: with the top at 0 and the bottom at 480 it is 144. The letters
    // stand on this line by their bottom anchor and the subtitle hangs from it by its top anchor.
    const double baseline = s.screenTop * 0.7 + s.screenBottom * 0.3;
    for (const auto& image : letters) {
        image->x += shift;
        image->y = baseline;
    }
    subtitle = frameImage(engine, homeSheetImage(), homeSheetInfo(), "game_title_subtitle");
    Util::fixScale(*subtitle);
    subtitle->anchorX = 0.5;
    subtitle->anchorY = 0;
    subtitle->x = s.centerX;
    subtitle->y = baseline;
    subtitle->alpha = 0;
    titleGroup->insert(subtitle);

    // Each chopper is two nested objects: the outer group makes the flight onto the screen and the
    // inner vehicle hovers. Both motions change y, so on a single object the two tweens would
    // fight over it. The groups wait 30 units outside the bottom left corner.
    for (std::size_t i = 0; i < 4; ++i) {
        choppers[i] = std::make_shared<platform::Group>();
        choppers[i]->x = s.screenLeft - 30;
        choppers[i]->y = s.screenBottom + 30;
        vehicles[i] = titleVehicle(engine, kVehicleKeys[i]);
        choppers[i]->insert(vehicles[i]);
        insert(choppers[i]);
    }

    // The handlers below keep the engine as a plain pointer, which must outlive them, and the
    // content weakly, because the content owns the buttons that own the handlers.
    platform::Engine* e = &engine;
    settingsButton = style->newButton(
        mv::record({{"style", styleOf(sheet, "button", "Settings")},
                    {"x", s.screenLeft + 28},
                    {"y", s.screenTop + 28},
                    {"onRelease", [e, weak](mv::Args) {
                         sounds::play(*e, "kSFXButton1");
                         (void)adsCall(*e, "ignorePendingInterstitial");
                         if (const auto self = weak.lock())
                             if (const auto st = self->contentStack())
                                 st->pushContentAndStart(mv::Value(std::string(settingsContentZekFile)));
                         return mv::Value(true);
                     }}}));
    Util::fixScale(*settingsButton);
    insert(settingsButton);
    facebookButton =
        style->newButton(mv::record({{"style", styleOf(sheet, "button", "Facebook")},
                                     {"x", s.screenRight - 28},
                                     {"y", s.screenTop + 28},
                                     {"onRelease", [e](mv::Args) {
                                          sounds::play(*e, "kSFXButton1");
                                          const mv::TablePtr page =
                                              mvlibrary::require(*e, kSocialPageConfig).tableOr(mv::table());
                                          // The app link is tried first, and the web address is
                                          // opened only if that call reports failure.
                                          if (!e->services().openUrl(page->string("appLink")))
                                              (void)e->services().openUrl(page->string("webAddress"));
                                          return mv::Value(true);
                                      }}}));
    Util::fixScale(*facebookButton);
    insert(facebookButton);
    moreGamesButton = style->newButton(mv::record({{"style", styleOf(sheet, "button", "MoreGames")},
                                                   {"y", s.screenBottom - 28},
                                                   {"onRelease", [e](mv::Args) {
                                                        sounds::play(*e, "kSFXButton1");
                                                        (void)adsCall(*e, "ignorePendingInterstitial");
                                                        if (const auto more = mvlibrary::MVMoreGames::of(*e))
                                                            more->open();
                                                        return mv::Value(true);
                                                    }}}));
    // Placed after creation because the position depends on the button's measured bounds. If its
    // right edge lies 40 units from its origin and the screen ends at 320, x becomes 280 and the
    // button touches the edge.
    moreGamesButton->x = s.screenRight - moreGamesButton->contentBounds().xMax;
    insert(moreGamesButton);
    auto removeAds = style->newButton(
        mv::record({{"style", styleOf(sheet, "button", "RemoveAds")}, {"onRelease", [weak](mv::Args) {
                                                                           if (const auto self = weak.lock())
                                                                               self->removeAdsPressed();
                                                                           return mv::Value(true);
                                                                       }}}));
    Util::fixScale(*removeAds);
    // Puts the button's left edge on the origin of its group. Sliding it in and out is then a
    // matter of moving the group alone, with screenLeft as the resting place.
    removeAds->x = -removeAds->contentBounds().xMin;
    removeAdsButton = std::make_shared<platform::Group>();
    removeAdsButton->insert(removeAds);
    removeAdsButton->x = s.screenLeft;
    removeAdsButton->y = s.screenBottom - 28;
    insert(removeAdsButton);

    touchAnywhereText = style->newText(mv::record(
        {{"style", styleOf(sheet, "text", "TouchAnywhere")}, {"label", "Touch anywhere to start."}}));
    // An anchor a little under one half sets the text slightly right of the centre: at a width of
    // 200 it moves by 5 units.
    touchAnywhereText->anchorX = 0.475;
    touchAnywhereText->x = s.centerX;
    // The resting height is also stored, since onStart needs it as the fixed base of the bobbing
    // motion.
    touchAnywhereText->y = touchTextY_ = s.screenBottom - 28;
    touchAnywhereText->alpha = 0;
    insert(touchAnywhereText);

    // Kept in a member because adding and removing the listener must use the same value. A touch
    // counts when it ends, and only while listening_ is set; other phases are answered with true
    // but start nothing.
    skyListener_ = [weak](mv::Args a) {
        const auto self = weak.lock();
        const mv::TablePtr event = mv::arg(a, 0).tableOr(nullptr);
        if (self && event && event->string("phase") == "ended" && self->listening_) self->startTouched();
        return mv::Value(true);
    };
    // Looks the credits up again instead of relying on the notification's contents, so any
    // purchase may trigger it and the button moves according to the current state.
    shopListener_ = [weak](mv::Args) {
        if (const auto self = weak.lock()) self->placeRemoveAdsButton(true);
        return mv::Value();
    };
    // Stays hidden until the cover pushed by onStart reports that it has faded in.
    isVisible = false;
}

void ContentHome::onStart(mv::Args args) {
    Content::onStart(args);
    platform::Engine& engine = *engine_;
    const std::weak_ptr<ContentHome> weak = std::static_pointer_cast<ContentHome>(shared_from_this());
    // 1. The screen begins black and the home comes into view.
    if (const auto stack = contentStack()) {
        // The cover has a fade-in time of 0, so it is up at once, and the content becomes visible
        // behind it. The following 200 ms of fading out then reveal the home.
        const mv::Value onFadeIn = [weak](mv::Args) {
            if (const auto self = weak.lock()) self->isVisible = true;
            return mv::Value();
        };
        stack->pushContentAndStart(mv::Value(std::string(fadeContentZekFile)),
                                   std::vector<mv::Value>{mv::Value(mv::record(
                                       {{"fadeInTime", 0}, {"fadeOutTime", 200}, {"onFadeIn", onFadeIn}}))});
    }
    // 2-5.
    if (!firstPlay(engine)) (void)adsCall(engine, "showInterstitialIfNoCredits", {mv::Value("HomeScreen")});
    // Set without animation, so a player who already has the credits does not see the button slide
    // away on every visit.
    placeRemoveAdsButton(false);
    if (const auto centre = mvlibrary::NotificationCentre::defaultCentre(engine))
        centre->registerListener("ShopNotificationDidBuy", mv::Value(shared_from_this()), shopListener_);
    if (const auto keys = mvlibrary::MVBackKeyListeners::of(engine)) keys->addHomeBackKeyListener();
    // 6.
    background->addEventListener("touch", skyListener_);
    // Set together with adding the listener; removeListeners tests it, so the two must change
    // together.
    listening_ = true;
    scrollingClouds->gameObject_start();
    // 7. The touch text bobs 6 units up and back every 4 s.
    platform::TweenParams bob;
    bob.time = 4000;
    // Zero iterations means the tween repeats without end. The loop easing brings each round back
    // to its starting value, so there is no jump between rounds.
    bob.iterations = 0;
    bob.transition = mvlibrary::MVEasing::loopEasing(platform::easing::inOutSine);
    bob.set("y", touchTextY_ - 6);
    transitionTo(touchAnywhereText, std::move(bob));
    // 8. Each chopper hovers on its own period and phase.
    platform::Random& random = engine.random();
    for (std::size_t i = 0; i < 4; ++i) {
        const double phase = random.next();
        // Periods run from 6000 ms upwards: a draw of 1500 gives 7500 ms. Together with the random
        // phase this keeps the four choppers from rising and sinking in step, between y 10 and y
        // -10.
        const double period = 6000 + static_cast<double>(random.range(0, 4000));
        vehicles[i]->y = 10;
        platform::TweenParams hover;
        hover.time = period;
        hover.iterations = 0;
        hover.transition = mvlibrary::MVEasing::phaseFracEasing(
            mvlibrary::MVEasing::loopEasing(platform::easing::inOutSine), phase);
        hover.set("y", -10);
        transitionTo(vehicles[i], std::move(hover));
        // Run vehicles are game objects with a life of their own and need starting; a still
        // picture or an empty group fails the cast and simply hovers. onStop makes the same
        // distinction.
        if (auto* vehicle = dynamic_cast<mvlibrary::GameObject*>(vehicles[i].get()))
            vehicle->gameObject_start();
    }
    // No magnet halo on the title: taken away once the vehicles have started.
    platform::Engine* e = &engine;
    startTimer(0, [e, weak](mv::Args) {
        const auto self = weak.lock();
        const mv::TablePtr factory = e->modules().exists(kVehicleFactory)
                                         ? mvlibrary::require(*e, kVehicleFactory).tableOr(nullptr)
                                         : nullptr;
        // The content may be gone when the timer fires, and the factory may be absent or lack this
        // function; in these cases there is nothing to do.
        if (!self || !factory || !factory->get("removeMagnet").isFunction()) return mv::Value();
        for (const auto& v : self->vehicles)
            factory->get("removeMagnet")(mv::Value(v));
        return mv::Value();
    });
    // 9.
    titleStep(1);
}

// Shows a letter and the star after it; pair runs from 0 to 4. It must run once per pair, since it
// takes the image's current scale as the one to return to. Called again during the shrinking, it
// would settle on a scale that is too large.
void ContentHome::showPair(std::size_t pair) {
    sounds::play(*engine_, kLetterSounds[pair]);
    for (std::size_t k = 0; k < 2; ++k) {
        const auto& image = letters[pair * 2 + k];
        const double scale = image->xScale;
        // An image at scale 0.5 jumps to 2 and shrinks back to 0.5 in 150 ms, while its opacity is
        // complete after 100 ms. Both axes take the x scale, so the images have to be scaled
        // evenly.
        image->xScale = image->yScale = scale * 4;
        platform::TweenParams fade;
        fade.time = 100;
        fade.set("alpha", 1);
        transitionTo(image, std::move(fade));
        platform::TweenParams shrink;
        shrink.time = 150;
        shrink.set("xScale", scale).set("yScale", scale);
        transitionTo(image, std::move(shrink));
    }
}

// One step of the title sequence; each step, once done, waits 100 ms before the next.
void ContentHome::titleStep(int step) {
    const std::weak_ptr<ContentHome> weak = std::static_pointer_cast<ContentHome>(shared_from_this());
    // Takes the time from now at which the step counts as done, which may be before its tweens
    // have ended. Counted from the first step, the second begins at 1100 ms, the third at 1500,
    // the fourth at 2300, and the sequence is marked done at 2600.
    const auto next = [this, weak, step](double doneAfter) {
        startTimer(mv::Value(kSequenceTimer), doneAfter + 100, [weak, step](mv::Args) {
            if (const auto self = weak.lock()) self->titleStep(step + 1);
            return mv::Value();
        });
    };
    const auto s = mvlibrary::screen::currentScreen(*engine_);
    switch (step) {
    case 1: {  // letters, 200 ms apart from 0
        showPair(0);
        // Starts at 1 because pair 0 is shown directly. The four timer runs show pairs 1 to 4 at
        // 200, 400, 600 and 800 ms, and the last shrink ends at 950, just inside the 1000 ms given
        // to the step. The counter is shared so that it survives from one run to the next.
        auto shown = std::make_shared<std::size_t>(1);
        startTimer(
            mv::Value("letters"), 200,
            [weak, shown](mv::Args) {
                if (const auto self = weak.lock()) self->showPair((*shown)++);
                return mv::Value();
            },
            4);
        next(1000);
        break;
    }
    case 2: {  // subtitle
        // The place set in build is the goal: the subtitle drops 16 units first and then rises
        // back to it. The step counts as done after 300 ms, so the choppers set off while the
        // subtitle is still moving.
        const double place = subtitle->y;
        subtitle->y = place + 16;
        platform::TweenParams fade;
        fade.time = 700;
        fade.set("alpha", 1);
        transitionTo(subtitle, std::move(fade));
        platform::TweenParams rise;
        rise.time = 700;
        rise.transition = platform::easing::outQuad;
        rise.set("y", place);
        transitionTo(subtitle, std::move(rise));
        next(300);
        break;
    }
    case 3: {  // choppers
        sounds::play(*engine_, "kBGHelicopterLoop");
        const auto module = homeModule(*engine_);
        mv::TablePtr offsets = module ? module->offsets : nullptr;
        // Each entry is an offset from the reference point as a fraction of the screen's width and
        // height. The list is created on the first visit and handed to the module, which holds the
        // same table and so sees the shuffle below.
        if (!offsets) {
            offsets = mv::list({mv::Value(mv::list({0.25, -0.05})), mv::Value(mv::list({-0.05, -0.13})),
                                mv::Value(mv::list({0.10, 0.10})), mv::Value(mv::list({-0.25, 0.03}))});
            if (module) module->offsets = offsets;
        }
        mvlibrary::table::shuffle(offsets, engine_->random());
        // The reference point lies 62.5% of the way down. On a 320 by 480 screen with its top left
        // at 0 it is (160, 300), and the offset {0.25, -0.05} sends a chopper to (240, 276).
        const double refX = s.centerX, refY = s.screenTop * 0.375 + s.screenBottom * 0.625;
        double delay = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            const mv::TablePtr o = offsets->items()[i].tableOr(mv::table());
            const double tx = refX + o->items()[0].number() * s.screenWidth;
            const double ty = refY + o->items()[1].number() * s.screenHeight;
            const std::weak_ptr<platform::Group> group = choppers[i];
            startTimer(delay, [weak, group, tx, ty](mv::Args) {
                const auto self = weak.lock();
                const auto g = group.lock();
                if (!self || !g) return mv::Value();
                // The axes get separate tweens because x slows towards its end with outQuad, while
                // y keeps the default transition.
                platform::TweenParams across;
                across.time = 1700;
                across.transition = platform::easing::outQuad;
                across.set("x", tx);
                self->transitionTo(g, std::move(across));
                platform::TweenParams up;
                up.time = 1700;
                up.set("y", ty);
                self->transitionTo(g, std::move(up));
                return mv::Value();
            });
            // Adds 200 ms plus a random part of up to 200 for each chopper, so they set off one by
            // one, for example at 0, 250, 600 and 850 ms. The next step does not wait for the last
            // to arrive.
            delay += 200 + static_cast<double>(engine_->random().range(0, 200));
        }
        next(700);
        break;
    }
    case 4: {  // the rating offer and the touch text
        platform::Engine* e = engine_;
        // The offer runs from a timer of its own, outside this step, and its result is not needed:
        // the touch text appears whatever comes of it.
        startTimer(0, [e](mv::Args) {
            if (const auto manager = mvlibrary::MVInteractionManager::of(*e))
                (void)manager->perform("rateOnUpdateInteraction");
            return mv::Value();
        });
        platform::TweenParams appear;
        appear.time = 4000;
        appear.transition = platform::easing::outQuad;
        appear.set("alpha", 1);
        transitionTo(touchAnywhereText, std::move(appear));
        next(200);
        break;
    }
    default:
        // Means that the last step has been passed, not that everything is at rest: the touch text
        // still needs most of its 4000 ms to become fully opaque.
        titleDone_ = true;
        break;
    }
}

// Used both at start and after a purchase, so the resting place follows from the credits alone: at
// the left screen edge without them, 110 units beyond it with them.
void ContentHome::placeRemoveAdsButton(bool animated) {
    const auto s = mvlibrary::screen::currentScreen(*engine_);
    const bool held = hasNoAdsCredits(*engine_);
    const double target = held ? s.screenLeft - 110 : s.screenLeft;
    Util::slideRemoveAdsButton(*this, removeAdsButton, target, held, animated);
}

void ContentHome::removeAdsPressed() {
    // The credits are checked again at the press itself, so the purchase does not depend on where
    // the button happens to be. Without products or a shop the press has no effect.
    if (hasNoAdsCredits(*engine_)) return;
    const auto products = mvlibrary::MVProducts::of(*engine_);
    const auto shop = mvlibrary::MVShop::of(*engine_);
    if (!products || !shop) return;
    if (const auto product = products->getProduct("kProductRemoveAds")) (void)shop->buy(product, true);
}

// The change takes no time of its own, because finish has already covered the screen when this
// runs.
void ContentHome::changeScene(const std::string& scene) {
    engine_->scenes().gotoScene(scene, platform::SceneOptions{.time = 0});
}

// Chooses the destination but does not go there: the choice is wrapped in a callback that finish
// runs once the cover is done. Nothing of the next screen is therefore opened while the home is
// still showing.
void ContentHome::startTouched() {
    platform::Engine* e = engine_;
    const auto stack = contentStack();
    const std::weak_ptr<mvlibrary::MVContentStack> weakStack = stack;
    const std::weak_ptr<ContentHome> weak = std::static_pointer_cast<ContentHome>(shared_from_this());
    if (firstPlay(*e)) {
        sounds::play(*e, "kSFXButtonStart");
        // The tutorial goes onto the same stack after the home has been taken off it, so the stack
        // is held separately and weakly instead of being reached through the content.
        finish(std::vector<mv::Value>{mv::Value([e, weakStack](mv::Args) {
            const auto s = weakStack.lock();
            if (!s) return mv::Value();
            // Holds just the engine, because it runs when the tutorial calls back, by which time
            // this content may no longer exist.
            const mv::Value openGame = [e](mv::Args) {
                e->scenes().gotoScene(std::string(gameScreenZekFile), platform::SceneOptions{.time = 0});
                return mv::Value();
            };
            s->pushContentAndStart(mv::Value(std::string(tutorialContentZekFile)),
                                   std::vector<mv::Value>{mv::Value(mv::record({{"callback", openGame}}))});
            return mv::Value();
        })});
    } else {
        sounds::play(*e, "kSFXButton1");
        // Locking works here although the content has already left the stack: finish keeps it
        // alive until this callback has returned.
        finish(std::vector<mv::Value>{mv::Value([weak](mv::Args) {
            if (const auto self = weak.lock()) self->changeScene(std::string(preGameScreenZekFile));
            return mv::Value();
        })});
    }
}

void ContentHome::finish(mv::Args args) {
    const mv::Value callback = mv::arg(args, 0);
    deactivate();
    const auto stack = contentStack();
    // Without a stack there is nothing to carry the cover, so the callback is not run either and
    // the screen stays as it is.
    if (!stack) return;
    const std::weak_ptr<ContentHome> weak = std::static_pointer_cast<ContentHome>(shared_from_this());
    // The content may be gone by the time the screen is back: keep what the callback needs.
    const auto keep = std::make_shared<std::shared_ptr<ContentHome>>();
    // Runs when the cover has closed, so hiding and removing the content goes unseen. The strong
    // reference is taken before the pop, which may drop the last other one.
    const mv::Value onFadeIn = [weak, keep](mv::Args) {
        if (const auto self = weak.lock()) {
            *keep = self;
            self->isVisible = false;
            if (const auto s = self->contentStack()) s->popOrStopContent(self);
        }
        return mv::Value();
    };
    const mv::Value onFadeOut = [callback, keep](mv::Args) {
        // The callback must come before the reset: the pre-game callback locks a weak pointer to
        // this content and would find nothing if the content had been released first.
        if (callback.isFunction()) callback.call({});
        keep->reset();
        return mv::Value();
    };
    // The mirror image of the cover in onStart: it closes over 200 ms and then goes at once,
    // handing over to whatever the callback opens.
    stack->pushContentAndStart(
        mv::Value(std::string(fadeContentZekFile)),
        std::vector<mv::Value>{mv::Value(mv::record(
            {{"fadeInTime", 200}, {"fadeOutTime", 0}, {"onFadeIn", onFadeIn}, {"onFadeOut", onFadeOut}}))});
}

// May be called repeatedly, since the flag turns later calls into no-ops. The listener is removed
// by the value stored in build.
void ContentHome::removeListeners() {
    if (!listening_) return;
    background->removeEventListener("touch", skyListener_);
    listening_ = false;
}

void ContentHome::onStop(mv::Args args) {
    Content::onStop(args);
    scrollingClouds->gameObject_stop();
    // Takes the same name, object and listener value that onStart registered, so that exactly this
    // registration is withdrawn.
    if (const auto centre = mvlibrary::NotificationCentre::defaultCentre(*engine_))
        centre->deregister("ShopNotificationDidBuy", mv::Value(shared_from_this()), shopListener_);
    (void)adsCall(*engine_, "ignorePendingInterstitial");
    if (const auto keys = mvlibrary::MVBackKeyListeners::of(*engine_)) keys->removeHomeBackKeyListener();
    for (const auto& v : vehicles)
        if (auto* vehicle = dynamic_cast<mvlibrary::GameObject*>(v.get())) vehicle->gameObject_stop();
}

namespace {

// Loads the general sounds when the module is created, before any home content can ask for them.
// The cast to the base object lets the value hold the module; homeModule converts it back to reach
// the stored offsets.
const platform::RegisterModule kContent(homeContentZekFile.data(), [](platform::Engine& engine) {
    sounds::loadGroup(engine, "kGeneralSoundGroup");
    return mv::Value(std::static_pointer_cast<mv::Object>(std::make_shared<ContentHomeModule>()));
});

const platform::RegisterModule kSocialPage(kSocialPageConfig, [](platform::Engine&) {
    return mv::Value(mv::record(
        {{"appLink", "fb://page/zavrugame"}, {"webAddress", "https://www.facebook.com/zavrugame"}}));
});

// These names must match the ones build passes to styleOf, which answers a mismatch with nil and
// no message. The touch text is black at half opacity, so even when its own alpha reaches 1 it
// stays see-through.
const platform::RegisterModule kHomeStylesheet(kStylesheet, [](platform::Engine&) {
    const auto button = [](const char* idle, const char* pressed) {
        return mv::record({{"imageSheet", homeSheetImage()},
                           {"sheetInfo", homeSheetInfo()},
                           {"defaultImage", idle},
                           {"overImage", pressed}});
    };
    return mv::Value(mv::record({
        {"imageSheet", homeSheetImage()},
        {"sheetInfo", homeSheetInfo()},
        {"text", mv::record({{"TouchAnywhere", mv::record({{"font", "minecraftia"},
                                                           {"size", 16},
                                                           {"color", mv::list({0, 0, 0, 0.5})}})}})},
        {"button", mv::record({{"Settings", button("bt_options_notpressed", "bt_options_pressed")},
                               {"Facebook", button("bt_like_notpressed", "bt_like_pressed")},
                               {"MoreGames", button("bt_moregames_notpressed", "bt_moregames_pressed")},
                               {"RemoveAds", button("bt_noads_notpressed", "bt_noads_pressed")}})},
    }));
});

}  // namespace

}  // namespace game
