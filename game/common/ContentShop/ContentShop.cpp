/*
 * Assembles a shop panel from a data list and runs its opening and closing. A list entry names a
 * cell module and its params; build loads that module, calls its "new" and stacks the cell below
 * the previous one. The three kinds of cell sell a product for money, give it for a wall post, or
 * give it for a video watched to the end. Purchases go through the shop service, after which a
 * cell's update reads the state again. Handlers hold cells and panel weakly, since answers can
 * arrive after the panel has gone. The modules registered at the end are what the names in the
 * lists resolve to.
 */
#include "game/common/ContentShop/ContentShop.h"

#include "game/app/Constants.h"
#include "game/common/GameSounds/GameSounds.h"
#include "game/common/MenuStyles/MenuStyles.h"
#include "game/common/Util/Util.h"
#include "game/data/ConfigTexts.h"
#include "mvlibrary/ads/MVAds.h"
#include "mvlibrary/core/MVNotification.h"
#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/core/MVScreenDimensions.h"
#include "mvlibrary/economy/MVProducts.h"
#include "mvlibrary/economy/MVShop.h"
#include "mvlibrary/economy/MVTrialsManager.h"
#include "mvlibrary/engagement/MVFB.h"
#include "mvlibrary/ui/MVStateButton.h"
#include "mvlibrary/ui/MVStyle.h"
#include "mvlibrary/ui/MVTouchLocker.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"
#include "platform/device/NativeUI.h"
#include "platform/display/DisplayFactory.h"
#include "platform/time/Easing.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace game {

namespace {

constexpr const char* kStylesheet = "Screens.ContentShop.ContentShopStylesheet";
constexpr double kScale = 1.25;  // the art's scale (kGlobalScaleFactor)
// The closed panel's scale: tiny enough to be invisible, but not zero.
constexpr double kShrunk = 0.001;
constexpr double kLockMargin = 8;

menuStyles::Sheet shopSheet() {
    return {std::string(shopContentResourcesFolder) + "ContentShop-sheet.png",
            std::string(shopContentResourcesPath) + "ContentShop-sheet"};
}

mv::TablePtr stylesheet(platform::Engine& engine) {
    return mvlibrary::require(engine, kStylesheet).tableOr(mv::table());
}

// Stops instead of returning null, so the builders below use the result without a test.
std::shared_ptr<mvlibrary::MVStyle> styleFactory(platform::Engine& engine) {
    auto style = mvlibrary::MVStyle::of(engine);
    mv::check(style != nullptr, "ERROR : ContentShop - the style factory cannot be loaded");
    return style;
}

// Squeezes `object` horizontally to at most `width` units.
void squeeze(platform::DisplayObject& object, double width) {
    const double w = object.contentWidth();
    // Sets the scale rather than multiplying it, so the object should arrive with an xScale of 1.
    // A text 200 units wide limited to 130 gets 0.65; a narrower one keeps its shape.
    if (w > width) object.xScale = width / w;
}

// The row's text: the format filled with the product's grant of the credit and that credit's name.
std::string rowText(platform::Engine& engine, const mv::TablePtr& params, const mv::TablePtr& product) {
    const std::string format = params->string("description", "%d %s");
    const std::string credit = params->string("descriptionCredit");
    // Without a credit or a product there is nothing to fill in, and the format is shown as it
    // stands, marks included.
    if (credit.empty() || !product) return format;
    const auto products = mvlibrary::MVProducts::of(engine);
    const double amount = products ? products->purchasedCreditsOfType(product, credit) : 0;
    const mv::TablePtr texts =
        mvlibrary::require(engine, std::string(kConfigTextsModule)).tableOr(mv::table());
    const mv::TablePtr names = texts->table("creditNames");
    // A credit with no entry in the name table is shown under its own identifier.
    const std::string name = names ? names->string(credit, credit) : credit;
    std::string out;
    // Walks the format by hand because it is data, not a literal fit for printf. Inserted text is
    // not scanned again and other percent signs stay: "%d %s" with 500 and "Coins" gives "500
    // Coins".
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 'd') {
            // The amount is cut to a whole number, so 12.9 would read 12.
            out += std::to_string(static_cast<long long>(amount));
            ++i;
        } else if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's') {
            out += name;
            ++i;
        } else {
            out += format[i];
        }
    }
    return out;
}

// A consumable product can be bought again and so never counts as bought. The answer is also false
// while the product or the product service is missing.
bool boughtOnce(platform::Engine& engine, const mv::TablePtr& product) {
    const auto products = mvlibrary::MVProducts::of(engine);
    return product && products && !product->boolean("consumable") && products->getPurchaseCount(product) > 0;
}

}  // namespace

