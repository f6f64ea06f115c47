/*
 * Builds the raw catalogue that ItemDataTableParser later turns into GameItem objects. make()
 * walks the item index and, for an item of a known type, copies its two tag tables, reshapes
 * level, prices and assets in those copies, and files the result under the item key. The tag
 * tables are not written to, so another make() starts again from their current values. Loading the
 * module builds one GTMItemData, and the function "new" calls make() on that object.
 */
#include "game/data/GTMItemData.h"

#include "game/data/ConfigConstants.h"
#include "game/data/ConfigTexts.h"
#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/core/MVTable.h"
#include "mvlibrary/core/MVTableProxy.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"

#include <string>
#include <utility>

namespace game {

namespace {

// A plain record of a view: its keys with their type-tested values, nested tables copied.
mv::TablePtr plainCopy(const mv::TablePtr& view) {
    // `view` is dereferenced here and must not be null. The result is a new table, so make() can
    // overwrite price and slot without touching the view.
    auto copy = mv::table();
    mvlibrary::proxy::pairs(*view, [&copy](const mv::Value& key, const mv::Value& value) {
        copy->set(key, value.isTable() ? mv::Value(mvlibrary::table::copy(value.table())) : value);
    });
    return copy;
}

bool isWholeFromOne(const mv::Value& v) {
    std::int64_t n = 0;
    return v.integer(n) && n >= 1;
}

std::string displayName(const mv::TablePtr& names, const std::string& key) {
    // A missing word list gives a single blank, while an empty list gives an empty string. The
    // words "Red" and "Fox" give "Red Fox".
    const mv::TablePtr words = names ? names->table(key) : nullptr;
    if (!words) return " ";
    std::string out;
    for (const mv::Value& w : words->items()) {
        if (!out.empty()) out += ' ';
        out += w.toString();
    }
    return out;
}

}  // namespace

GTMItemData::GTMItemData(std::shared_ptr<mvlibrary::MVTagsManager> tags, mv::TablePtr itemsIndex,
                         mv::TablePtr itemNames)
    : tags_(std::move(tags)), index_(std::move(itemsIndex)), names_(std::move(itemNames)) {}

mv::TablePtr GTMItemData::make() const {
    auto raw = mv::table();
    auto equipKeys = mv::table(), unlockKeys = mv::table(), notViewedKeys = mv::table();
    // Without an index or tags the answer lacks even the three slot tables; the GameItemsData
    // constructor puts empty ones in their place.
    if (!index_ || !tags_) return raw;
    index_->forEach([&](const mv::Value& itemValue, const mv::Value& typeValue) {
        const std::string type = typeValue.toString();
        if (type != "vehicle" && type != "weapon" && type != "sideweapon") return;
        const std::string item = itemValue.toString();
        const std::string unlockName = item + "Unlockable", upgradeName = item + "Upgradable";

        const mv::TablePtr unlock = plainCopy(tags_->getTable(unlockName));
        const mv::TablePtr upgrade = plainCopy(tags_->getTable(upgradeName));

        if (!isWholeFromOne(unlock->get("expLevel"))) {
            const mv::TablePtr shipped = tags_->defaultCopy(unlockName).tableOr(nullptr);
            unlock->set("expLevel", shipped ? shipped->get("expLevel") : mv::Value());
        }
        // A vehicle's price of 50 becomes {kCreditSoftCurrency = 50}. A nil price leaves the
        // record empty, which is what GameItemsData::catchUp() tests to find free items.
        auto price = mv::table();
        if (const mv::Value n = unlock->get("price"); !n.isNil())
            price->set(type == "vehicle" ? "kCreditSoftCurrency" : "kCreditHardCurrency", n);
        unlock->set("price", price);
        unlock->set("slot", "unlocked_" + type + "s");

        if (const mv::TablePtr prices = upgrade->table("price")) {
            // Entry i by the number i, else by its text, as a remote document may key its levels.
            auto records = mv::table();
            // The prices {"1" = 100, "2" = 250} come out as a list numbered from 1:
            // {kCreditSoftCurrency = 100}, {kCreditSoftCurrency = 250}.
            for (std::size_t i = 1; i <= prices->count(); ++i) {
                mv::Value n = prices->get(static_cast<double>(i));
                if (n.isNil()) n = prices->get(std::to_string(i));
                records->append(mv::record({{"kCreditSoftCurrency", n}}));
            }
            upgrade->set("price", records);
            // GameItem::upgradable() rejects a table whose lists differ in length, so the filler
            // needs exactly one entry per price: three prices give the item key three times.
            if (!upgrade->has("assets")) {
                auto assets = mv::table();
                for (std::size_t i = 0; i < records->length(); ++i)
                    assets->append(item);
                upgrade->set("assets", assets);
            }
        }

        raw->set(item, mv::record({
                           {"type", type},
                           {"pretty", displayName(names_, item)},
                           {"equippable", mv::record({{"slot", "equipped_" + type}})},
                           {"unlockable", unlock},
                           {"upgradable", upgrade},
                           {"viewable", mv::record({{"slot", "notviewed_" + type + "s"}})},
                       }));
        // Items of one type write the same values again. A type without items gets no entry, and
        // getEquipped() then finds no slot for it.
        equipKeys->set(type, "equipped_" + type);
        unlockKeys->set(type, "unlocked_" + type + "s");
        notViewedKeys->set(type, "notviewed_" + type + "s");
    });
    // These three sit beside the items in one table. The parser tells them apart because they hold
    // no string under "type".
    raw->set("equipSaveDBKeys", equipKeys);
    raw->set("unlockSaveDBKeys", unlockKeys);
    raw->set("notViewedSaveDBKeys", notViewedKeys);
    return raw;
}

namespace {

// Index and names are fetched once, at loading; if the constants are not a table, the index is
// null and "new" answers an empty table. The closure shares ownership of `items` and so keeps it
// alive.
const platform::RegisterModule registration(kGTMItemDataModule.data(), [](platform::Engine& engine) {
    const mv::TablePtr constants =
        engine.modules().require(std::string(kConfigConstantsModule)).tableOr(nullptr);
    const mv::TablePtr texts = engine.modules().require(std::string(kConfigTextsModule)).tableOr(nullptr);
    auto items =
        std::make_shared<GTMItemData>(mvlibrary::MVTagsManager::of(engine),
                                      constants ? constants->table("googleTagsManagerItemsIndex") : nullptr,
                                      texts ? texts->table("itemNames") : nullptr);
    return mv::Value(mv::record({{"new", [items](mv::Args) { return mv::Value(items->make()); }}}));
});

}  // namespace

}  // namespace game
