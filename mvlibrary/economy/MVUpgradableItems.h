#pragma once
// Item levels by bought products: an item description lists its levels, each naming a product, and
// the current level is the highest whose product counts as already bought (1 when none does).

#include "mvlibrary/economy/MVProducts.h"
#include "platform/core/Value.h"

#include <optional>
#include <utility>

namespace mvlibrary {

class MVUpgradableItems final : public mv::Object {
public:
    explicit MVUpgradableItems(MVProductsPtr products) : products_(std::move(products)) {}
    std::string_view typeName() const override { return "MVUpgradableItems"; }

    // (level, maxLevel); nothing without an item description.
    std::optional<std::pair<double, double>> getCurrentLevelForItem(const mv::TablePtr& itemInfo) const;
    // A copy of that level's record with name (the item description), currentLevel and maxLevel.
    mv::TablePtr getItemLevel(const mv::TablePtr& itemInfo, double level) const;
    mv::TablePtr getItem(const mv::TablePtr& itemInfo) const;

private:
    MVProductsPtr products_;
};

}  // namespace mvlibrary