// The parts both cells share: product, background, icon, text.
struct ShopCells {
    // Carries the background's width as it was before scaling, which the cells need to place their
    // button.
    struct Layout {
        double backgroundWidth = 0;
    };

    // Fills in the parts in drawing order and sets the engine and the product first, because the
    // update methods rely on both.
    static Layout common(platform::Engine& engine, ContentShopCell& cell, const mv::TablePtr& params,
                         bool anchoredText) {
        cell.engine_ = &engine;
        const auto style = styleFactory(engine);
        const mv::TablePtr sheet = stylesheet(engine);
        const auto products = mvlibrary::MVProducts::of(engine);
        // A missing product service and an unknown identifier both end in null, and the check
        // below stops for either. After this call a cell can count on its product.
        cell.product = products ? products->getProduct(params->string("productId")) : nullptr;
        mv::check(cell.product != nullptr, "ERROR : ContentShop - no product " + params->string("productId"));

        auto background = style->newImage(sheet->table("image")->get("CellBg"));
        mv::check(background != nullptr, "ERROR : ContentShop - no cell background");
        // Measured before fixScale; the icon and button positions are worked out in these unscaled
        // widths and would shift if the order were changed.
        const double bgWidth = background->contentWidth();
        Util::fixScale(*background);
        cell.insert(background);
        if (auto icon = style->newImage(params->get("image"))) {
            const double iconWidth = icon->contentWidth();
            Util::fixScale(*icon);
            // Lines the icon's left edge up with the background's and moves it 14 further left.
            // With a background of 250 and an icon of 50, x is -100 - 14 = -114.
            icon->x = (iconWidth - bgWidth) / 2 - 14;
            cell.insert(icon);
        }
        auto text = style->newText(mv::record({{"style", sheet->table("text")->get("CellDescription")},
                                               {"label", rowText(engine, params, cell.product)},
                                               {"x", 0},
                                               {"y", -1}}));
        // The anchor is a fraction of the text's width, so 0.54 moves the text left of centre by
        // 4% of its width: 4 units for a text of 100.
        if (anchoredText) text->anchorX = 0.54;
        squeeze(*text, 130);
        cell.insert(text);
        cell.description = text;
        return {bgWidth};
    }
};

namespace {

// A row for a product of any kind; the buy button and the price appear just for those sold through
// the platform's store.
class ProductCell final : public ContentShopCell {
public:
    std::string_view typeName() const override { return "ContentShopProductCell"; }

    static std::shared_ptr<ProductCell> create(platform::Engine& engine, const mv::TablePtr& params) {
        auto cell = std::make_shared<ProductCell>();
        const auto layout = ShopCells::common(engine, *cell, params, true);
        const auto products = mvlibrary::MVProducts::of(engine);
        // The product service needs no test here: without it, common would have found no product
        // and stopped.
        if (products->productIsIAP(cell->product)) {
            const auto style = styleFactory(engine);
            const mv::TablePtr sheet = stylesheet(engine);
            // The cell owns the button and the button owns this handler, so a strong pointer would
            // form a cycle that is never released.
            const std::weak_ptr<ProductCell> weak = cell;
            platform::Engine* e = &engine;
            cell->buyButton =
                style->newButton(mv::record({{"style", sheet->table("button")->get("BuyIAP")},
                                             {"onRelease", [weak, e](mv::Args) {
                                                  const auto self = weak.lock();
                                                  if (!self) return mv::Value(true);
                                                  sounds::play(*e, "kSFXButton1");
                                                  if (const auto shop = mvlibrary::MVShop::of(*e))
                                                      shop->buy(self->product, true);
                                                  return mv::Value(true);
                                              }}}));
            const double buttonWidth = cell->buyButton->contentWidth();
            Util::fixScale(*cell->buyButton);
            // The mirror image of the icon's place, at the right edge: with a background of 250
            // and a button of 60, x is 95 + 14 = 109.
            cell->buyButton->x = (layout.backgroundWidth - buttonWidth) / 2 + 14;
            cell->insert(cell->buyButton);
            const auto shop = mvlibrary::MVShop::of(engine);
            // The localized price may not be known, for instance without a shop service; the label
            // then reads "Buy".
            const mv::Value price = shop ? shop->getLocalizedIAPPrice(mv::Value(cell->product)) : mv::Value();
            auto label = style->newText(mv::record({{"style", sheet->table("text")->get("IAPPrice")},
                                                    {"label", price.isString() ? price : mv::Value("Buy")},
                                                    {"x", cell->buyButton->x + 1},
                                                    {"y", cell->buyButton->y}}));
            squeeze(*label, 56);
            cell->insert(label);
            cell->priceText = label;
        }
        // Run once at the end, so a product bought earlier shows no button from the start.
        cell->update();
        return cell;
    }

