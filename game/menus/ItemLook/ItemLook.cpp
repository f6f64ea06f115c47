/*
 * Looks up item texts and icons in the configuration modules and builds the small display pieces
 * item screens are made of. Nothing is cached here: each call reads its modules afresh, and what
 * it builds belongs to the caller. The functions whose names begin with "add" insert their objects
 * into the given parent, while the marker and the pips are returned for the caller to insert.
 * Lookups run from module to table to key, and a gap at any stage ends as an empty string or list.
 * The list name a credit button hands to its onShop callback is the one openShop() expects.
 */
#include "game/menus/ItemLook/ItemLook.h"

#include "game/app/Constants.h"
#include "game/common/GameSounds/GameSounds.h"
#include "game/common/Util/Util.h"
#include "game/data/ConfigConstants.h"
#include "game/data/ConfigTexts.h"
#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/core/MVScreenDimensions.h"
#include "mvlibrary/economy/MVPlayerLevelManager.h"
#include "mvlibrary/media/MVUtilImages.h"
#include "mvlibrary/ui/MVContentStack.h"
#include "mvlibrary/ui/MVStyle.h"
#include "platform/app/Engine.h"
#include "platform/display/DisplayFactory.h"

#include <algorithm>

namespace game::itemLook {

namespace {

// Null when the module is not a table or lacks the field; lookUp() accepts that null, so callers
// need no check of their own.
mv::TablePtr moduleTable(platform::Engine& engine, std::string_view module, const char* field) {
    const mv::TablePtr m = mvlibrary::require(engine, std::string(module)).tableOr(nullptr);
    return m ? m->table(field) : nullptr;
}

mv::Value lookUp(const mv::TablePtr& table, const std::string& assets, const std::string& key) {
    if (!table) return {};
    // The first key with a value wins. Empty keys are skipped, so a caller without a model key can
    // pass "": the search then tries `key` and after it "default".
    for (const std::string& k : {assets, key, std::string("default")}) {
        if (k.empty()) continue;
        const mv::Value v = table->get(k);
        if (!v.isNil()) return v;
    }
    return {};
}

// Accepts a list of lines or one plain string, so a table entry may be written either way. A list
// item that is not a string becomes an empty line and so keeps its place; any other value gives no
// lines.
std::vector<std::string> linesOf(const mv::Value& v) {
    std::vector<std::string> out;
    if (const mv::TablePtr t = v.tableOr(nullptr)) {
        for (const mv::Value& line : t->items())
            out.push_back(line.stringOr(""));
    } else if (v.isString()) {
        out.push_back(v.string());
    }
    return out;
}

}  // namespace

menuStyles::Sheet iconsSheet() {
    return {std::string(generalResourcesFolder) + "Icons-sheet.png",
            std::string(generalResourcesPath) + "Icons-sheet"};
}

std::string iconName(platform::Engine& engine, const std::string& assets, const std::string& key) {
    return lookUp(moduleTable(engine, kConfigConstantsModule, "itemIcons"), assets, key).stringOr("");
}

std::vector<std::string> nameWords(platform::Engine& engine, const std::string& assets,
                                   const std::string& key) {
    return linesOf(lookUp(moduleTable(engine, kConfigTextsModule, "itemNames"), assets, key));
}

std::vector<std::string> descriptionLines(platform::Engine& engine, const std::string& assets,
                                          const std::string& key) {
    return linesOf(lookUp(moduleTable(engine, kConfigTextsModule, "itemDescriptions"), assets, key));
}

// The space is added only once there is text before it: "Big" and "Gun" give "Big Gun", and an
// empty first word leaves no leading space.
std::string joined(const std::vector<std::string>& words) {
    std::string s;
    for (const std::string& w : words)
        s += (s.empty() ? "" : " ") + w;
    return s;
}

// Multiplies the current xScale instead of replacing it, so a scale set earlier still counts. An
// object 120 wide at xScale 0.5, squeezed to 90, ends at 0.375. Narrower objects are left alone,
// so it never stretches, and yScale is untouched.
void squeeze(platform::DisplayObject& object, double width) {
    const double w = object.contentWidth();
    if (w > width) object.xScale = object.xScale * width / w;
}

// Without a sheet description the frame list stays empty. With both frames found, each shows for
// 500 ms of the 1000.
mv::TablePtr newItemSequence(platform::Engine& engine, const menuStyles::Sheet& sheet) {
    const mv::TablePtr info = mvlibrary::util::scaledImageSheet(engine, sheet.info);
    auto frames = mv::table();
    if (info)
        for (const std::size_t i : mvlibrary::util::frameIndexesFromImageSheetByName(
                 info, mv::Value(mv::list({"notification_01", "notification_02"}))))
            frames->append(static_cast<double>(i));
    return mv::record({{"name", "animation"},
                       {"frames", frames},
                       {"time", 1000},
                       {"loopCount", 0},
                       {"loopDirection", "forward"}});
}

// `sequence` must come from the same sheet, because it holds frame indexes, not names. The sprite
// already plays when returned.
std::shared_ptr<platform::Sprite> newItemMarker(platform::Engine& engine, const menuStyles::Sheet& sheet,
                                                const mv::TablePtr& sequence) {
    const auto made = mvlibrary::util::newImageSheet(engine, sheet.image, mv::Value(sheet.info));
    auto sprite = mvlibrary::util::newSprite(engine, made.sheet, *sequence);
    Util::fixScale(*sprite);
    sprite->play();
    return sprite;
}

LevelBar addLevelBar(platform::Engine& engine, platform::Group& parent, const menuStyles::Sheet& sheet,
                     const mv::TablePtr& texts) {
    const auto s = mvlibrary::screen::currentScreen(engine);
    // These values stand when the manager library or its configuration cannot be loaded: level 1
    // with an empty bar.
    double fraction = 0;
    int level = 1;
    const auto managers =
        mvlibrary::requireLibrary(engine, "MVPlayerLevelManager").as<mvlibrary::MVPlayerLevelManagers>();
    const mv::TablePtr config =
        mvlibrary::require(engine, "Configs.PlayerLevelManagerConfig").tableOr(nullptr);
    if (managers && config) {
        const auto manager = managers->make(config);
        level = manager->getLevel();
        const double span = manager->getExperienceDeltaToLevelUp();
        // Earning 30 of the 120 points a level needs gives 0.25. A span of 0 gives an empty bar
        // instead of a division by zero, and the clamp keeps odd totals within the bar.
        fraction = span > 0 ? std::clamp(manager->getExperienceDelta() / span, 0.0, 1.0) : 0;
    }
    const auto ref = [&](const char* name) {
        return mv::record({{"name", name}, {"imageSheet", sheet.image}, {"sheetInfo", sheet.info}});
    };
    LevelBar out;
    // The bar's full value is 1, so the fraction goes in unscaled. The fill is anchored at its
    // left end, 28 units left of the bar's origin, and is scaled along x, so it grows to the
    // right.
    out.bar = mvlibrary::MVLifeBar::of(engine)->newBar(
        mv::record({{"backgroundImage", ref("levelbar_bg")},
                    {"fillImages", mv::list({mv::Value(ref("levelbar_fill"))})},
                    {"mask", false},
                    {"barValue", 1},
                    {"initialValue", fraction},
                    {"fillOffset", mv::record({{"x", -28}, {"y", 0}})},
                    {"fillScale", mv::record({{"x", 25.75}, {"y", 1}})},
                    {"orientation", mv::record({{"x", 1}, {"y", 0}})},
                    {"fillAnchorX", 0},
                    {"fillAnchorY", 0.5},
                    {"speed", 1},
                    {"animation", std::string(mvlibrary::kLifeBarAnimationScaleFill)},
                    {"transition", "linear"}}));
    Util::fixScale(*out.bar);
    // The bar's art keeps its left end free for the level: "Lv" and the number stand there.
    out.bar->x = s.screenLeft + 103;
    out.bar->y = s.screenTop + 18;
    parent.insert(out.bar);
    const auto style = mvlibrary::MVStyle::of(engine);
    out.label = style->newText(mv::record({{"style", texts->get("PlayerLevel")},
                                           {"label", "Lv"},
                                           {"x", s.screenLeft + 11},
                                           {"y", s.screenTop + 18}}));
    out.label->anchorX = 0;
    out.label->x = s.screenLeft + 11;
    parent.insert(out.label);
    out.amount = style->newText(mv::record({{"style", texts->get("PlayerLevel")},
                                            {"label", std::to_string(level)},
                                            {"x", s.screenLeft + 62},
                                            {"y", s.screenTop + 18}}));
    // Anchored at its right edge, so a longer number grows to the left, towards "Lv" and away from
    // the bar.
    out.amount->anchorX = 1;
    out.amount->x = s.screenLeft + 62;
    parent.insert(out.amount);
    return out;
}

std::shared_ptr<mvlibrary::LevelIndicator>
newUpgradePips(platform::Engine& engine, const menuStyles::Sheet& sheet, int levels, int level) {
    auto list = mv::table();
    // Called anew for each image, so no two images share one description record.
    const auto ref = [&] {
        return mv::record({{"name", "upgrade_bar"}, {"imageSheet", sheet.image}, {"sheetInfo", sheet.info}});
    };
    for (int i = 0; i < levels; ++i)
        list->append(mv::record({{"emptyImage", ref()}, {"fullImage", ref()}}));
    auto pips = mvlibrary::MVLevelIndicator::of(engine)->newDiscreteIndicator(mv::record(
        {{"levels", list}, {"offset", mv::record({{"x", 7.5}, {"y", 0}})}, {"initialLevel", level}}));
    // Empty and full images use the same frame, so the alpha set here is what tells them apart. A
    // marker may lack either image, hence the null check.
    for (const auto& marker : pips->markers) {
        for (const auto& [image, alpha] :
             {std::pair{marker->emptyImage, 0.1}, std::pair{marker->fullImage, 0.75}}) {
            if (!image) continue;
            Util::fixScale(*image);
            image->blendMode = platform::BlendMode::Additive;
            image->alpha = alpha;
        }
    }
    pips->setLevel(level);
    return pips;
}

CreditButtons addCreditButtons(platform::Engine& engine, platform::Group& parent, const mv::TablePtr& buttons,
                               const mv::TablePtr& notifications, std::function<void(const char*)> onShop) {
    const auto s = mvlibrary::screen::currentScreen(engine);
    // Builds one button: `name` picks its style, `creditName` the credit it stands for, and `list`
    // goes to onShop on release. The release handler copies onShop because it outlives this call,
    // but keeps `list` as a bare pointer, so pass string literals or other text that lives as long
    // as the button.
    const auto credit = [&](const char* name, const char* creditName, double cx, const char* list) {
        auto b =
            CreditButton::create(engine, mv::record({{"button", mv::record({{"style", buttons->get(name)},
                                                                            {"onRelease",
                                                                             [onShop, list](mv::Args) {
                                                                                 onShop(list);
                                                                                 return mv::Value(true);
                                                                             }}})},
                                                     {"credit", creditName},
                                                     {"gameObjectNotifications", notifications}}));
        Util::fixScale(*b);
        b->x = cx;
        b->y = s.screenTop + 16;
        parent.insert(b);
        return b;
    };
    CreditButtons made;
    // The two sit 104 units apart: with the right screen edge at 480, soft is placed at 328 and
    // hard at 432.
    made.soft =
        credit("SoftCurrency", "kCreditSoftCurrency", s.screenRight - 152, "ContentShopSoftCurrencyData");
    made.hard =
        credit("HardCurrency", "kCreditHardCurrency", s.screenRight - 48, "ContentShopHardCurrencyData");
    return made;
}

std::shared_ptr<platform::Rect> addBlackCover(platform::Engine& engine, platform::Group& parent) {
    const auto s = mvlibrary::screen::currentScreen(engine);
    auto cover = engine.display().newRect(s.screenLeft, s.screenTop, s.screenWidth, s.screenHeight);
    // With both anchors at 0, x and y name the top left corner, so the rectangle spans exactly the
    // screen. It covers what the parent already holds; objects inserted later would lie above it.
    cover->anchorX = cover->anchorY = 0;
    cover->x = s.screenLeft;
    cover->y = s.screenTop;
    cover->setFillColor(0, 0, 0, 1);
    parent.insert(cover);
    return cover;
}

// The sound plays even when there is no stack to open the shop on.
void openShop(platform::Engine& engine, const std::shared_ptr<mvlibrary::MVContentStack>& stack,
              const char* list) {
    sounds::play(engine, "kSFXButton1");
    if (!stack) return;
    // Pushed first so that the shop lies above it.
    stack->pushContentAndStart(mv::Value(std::string(popupBottomZekFile)));
    // The shop receives the module path with the list name appended. The argument is passed by
    // address, so it must stay a named local until the push returns.
    const mv::Value arg(mv::record({{"data", std::string(shopContentPath) + list}}));
    stack->pushContentAndStart(mv::Value(std::string(shopContentZekFile)), mv::Args(&arg, 1));
}

}  // namespace game::itemLook
