/*
 * Works out an item's level from the products already bought, without storing a level of its own.
 * getItem joins the two steps: getCurrentLevelForItem finds the level, and getItemLevel builds the
 * record that describes it.
 */
#include "mvlibrary/economy/MVUpgradableItems.h"

#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/core/MVTable.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"

namespace mvlibrary {

std::optional<std::pair<double, double>>
MVUpgradableItems::getCurrentLevelForItem(const mv::TablePtr& itemInfo) const {
    if (!itemInfo) return std::nullopt;
    const mv::TablePtr levels = itemInfo->table("levels");
    const double maxLevel = levels ? static_cast<double>(levels->length()) : 0;
    // Going down from the top lets the highest bought level win even when lower ones were skipped.
    // Without levels the loop never runs, so the null table is not read and the result is (1, 0).
    for (double level = maxLevel; level >= 1; --level) {
        const mv::TablePtr entry = levels->table(level);
        if (!entry || !entry->get("product").isString()) continue;
        const mv::TablePtr product = products_->getProduct(entry->string("product"));
        if (product && products_->alreadyBoughtProduct(product)) return std::pair{level, maxLevel};
    }
    return std::pair{1.0, maxLevel};
}

mv::TablePtr MVUpgradableItems::getItemLevel(const mv::TablePtr& itemInfo, double level) const {
    if (!itemInfo) return nullptr;
    const mv::TablePtr levels = itemInfo->table("levels");
    const mv::TablePtr entry = levels ? levels->table(level) : nullptr;
    // The copy keeps the three added fields out of the item description. A level without an entry
    // still yields a record, holding just those fields.
    const mv::TablePtr copy = entry ? table::shallowcopy(entry) : mv::table();
    copy->set("name", itemInfo);
    copy->set("currentLevel", level);
    copy->set("maxLevel", levels ? static_cast<double>(levels->length()) : 0);
    return copy;
}

mv::TablePtr MVUpgradableItems::getItem(const mv::TablePtr& itemInfo) const {
    const auto current = getCurrentLevelForItem(itemInfo);
    if (!current) return nullptr;
    return getItemLevel(itemInfo, current->first);
}

namespace {

const platform::RegisterModule registration("mvlibrary.MVUpgradableItems", [](platform::Engine& engine) {
    return mv::Value(std::make_shared<MVUpgradableItems>(MVProducts::of(engine)));
});

}  // namespace

}  // namespace mvlibrary