    void update() override {
        // The button is null for a product not sold through the store, so it is tested first.
        if (buyButton && boughtOnce(*engine_, product)) buyButton->isVisible = false;
    }
};

// A row whose product is earned by posting to the wall. Its button and label are switched
// together: both step back while a post is pending and return if it fails.
class ShareCell final : public ContentShopCell {
public:
    std::string_view typeName() const override { return "ContentShopShareCell"; }

    static std::shared_ptr<ShareCell> create(platform::Engine& engine, const mv::TablePtr& params) {
        auto cell = std::make_shared<ShareCell>();
        // Passes false for the text's anchor, so the description keeps its default anchor instead
        // of the 0.54 used by the product cell.
        const auto layout = ShopCells::common(engine, *cell, params, false);
        const auto style = styleFactory(engine);
        const mv::TablePtr sheet = stylesheet(engine);
        const std::weak_ptr<ShareCell> weak = cell;
        cell->buyButton = style->newButton(mv::record(
            {{"style", sheet->table("button")->get("BuyFacebook")}, {"onRelease", [weak](mv::Args) {
                                                                         if (const auto self = weak.lock())
                                                                             self->share();
                                                                         return mv::Value(true);
                                                                     }}}));
        const double buttonWidth = cell->buyButton->contentWidth();
        Util::fixScale(*cell->buyButton);
        cell->buyButton->x = (layout.backgroundWidth - buttonWidth) / 2 + 14;
        cell->insert(cell->buyButton);
        auto label = style->newText(mv::record({{"style", sheet->table("text")->get("Button")},
                                                {"label", "Share"},
                                                {"x", cell->buyButton->x + 1},
                                                {"y", cell->buyButton->y - 1}}));
        squeeze(*label, 56);
        cell->insert(label);
        // Kept apart from the button because share and update have to hide and show it separately.
        cell->buyFacebookText = label;
        cell->update();
        return cell;
    }

