// Page 15, engagement: an achievements manager whose two achievements one tap completes, their
// notifications sliding in one after the other, a level-up, the plus-one button's placeholder, the
// ads overlay, and the push service listening for the script's notifications.

#include "mvlibrary/ads/MVAdsOverlay.h"
#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/engagement/MVAchievementsDisplay.h"
#include "mvlibrary/services/MVAchievementsManager.h"
#include "mvlibrary/services/MVGooglePlus.h"
#include "mvlibrary/services/MVPush.h"
#include "mvlibrary/ui/MVPushButton.h"
#include "mvlibrary/ui/MVStyle.h"
#include "platform/app/Engine.h"
#include "platform/app/Scenes.h"
#include "tools/gallery/Gallery.h"

#include <memory>
#include <string>

namespace gallery {

namespace {

// The one event both achievements wait for.
constexpr const char* kTapEvent = "galleryTap";

// Returns a new table at each call, so no two buttons share one style table.
mv::TablePtr buttonStyle() {
    return mv::record(
        {{"imageSheet", kPreGame},
         {"sheetInfo", kPreGameInfo},
         {"defaultImage", "bt_green_notpressed"},
         {"overImage", "bt_green_pressed"},
         {"font", "minecraftia"},
         {"fontSize", 8},
         {"labelColor", mv::record({{"default", mv::list({1, 1, 1})}, {"over", mv::list({1, 0.9, 0.4})}})}});
}

// The condition names the tap event with a value of 1. As both achievements are made here with the
// same condition, a single event carrying 1 meets both.
mv::TablePtr achievement(const std::string& id, const std::string& title, const std::string& description) {
    return mv::record({{"achievementID", id},
                       {"level", 0},
                       {"info", mv::record({{"titleLabel", title}, {"descriptionLabel", description}})},
                       {"conditions", mv::record({{kTapEvent, mv::record({{"value", 1}})}})}});
}

mv::TablePtr textStyle(double size, mv::TablePtr color) {
    return mv::record({{"font", "minecraftia"}, {"size", size}, {"color", std::move(color)}});
}

}  // namespace

void buildEngagementPage(platform::Engine& engine, platform::Group& page) {
    const auto style = mvlibrary::MVStyle::of(engine);
    // Without the style module neither texts nor buttons can be made, so the page stays empty and
    // no finalize listener is added.
    if (!style) return;
    platform::Engine* e = &engine;
    page.insert(pageBackground(engine, mv::list({0.12, 0.16, 0.22, 1})));
    const auto caption = [&](const std::string& label, double x, double y) {
        page.insert(style->newText(mv::record({{"style", textStyle(8, mv::list({0.6, 0.65, 0.75, 1}))},
                                               {"label", label},
                                               {"x", x},
                                               {"y", y}})));
    };

    // The push service starts listening when it loads; the script brings its token and alerts.
    (void)mvlibrary::MVPush::of(engine);

    auto manager = mvlibrary::MVAchievementsManager::make(
        engine,
        mv::record({{"achievementsBufferSize", 2},
                    {"achievements", mv::list({achievement("gallery.first", "First flight", "One tap"),
                                               achievement("gallery.second", "Two at once", "Same tap")})}}));
    // Set as a global before the display module is loaded below, so the manager can be found there
    // from then on. The finalize listener clears it again.
    engine.globals().set("MVAchievementsManager", mv::Value(manager));
    const mv::Value displayModule = mvlibrary::requireLibrary(engine, "MVAchievementsDisplay");
    // The display is created through the module's "new" entry, as a script would do it, and then
    // converted back to its C++ type. The conversion can give null, which is checked before
    // inserting. The offsets of -8 and 8 set the title and the description 16 apart.
    const auto display =
        displayModule.table()
            ->get("new")(
                mv::Value(mv::record({{"boxStyle", mv::record({{"color", mv::list({0.1, 0.25, 0.55, 1})}})},
                                      {"titleStyle", textStyle(8, mv::list({1, 1, 1}))},
                                      {"titleYOffset", -8},
                                      {"descriptionStyle", textStyle(8, mv::list({1, 0.9, 0.4}))},
                                      {"descriptionYOffset", 8}})))
            .as<mvlibrary::MVAchievementsDisplay>();

    // One row of the page: the label, its height on the screen and what a release does. The
    // captions further down repeat the same y values, so a moved row needs both changed.
    struct Button {
        const char* label;
        double y;
        std::function<void()> press;
    };
    // The button actions hold the manager weakly; the finalize listener holds the strong pointer
    // that keeps it alive while the page is shown.
    const std::weak_ptr<mvlibrary::MVAchievementsManager> weakManager = manager;
    const Button buttons[] = {
        {"Complete", 90,
         [weakManager] {
             // Posts one event whose value of 1 equals what both achievements ask for.
             if (const auto m = weakManager.lock()) m->postEvent(kTapEvent, mv::record({{"value", 1}}));
         }},
        {"Level up", 140,
         [weakManager] {
             if (const auto m = weakManager.lock()) m->updateLevel();
         }},
        {"+1", 190,
         [e] {
             if (const auto plus = mvlibrary::MVGooglePlus::of(*e))
                 (void)plus->newPlusOneButton(400, 120, 3, 0, 0.5, 0.5);
         }},
        {"Overlay", 240,
         [e] {
             // The scenes' layer lies under the gallery's pages: it comes to the front while the page shows.
             e->scenes().group()->toFront();
             e->scenes().showOverlay(std::string(mvlibrary::ads::MVAdsOverlay::kModule));
         }},
    };
    // The array is local to this function, so each button's callback takes its own copy of the
    // action.
    for (const Button& b : buttons) {
        page.insert(
            style->newButton(mv::record({{"style", buttonStyle()},
                                         {"label", b.label},
                                         {"x", 70},
                                         {"y", b.y},
                                         {"onRelease", mv::Value([press = b.press](mv::Args) -> mv::Value {
                                              press();
                                              return {};
                                          })}})));
    }
    caption("two achievements, one tap", 200, 90);
    caption("level from 0 to 1", 200, 140);
    caption("plus-one, placed twice", 200, 190);
    caption("veil, close and remove ads", 200, 240);
    // Inserted after the buttons and captions, so that the notifications are drawn above them.
    if (display) page.insert(display);

    page.addEventListener(
        "finalize", mv::Value([e, manager](mv::Args) -> mv::Value {
            // Clears the global only if it still holds this page's manager. If the page was built
            // again and has already set a new one, that one stays.
            if (e->globals().get("MVAchievementsManager").as<mvlibrary::MVAchievementsManager>() == manager)
                e->globals().set("MVAchievementsManager", mv::Value());
            // The plus-one button and the overlay were not inserted into this page, so they would
            // stay on the screen without these steps. Sending the scenes' layer back undoes the
            // toFront of the Overlay button.
            if (const auto plus = mvlibrary::MVGooglePlus::of(*e)) (void)plus->removePlusOneButton();
            if (e->scenes().overlay()) e->scenes().hideOverlay();
            e->scenes().group()->toBack();
            return false;
        }));
}

}  // namespace gallery
