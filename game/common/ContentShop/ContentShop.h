#pragma once
// The shop content ("Screens.ContentShop.ContentShop"): the modal box in which the player buys coins
// or gems, one row per entry of a shop list ("Screens.ContentShop.ContentShopSoftCurrencyData", six
// rows, or "...HardCurrencyData", five), each row a cell of the module the entry names: a store pack
// (ContentShopProductCell), the one-off share gift (ContentShopShareCell) or a rewarded-video offer
// (ContentShopVideoOfferCell, which no list of this game names).
//
// The box is 274 × (42 + 40 n); it opens in 500 ms (fade 200 ms, then grow 300 ms out-back) and
// closes in 350 ms, the stack's touch locked meanwhile. A full-screen locker below the box swallows
// every touch outside it: only the close button closes the shop. Purchases are the shop's: a cell
// only starts them and shows their outcome. A share answer that arrives after the shop has closed
// still grants the gift and shows the alert; only a cell that still exists is redrawn.
//
// The video-offer cell shows WATCH while a rewarded video is ready (the global MVAds) and its product
// can be paid with the offer's credit, which "Screens.ContentShop.VideoOfferManagerConfig" refills to
// three once a whole day has passed; a video watched to the end buys the product, even after the
// shop has closed. Its images are not scaled.

#include "mvlibrary/ui/Content.h"
#include "mvlibrary/ui/MVContentStack.h"
#include "mvlibrary/ui/MVPushButton.h"
#include "platform/core/Value.h"
#include "platform/display/Display.h"

#include <memory>

namespace game {

// A row of the shop. `update` hides the button of a bought non-consumable product.
class ContentShopCell : public platform::Group {
public:
    std::string_view typeName() const override { return "ContentShopCell"; }
    virtual void update() = 0;

    mv::TablePtr product;
    std::shared_ptr<mvlibrary::PushButton> buyButton;  // absent for a product without store identifier
    std::shared_ptr<platform::DisplayObject> description;
    std::shared_ptr<platform::DisplayObject> priceText;        // the product cell's price label
    std::shared_ptr<platform::DisplayObject> buyFacebookText;  // the share cell's "Share"

protected:
    platform::Engine* engine_ = nullptr;
    friend struct ShopCells;
};

class ContentShop final : public mvlibrary::Content {
public:
    std::string_view typeName() const override { return "ContentShop"; }

    // params: {data = a shop list or the module path of one}. Stops on anything else.
    static std::shared_ptr<ContentShop> create(const std::shared_ptr<mvlibrary::MVContentStack>& stack,
                                               const mv::TablePtr& params);

    void finish(mv::Args args = {}) override;

    std::shared_ptr<platform::Group> contentGroup;
    std::shared_ptr<platform::DisplayObject> box;
    std::vector<std::shared_ptr<platform::DisplayObject>> cells;
    std::shared_ptr<mvlibrary::PushButton> closeButton;

    explicit ContentShop(const std::shared_ptr<mvlibrary::MVContentStack>& stack) : Content(stack) {}

private:
    void build(platform::Engine& engine, const mv::TablePtr& list);
    void onStart(mv::Args args) override;
    platform::Engine* engine_ = nullptr;
};

}  // namespace game