    // Redraws nothing until the product counts as bought. The button needs no null test, since
    // create makes one for each cell of this type.
    void update() override {
        if (!boughtOnce(*engine_, product)) return;
        buyButton->isVisible = false;
        buyFacebookText->isVisible = false;
    }

private:
    // Starts the post and leaves the rest to the answered function, which serves both the
    // service's reply and the case where there is no service.
    void share() {
        platform::Engine& engine = *engine_;
        sounds::play(engine, "kSFXButton1");
        // Disabled before the request goes out, so a second tap cannot start another post while
        // the first is pending.
        buyButton->setEnabled(false);
        buyFacebookText->isVisible = false;
        const auto fb = mvlibrary::MVFB::of(engine);
        const std::weak_ptr<ShareCell> weak = std::static_pointer_cast<ShareCell>(shared_from_this());
        // The handler takes its own hold on the product, because the cell that owns it may be gone
        // by the time the answer comes.
        const mv::TablePtr product = this->product;
        platform::Engine* e = &engine;
        // The answer may come after the shop has gone: the gift is granted and announced anyway, and
        // only a cell that still exists is redrawn.
        auto answered = [weak, product, e](const mv::Value& event) {
            const mv::TablePtr answer = event.tableOr(nullptr);
            // Success needs a non-empty table with neither isError nor cancelled set. A nil answer
            // or an empty table therefore counts as a failure.
            const bool made =
                answer && !answer->boolean("isError") && !answer->boolean("cancelled") && !answer->empty();
            const auto self = weak.lock();
            if (!made) {
                // After a failure the player may try again, so the button and its label come back.
                if (self) {
                    self->buyButton->setEnabled(true);
                    self->buyFacebookText->isVisible = true;
                }
                return;
            }
            // The purchase comes before the notification and the redraw, so listeners and update
            // see the product as already granted.
            if (const auto shop = mvlibrary::MVShop::of(*e)) shop->buy(product, false, mv::Value(false));
            mvlibrary::NotificationCentre::defaultCentre(*e)->notify(
                mv::list({"kDidBuyFacebookNotification"}));
            if (self) self->update();
            e->nativeUI().showAlert("Success", "Message posted!", {"OK"}, [](const mv::TablePtr&) {});
        };
        // Without the service the function is called at once with nil, which takes the failure
        // path and makes the button usable again.
        if (!fb) {
            answered(mv::Value());
            return;
        }
        mvlibrary::FBOptions options;
        const mv::TablePtr config = mvlibrary::requireConfig(engine, "MVFBConfig").tableOr(nullptr);
        // A configuration that is missing or not a table leaves the request without parameters;
        // the post is still attempted.
        options.requestParams = config ? config->table("shareInfo") : nullptr;
        options.callback = answered;
        fb->postToWall(std::move(options));
    }
};

// The rewarded-video facade, reached as the global MVAds: the library's facade object, or a record
// of the same operations as functions.
bool videoReady(platform::Engine& engine) {
    const mv::Value ads = engine.globals().get("MVAds");
    if (const auto facade = ads.as<mvlibrary::ads::MVAds>()) return facade->hasIncentivizedOfferAvailable();
    const mv::TablePtr record = ads.tableOr(nullptr);
    const mv::Value fn = record ? record->get("hasIncentivizedOfferAvailable") : mv::Value();
    // The record is passed as the first argument, as a method call would do. With neither form
    // present the answer is false, and the offer shows as unavailable.
    return fn.isFunction() && fn(ads).truthy();
}

// Plays the video and reports through watched whether it was seen to the end. Without a usable
// facade it returns without calling watched, so callers must not depend on an answer.
void showVideo(platform::Engine& engine, std::function<void(bool)> watched) {
    const mv::Value ads = engine.globals().get("MVAds");
    if (const auto facade = ads.as<mvlibrary::ads::MVAds>()) {
        facade->showIncentivizedOffer(std::move(watched),
                                      std::string(mvlibrary::ads::kMVAdsIncentivizedInterstitialType));
        return;
    }
    const mv::TablePtr record = ads.tableOr(nullptr);
    const mv::Value fn = record ? record->get("showIncentivizedOffer") : mv::Value();
    if (!fn.isFunction()) return;
    // Turns the first argument of the callback into a plain bool by truthiness, so a call with no
    // argument counts as not watched.
    fn(ads, mv::Value([watched](mv::Args a) {
           watched(mv::arg(a, 0).truthy());
           return mv::Value();
       }),
       mv::Value(std::string(mvlibrary::ads::kMVAdsIncentivizedInterstitialType)));
}

// A row whose product is paid for with an offer credit and a watched video. A trials manager
// refills that credit over time, and a two-state button shows whether the offer can be taken now.
class VideoOfferCell final : public ContentShopCell {
public:
    std::string_view typeName() const override { return "ContentShopVideoOfferCell"; }

