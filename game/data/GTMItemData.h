#pragma once
// The raw item catalogue: for every item of the item index, its two tag tables ("<item>Unlockable"
// and "<item>Upgradable") copied into plain records with prices as credit records, the save-slot
// names of its type and its display name.
//
// One raw item:
//   type          "vehicle", "weapon" or "sideweapon"
//   pretty        the display name (the words of ConfigTexts.itemNames joined with blanks)
//   equippable    {slot = "equipped_<type>"}
//   unlockable    the unlock table with price -> {kCreditSoftCurrency = n} for a vehicle,
//                 {kCreditHardCurrency = n} otherwise ({} when free), and slot = "unlocked_<type>s"
//   upgradable    the upgrade table with every price entry n -> {kCreditSoftCurrency = n}, and assets
//                 (one model key per level) filled with the item key when absent
//   viewable      {slot = "notviewed_<type>s"}
// and per type that has items: equipSaveDBKeys, unlockSaveDBKeys, notViewedSaveDBKeys.
//
// A remote expLevel that is not a whole number from 1 cannot be filed under a level; it is ignored
// and the shipped default stands. The module "Configs.GTMItemData" answers the record {new}, whose
// function makes a new raw catalogue; loading it loads the tag manager.

#include "mvlibrary/services/MVTagsManager.h"
#include "platform/core/Value.h"

#include <memory>
#include <string_view>

namespace platform {
class Engine;
}

namespace game {

inline constexpr std::string_view kGTMItemDataModule = "Configs.GTMItemData";

class GTMItemData final : public mv::Object {
public:
    // `itemsIndex`: item key -> type; `itemNames`: key -> list of words.
    GTMItemData(std::shared_ptr<mvlibrary::MVTagsManager> tags, mv::TablePtr itemsIndex,
                mv::TablePtr itemNames);
    std::string_view typeName() const override { return "GTMItemData"; }

    // A new raw catalogue, read from the tag tables now.
    mv::TablePtr make() const;

private:
    std::shared_ptr<mvlibrary::MVTagsManager> tags_;
    mv::TablePtr index_, names_;
};

}  // namespace game
