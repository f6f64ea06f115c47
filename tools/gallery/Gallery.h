#pragma once
// The gallery: pages that each show some controls of the toolkit the way the game's screens build
// them, one page at a time. Number keys 1 to 9 (from the window or an input script) open the first
// nine pages.
//
// The pages are contents of one content stack, as a scene's parts are: page 1 lies at the bottom for
// the whole run, and a number key replaces the page above it (and whatever that page opened over
// itself) by the new one, which fades in under the stack's touch lock. The back key pops the page
// above page 1; on page 1 it quits.

#include "mvlibrary/ui/MVContentStack.h"
#include "platform/app/Engine.h"
#include "platform/display/Display.h"
#include "platform/display/Text.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mvlibrary {
class LevelBar;
}

namespace gallery {

struct Page {
    int number;
    std::string name;
    // Builds the page's contents into `page`, a content of the gallery's stack (mvlibrary::Content),
    // which is popped when another page opens.
    std::function<void(platform::Engine& engine, platform::Group& page)> build;
};

// Every page, in number order.
const std::vector<Page>& pages();
// A page by its number ("2") or its name ("texts and images"); nothing when there is none.
std::optional<int> findPage(std::string_view numberOrName);

// A page's full-screen background of `color` (r, g, b, a), centred on the screen; the page inserts it
// first so that it covers the page below it on the stack.
std::shared_ptr<platform::DisplayObject> pageBackground(platform::Engine& engine, const mv::TablePtr& color);

// The game's sheets the pages draw from: each image file and the module path of its description.
inline constexpr const char* kPreGame = "assets/ScreenPreGame/ScreenPreGame-sheet.png";
inline constexpr const char* kPreGameInfo = "assets.ScreenPreGame.ScreenPreGame-sheet";
inline constexpr const char* kSettings = "assets/ContentSettings/ContentSettings-sheet.png";
inline constexpr const char* kSettingsInfo = "assets.ContentSettings.ContentSettings-sheet";
inline constexpr const char* kShop = "assets/ContentShop/ContentShop-sheet.png";
inline constexpr const char* kShopInfo = "assets.ContentShop.ContentShop-sheet";
inline constexpr const char* kResults = "assets/ContentGameOverLevelWin/ContentGameOverLevelWin-sheet.png";
inline constexpr const char* kResultsInfo = "assets.ContentGameOverLevelWin.ContentGameOverLevelWin-sheet";

// A page's readout line: small pixel-font text in `page`, its left edge at x and its middle at y.
std::shared_ptr<platform::Text> newReadout(platform::Engine& engine, platform::Group& page, double x,
                                           double y);

// A page's readout when it differs from `last` (which becomes it): shown in `text` and, unless printing
// is off, printed at once as "<name>: frame N <readout>", N the frame number of the enter-frame event,
// for whoever reads the output of a headless run.
void showReadout(std::string& last, const std::string& readout, const std::weak_ptr<platform::Text>& text,
                 const char* name, const mv::Value& frameEvent);
// Whether showReadout prints (on at start). A program that only takes the pages' pictures turns it off.
void printReadouts(bool on);

// Half a second on, once the page has faded in: `bar` fills to 70 % and then levels up to 2 (the
// level-up waits for the fill), unless the bar has gone by then.
void fillLevelBarLater(platform::Engine& engine, const std::shared_ptr<mvlibrary::LevelBar>& bar);

// The pages' builders.
void buildIndexPage(platform::Engine& engine, platform::Group& page);
void buildTextsPage(platform::Engine& engine, platform::Group& page);
void buildButtonsPage(platform::Engine& engine, platform::Group& page);
void buildNavigationPage(platform::Engine& engine, platform::Group& page);
void buildListsPage(platform::Engine& engine, platform::Group& page);
void buildWorldsPage(platform::Engine& engine, platform::Group& page);
void buildMapsPage(platform::Engine& engine, platform::Group& page);
void buildBigMapPage(platform::Engine& engine, platform::Group& page);
void buildLatchesPage(platform::Engine& engine, platform::Group& page);
void buildEffectsPage(platform::Engine& engine, platform::Group& page);
void buildLegacyPage(platform::Engine& engine, platform::Group& page);
void buildOlderControlsPage(platform::Engine& engine, platform::Group& page);
void buildControlsPage(platform::Engine& engine, platform::Group& page);
void buildEngagementPage(platform::Engine& engine, platform::Group& page);
void buildVideoOfferPage(platform::Engine& engine, platform::Group& page);
void buildAdNetworksPage(platform::Engine& engine, platform::Group& page);
void buildOlderPage(platform::Engine& engine, platform::Group& page);

class Gallery {
public:
    // Shows page 1 and, above it, page `first` at once, and follows the number keys from now on.
    Gallery(platform::Engine& engine, int first);
    // Replaces the page above page 1 by page `number` (page 1: only takes the page above away).
    void show(int number, bool fadeIn = true);
    int current() const { return current_; }
    const std::shared_ptr<mvlibrary::MVContentStack>& stack() const { return stack_; }

private:
    platform::Engine& engine_;
    std::shared_ptr<mvlibrary::MVContentStack> stack_;  // in the stage
    int current_ = 0;
};

}  // namespace gallery