    static std::shared_ptr<VideoOfferCell> create(platform::Engine& engine, const mv::TablePtr& params) {
        auto cell = std::make_shared<VideoOfferCell>();
        cell->engine_ = &engine;
        const auto style = styleFactory(engine);
        const mv::TablePtr sheet = stylesheet(engine);
        const auto products = mvlibrary::MVProducts::of(engine);
        cell->product = products ? products->getProduct(params->string("productId")) : nullptr;
        mv::check(cell->product != nullptr,
                  "ERROR : ContentShop - no product " + params->string("productId"));
        cell->chargeCredit = params->string("chargeCredit");
        mv::Value config = params->get("offerManagerConfig");
        // The configuration may be given as a table or as the name of a module that holds one.
        if (config.isString()) config = mvlibrary::require(engine, config.string());
        const auto trials = mvlibrary::MVTrialsManager::of(engine);
        mv::check(trials != nullptr, "ERROR : ContentShop - the trials managers cannot be loaded");
        // The manager gets a copy, so changes to its table do not reach the shared module's value.
        cell->manager = trials->make(mvlibrary::table::copy(config.tableOr(mv::table())));
        // Must precede the update at the end of this method, which already asks the manager to
        // check its periods.
        cell->manager->init();

        // At their own sizes: nothing of this cell is scaled.
        auto background = style->newImage(sheet->table("image")->get("CellBg"));
        mv::check(background != nullptr, "ERROR : ContentShop - no cell background");
        const double bgWidth = background->contentWidth();
        cell->insert(background);
        if (auto icon = style->newImage(params->get("image"))) {
            // Flush with the background's left edge, without the extra 14 units the other cells
            // use.
            icon->x = (icon->contentWidth() - bgWidth) / 2;
            cell->insert(icon);
        }
        const std::string credit = params->string("descriptionCredit");
        const double amount =
            credit.empty() || !products ? 0 : products->purchasedCreditsOfType(cell->product, credit);
        // Replaces the first mark of each kind, and the credit's name is dropped rather than
        // filled in: "%d %s" with an amount of 1 becomes "1 ", keeping the blank.
        std::string label = params->string("description", "%d");
        if (const auto at = label.find("%d"); at != std::string::npos)
            label.replace(at, 2, std::to_string(static_cast<long long>(amount)));
        if (const auto at = label.find("%s"); at != std::string::npos) label.replace(at, 2, "");
        auto text = style->newText(mv::record({{"style", sheet->table("text")->get("CellDescription")},
                                               {"label", label},
                                               {"x", -20},
                                               {"y", 0}}));
        squeeze(*text, 80);
        cell->insert(text);
        cell->description = text;

        const std::weak_ptr<VideoOfferCell> weak = cell;
        // Needed before the button is built, because it chooses the button's initial state. The
        // update at the end may still change it after a refill.
        cell->available = cell->offerAvailable();
        const mv::TablePtr buttons = sheet->table("button");
        const mv::Value onWatch = [weak](mv::Args) {
            if (const auto self = weak.lock()) self->watch();
            return mv::Value(true);
        };
        const mv::TablePtr watchState = mv::record({{"state", true},
                                                    {"style", buttons->get("WatchVideo")},
                                                    {"label", "WATCH"},
                                                    {"onRelease", onWatch}});
        // This state has no release handler of its own, so LATER offers nothing to trigger.
        const mv::TablePtr laterState =
            mv::record({{"state", false}, {"style", buttons->get("UnavailableVideo")}, {"label", "LATER"}});
        cell->stateButton = style->newStateButton(
            mv::record({{"states", mv::list({mv::Value(watchState), mv::Value(laterState)})},
                        {"initialState", cell->available}}));
        // Puts the button's right edge on the background's right edge.
        cell->stateButton->x = (bgWidth - cell->stateButton->contentWidth()) / 2;
        cell->insert(cell->stateButton);
        cell->update();
        return cell;
    }

    // Refills the offer's credit for the periods that passed, then shows whether it can be taken.
    void update() override {
        manager->check();
        // Asked after the check, because a refill can raise the credit that decides whether the
        // product is affordable.
        available = offerAvailable();
        stateButton->setState(mv::Value(available));
    }

    std::string chargeCredit;
    mvlibrary::TrialsManagerPtr manager;
    std::shared_ptr<mvlibrary::StateButton> stateButton;
    // The result of the last look, not a live value; watch refreshes it before relying on it.
    bool available = false;

private:
    // Both halves must hold: a video ready to play and enough credit for the product. Either can
    // change while the shop is open.
    bool offerAvailable() const {
        const auto products = mvlibrary::MVProducts::of(*engine_);
        return videoReady(*engine_) && products && products->canBuyProductWithCredits(product);
    }

    void watch() {
        // The button may have been drawn a while ago, so the offer is looked at again at the
        // moment of the tap; if it has lapsed, the button changes and no video starts.
        update();
        if (!available) return;
        platform::Engine* e = engine_;
        const mv::TablePtr bought = product;
        const std::weak_ptr<VideoOfferCell> weak =
            std::static_pointer_cast<VideoOfferCell>(shared_from_this());
        // The video may end after the shop has gone: the product is bought anyway, and only a cell that
        // still exists is redrawn.
        showVideo(*engine_, [e, bought, weak](bool watchedToTheEnd) {
            // Leaving the video early buys nothing, so the credit is not spent through the shop
            // either.
            if (watchedToTheEnd)
                if (const auto shop = mvlibrary::MVShop::of(*e)) shop->buy(bought, false, mv::Value(false));
            // Runs in both cases, because the supply of videos and the credit may have changed
            // meanwhile.
            if (const auto self = weak.lock()) self->update();
        });
    }
};

}  // namespace

// Resolves the list before anything is built, so a missing one stops without leaving a half-made
// panel. The data may be a table or the name of a module.
std::shared_ptr<ContentShop> ContentShop::create(const std::shared_ptr<mvlibrary::MVContentStack>& stack,
                                                 const mv::TablePtr& params) {
    platform::Engine& engine = stack->engine();
    mv::Value data = params ? params->get("data") : mv::Value();
    if (data.isString()) data = mvlibrary::require(engine, data.string());
    const mv::TablePtr list = data.tableOr(nullptr);
    mv::check(list != nullptr, "ERROR : ContentShop - the shop list cannot be loaded");
    auto shop = addContentFeatures(engine, std::make_shared<ContentShop>(stack));
    shop->engine_ = &engine;
    // Cannot move into the constructor: build calls shared_from_this, which needs the shared
    // pointer to exist first.
    shop->build(engine, list);
    return shop;
}

// Creates the whole panel once, in its closed state; onStart and finish just animate what is made
// here.
void ContentShop::build(platform::Engine& engine, const mv::TablePtr& list) {
    const auto style = styleFactory(engine);
    const mv::TablePtr sheet = stylesheet(engine);
    if (const auto locker = mvlibrary::MVTouchLocker::of(engine)) locker->lockGlobalTouch(*this, kLockMargin);
    const auto screen = mvlibrary::screen::currentScreen(engine);
    // Panel parts are placed relative to the screen's centre through this group, and scaling it
    // makes the panel grow and shrink about that point.
    contentGroup = engine.display().newGroup();
    contentGroup->x = screen.centerX;
    contentGroup->y = screen.centerY;
    insert(contentGroup);

    const double n = static_cast<double>(list->length());
    const double W = 274 / kScale;
    // A fixed 42 plus 40 per entry, in the art's units. Five entries give (42 + 200) / 1.25 =
    // 193.6 and six give 225.6.
    const double H = (42 + 40 * n) / kScale;
    box = style->newBox(mv::record(
        {{"style", sheet->table("box")->get("bg")}, {"x", 0}, {"y", 0}, {"width", W}, {"height", H}}));
    Util::fixScale(*box);
    contentGroup->insert(box);

    // Holds the lower edge of the cell placed last. For H = 193.6 it begins at -106.8; cells 30
    // high then sit at -89.8, -57.8 and so on, 32 apart, which matches the 40 / 1.25 that an entry
    // adds to H.
    double edge = -10 - H / 2;
    for (const mv::Value& entry : list->items()) {
        const mv::TablePtr e = entry.tableOr(nullptr);
        if (!e) continue;
        mv::Value config = e->get("config");
        if (config.isString()) config = mvlibrary::require(engine, config.string());
        // What the panel asks of a cell module: a record whose "new" takes the params and returns
        // a display object. A new kind of cell needs no change here.
        const mv::Value made = config.tableOr(mv::table())->get("new");
        mv::check(made.isFunction(), "ERROR : ContentShop - a cell module cannot be loaded");
        // An entry without params passes an empty table, so a cell builder can read from it
        // without a null test.
        const auto cell = made(mv::Value(e->table("params") ? e->table("params") : mv::table()))
                              .as<platform::DisplayObject>();
        mv::check(cell != nullptr, "ERROR : ContentShop - a cell module made no cell");
        // The measured height drives the stacking, so cells of different heights do not overlap.
        const double h = cell->contentHeight();
        cell->x = 0;
        cell->y = edge + 2 + h / 2;
        edge = cell->y + h / 2;
        contentGroup->insert(cell);
        cells.push_back(cell);
    }

    // The panel owns the close button, so its handler holds the panel weakly to avoid a cycle.
    const std::weak_ptr<ContentShop> weak = std::static_pointer_cast<ContentShop>(shared_from_this());
    platform::Engine* e = &engine;
    closeButton = style->newButton(
        mv::record({{"style", sheet->table("button")->get("Close")}, {"onRelease", [weak, e](mv::Args) {
                                                                          sounds::play(*e, "kSFXButton1");
                                                                          if (const auto self = weak.lock())
                                                                              self->finish();
                                                                          return mv::Value(true);
                                                                      }}}));
    Util::fixScale(*closeButton);
    // With these anchors x and y give the button's lower left corner. For five entries that is
    // 104.6 and -98.16, close to the box's upper right corner at 109.6 and -96.8, so the button
    // stands mostly above the box.
    closeButton->anchorChildren = true;
    closeButton->anchorX = 0;
    closeButton->anchorY = 1;
    closeButton->x = W / 2 - 5;
    closeButton->y = 18 - 0.6 * H;
    contentGroup->insert(closeButton);

    // The starting point of the opening tweens: onStart gives target values alone and relies on
    // these.
    isVisible = false;
    alpha = 0;
    x = y = 0;
    contentGroup->isVisible = false;
    contentGroup->xScale = contentGroup->yScale = kShrunk;
}

// Opens in two steps: the content fades in for 200 ms, then the panel grows for 300 ms. The stack
// stays locked for the full 500 ms, so a half-open shop takes no taps.
void ContentShop::onStart(mv::Args args) {
    Content::onStart(args);
    lockStack();
    isVisible = true;
    platform::TweenParams fade;
    fade.time = 200;
    fade.set("alpha", 1);
    transitionTo(self(), std::move(fade));
    contentGroup->isVisible = true;
    const std::weak_ptr<ContentShop> weak = std::static_pointer_cast<ContentShop>(shared_from_this());
    const mv::Value opened = [weak](mv::Args) {
        if (const auto self = weak.lock()) self->unlockStack();
        return mv::Value();
    };
    platform::TweenParams grow;
    grow.time = 300;
    grow.delay = 200;
    // This easing overshoots, so the panel swells a little past full size before it settles at 1.
    grow.transition = platform::easing::outBack;
    grow.set("xScale", 1).set("yScale", 1);
    // The same handler serves both endings, so the lock is released even when the opening is cut
    // short.
    grow.onComplete = grow.onCancel = opened;
    transitionTo(contentGroup, std::move(grow));
}

// Closes in the reverse order: the panel shrinks for 150 ms, then the content fades for 200 ms,
// and at 350 ms it leaves the stack.
void ContentShop::finish(mv::Args) {
    // Deactivated and locked before the tweens begin, so the panel takes no further input while it
    // closes.
    deactivate();
    lockStack();
    const std::weak_ptr<ContentShop> weak = std::static_pointer_cast<ContentShop>(shared_from_this());
    const mv::Value closed = [weak](mv::Args) {
        const auto self = weak.lock();
        if (!self) return mv::Value();
        const auto keep = self;
        self->isVisible = false;
        // The content is taken off before the lock is released, so no touch can reach a shop that
        // is on its way out. The strong pointer above keeps it alive until the handler ends.
        if (const auto stack = self->contentStack()) stack->popOrStopContent(self->self());
        self->unlockStack();
        return mv::Value();
    };
    platform::TweenParams fade;
    fade.time = 200;
    // Equal to the shrink's duration below; change the two together, or the fade will overlap the
    // shrinking or leave a pause.
    fade.delay = 150;
    fade.set("alpha", 0);
    // A cancelled fade also takes the content off the stack and releases the lock, so closing
    // cannot get stuck half way.
    fade.onComplete = fade.onCancel = closed;
    transitionTo(self(), std::move(fade));
    platform::TweenParams shrink;
    shrink.time = 150;
    shrink.set("xScale", kShrunk).set("yScale", kShrunk);
    transitionTo(contentGroup, std::move(shrink));
}

namespace {

// Wraps a typed builder in the record form that build expects. The engine is bound here, so the
// data lists need to supply nothing but params, and an argument that is not a table counts as
// empty.
mv::Value cellModule(
    std::function<std::shared_ptr<platform::DisplayObject>(platform::Engine&, const mv::TablePtr&)> make,
    platform::Engine& engine) {
    platform::Engine* e = &engine;
    return mv::Value(mv::record({{"new", [make, e](mv::Args args) {
                                      return mv::Value(make(*e, mv::arg(args, 0).tableOr(mv::table())));
                                  }}}));
}

// Makes one list entry in the shape build reads: the cell module's full name under "config" and
// the cell's settings under "params". The icon is a frame of the shop's own sheet.
mv::TablePtr entry(const char* cell, const std::string& product, const char* credit,
                   const std::string& icon) {
    const menuStyles::Sheet sheet = shopSheet();
    return mv::record({{"config", std::string(shopContentPath) + cell},
                       {"params", mv::record({{"productId", product},
                                              {"description", "%d %s"},
                                              {"descriptionCredit", credit},
                                              {"image", mv::record({{"name", icon},
                                                                    {"imageSheet", sheet.image},
                                                                    {"sheetInfo", sheet.info}})}})}});
}

// Five product rows numbered from 1, with the number added to both names:
// "kProductSoftCurrencyPack" and "icon_coinpack" give "kProductSoftCurrencyPack1" with
// "icon_coinpack1". The products and the frames must exist under these names.
mv::TablePtr packList(const char* credit, const char* product, const char* icon) {
    auto list = mv::table();
    for (int i = 1; i <= 5; ++i)
        list->append(entry("ContentShopProductCell", std::string(product) + std::to_string(i), credit,
                           std::string(icon) + std::to_string(i)));
    return list;
}

const platform::RegisterModule kShop(shopContentZekFile.data(), [](platform::Engine&) {
    return mv::Value(mvlibrary::ContentModule::from(
        [](const std::shared_ptr<mvlibrary::MVContentStack>& stack, mv::Args args) -> mvlibrary::ContentPtr {
            // An argument that is not a table becomes null, and create then stops with its message
            // about the shop list.
            return ContentShop::create(stack, mv::arg(args, 0).tableOr(nullptr));
        }));
});

const platform::RegisterModule
    kProductCell("Screens.ContentShop.ContentShopProductCell", [](platform::Engine& engine) {
        return cellModule(
            [](platform::Engine& e, const mv::TablePtr& p) { return ProductCell::create(e, p); }, engine);
    });

const platform::RegisterModule
    kShareCell("Screens.ContentShop.ContentShopShareCell", [](platform::Engine& engine) {
        return cellModule([](platform::Engine& e, const mv::TablePtr& p) { return ShareCell::create(e, p); },
                          engine);
    });

const platform::RegisterModule
    kVideoCell("Screens.ContentShop.ContentShopVideoOfferCell", [](platform::Engine& engine) {
        return cellModule(
            [](platform::Engine& e, const mv::TablePtr& p) { return VideoOfferCell::create(e, p); }, engine);
    });

// Three video offers, refilled to three once a whole day has passed.
const platform::RegisterModule
    kVideoOfferConfig("Screens.ContentShop.VideoOfferManagerConfig", [](platform::Engine&) {
        return mv::Value(mv::record({{"key", "VideoOfferManagerKey"},
                                     {"trialsCredit", "kCreditVideoOffer"},
                                     {"trialsForUpdate", 3},
                                     {"maxTrials", 3},
                                     {"updateTime", 86400}}));
    });

const platform::RegisterModule
    kSoftList("Screens.ContentShop.ContentShopSoftCurrencyData", [](platform::Engine&) {
        auto list = packList("kCreditSoftCurrency", "kProductSoftCurrencyPack", "icon_coinpack");
        // The gift follows the packs, so this shop has six rows and the taller box.
        list->append(entry("ContentShopShareCell", "kProductSoftCurrencyPackFacebook", "kCreditSoftCurrency",
                           "icon_facebookgift"));
        return mv::Value(list);
    });

const platform::RegisterModule
    kHardList("Screens.ContentShop.ContentShopHardCurrencyData", [](platform::Engine&) {
        return mv::Value(packList("kCreditHardCurrency", "kProductHardCurrencyPack", "icon_gempack"));
    });

// The names in this record are the ones the cells and build look up, so renaming a key here means
// changing the lookups too.
const platform::RegisterModule kShopStylesheet(kStylesheet, [](platform::Engine&) {
    const menuStyles::Sheet sheet = shopSheet();
    using menuStyles::text;
    using menuStyles::white;
    auto iapPrice = text(16, white());
    // The platform's system font: a name with no font file of its own.
    iapPrice->set("font", "native.systemFont");
    // The shadow's table has a font setting of its own; changing the text's alone would draw the
    // shadow in a different typeface.
    if (const mv::TablePtr shadow = iapPrice->table("shadowStyle")) shadow->set("font", "native.systemFont");
    return mv::Value(mv::record({
        {"imageSheet", sheet.image},
        {"sheetInfo", sheet.info},
        {"border", mv::record({{"bgBox", menuStyles::boxBorder(sheet)}})},
        {"box", mv::record({{"bg", menuStyles::box(sheet)}})},
        {"text", mv::record({{"CellDescription", text(13, white())},
                             {"Button", text(11, white())},
                             {"IAPPrice", iapPrice}})},
        {"button",
         mv::record({{"Close", menuStyles::button(sheet, "bt_close_notpressed", "bt_close_pressed")},
                     {"BuyIAP", menuStyles::button(sheet, "bt_buy_notpressed", "bt_buy_pressed")},
                     {"BuyFacebook", menuStyles::button(sheet, "bt_share_notpressed", "bt_share_pressed")},
                     // The video offer's two looks: the buy button's frames with a label.
                     {"WatchVideo", menuStyles::button(sheet, "bt_buy_notpressed", "bt_buy_pressed", 11)},
                     {"UnavailableVideo",
                      menuStyles::button(sheet, "bt_buy_notpressed", "bt_buy_notpressed", 11)}})},
        {"image", mv::record({{"CellBg", mv::record({{"name", "slot_shop"},
                                                     {"imageSheet", sheet.image},
                                                     {"sheetInfo", sheet.info}})}})},
    }));
});

}  // namespace

}  // namespace game
