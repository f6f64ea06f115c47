#pragma once
// Products: the catalogue of what the player can obtain (packs, the remove-ads entitlement, the
// revive, item unlocks and upgrade levels, gifts), each a record naming the credits it charges and
// grants, and the purchase counts kept in "MVProductsFile.json" in the documents folder. Also the
// globals MVProducts and MVProductManager.
//
// Buying, selling and refunding move credits and a count together: the credits document and the
// counts document are saved as one joint write of the file store, so a purchase is found whole or
// not at all after any crash, and one that cannot be saved changes nothing, in memory or on disk,
// and is answered false. Whether a purchase may happen is the shop's decision, not this module's.
//
// A product may have a completion: a change the purchase makes outside these documents (an item's
// unlock in the saved-games database) that cannot join their joint write. It runs right after the
// joint write; when it answers false the documents are written back as they were, so the purchase
// is refused whole. A kill between the two leaves a purchase counted and not completed, which the
// completion's owner finishes at the next start (the count says it was paid).
//
// A count that is not a number (a damaged file that still decodes) is reported when the file is
// read, the document as it was kept beside it, and the count starts again from 0.

#include "mvlibrary/economy/MVCredits.h"
#include "mvlibrary/store/MVTableToFile.h"
#include "platform/core/Value.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class Engine;
}

namespace mvlibrary {

class MVProducts final : public mv::Object {
public:
    static constexpr std::string_view kFileName = "MVProductsFile.json";

    // `catalogue`: product name to product record (nil: none, asserted by the lookups).
    MVProducts(MVTableToFilePtr file, MVCreditsPtr credits, mv::TablePtr catalogue,
               MVTableToFile::Report report);
    std::string_view typeName() const override { return "MVProducts"; }

    static std::shared_ptr<MVProducts> of(platform::Engine& engine);

    // The catalogue's own record, its name stamped and the operations attached; nil when absent.
    mv::TablePtr getProduct(const std::string& name);
    mv::TablePtr getProductForId(const std::string& productId);
    std::vector<std::string> getIAPProductsList() const;
    bool hasNonConsumableIAP() const;
    void addNewProduct(const mv::TablePtr& product);
    // Attaches the twelve operations to a record as function values taking the product first.
    void addProductFunctions(const mv::TablePtr& product);

    // The completion of the product of that name (answers whether its change is saved); an empty
    // function removes it.
    using Completion = std::function<bool()>;
    void setCompletion(const std::string& productName, Completion completion);

    // Charges (unless fromIAP), grants the purchase and extra credits, counts one purchase, all saved
    // as one change, then runs the product's completion. False: nothing changed, unless even the
    // writing back failed (reported): the purchase then stands counted and not completed.
    [[nodiscard]] bool buyProduct(const mv::TablePtr& product, bool fromIAP = false);
    // As buyProduct, with further documents saved in the same joint write (a store purchase keeps
    // the record of what it granted with the grant itself). A completion is not run: their previous
    // versions could not be written back.
    [[nodiscard]] bool buyProductWith(const mv::TablePtr& product, bool fromIAP,
                                      const std::vector<MVTableToFile::Document>& alongside);
    // What a restore of the documents took back of an earlier grant, to be granted again without a
    // charge: its purchase and extra credits, one purchase counted, or both.
    struct Regrant {
        mv::TablePtr product;
        bool credits = false;
        bool count = false;
    };
    // Grants them all again as one change, saved with `alongside` (only the documents that change
    // are written). A completion is not run. False: nothing changed.
    [[nodiscard]] bool grantAgain(const std::vector<Regrant>& grants,
                                  const std::vector<MVTableToFile::Document>& alongside);
    // Gives back the charge, takes back the purchase credits, counts one sale; as one change.
    [[nodiscard]] bool sellProduct(const mv::TablePtr& product);
    // As a sale, and takes back the extra credits too.
    [[nodiscard]] bool refundProduct(const mv::TablePtr& product);
    void purchaseCreditsForProduct(const mv::TablePtr& product);
    void chargeCreditsForProduct(const mv::TablePtr& product);

    double getPurchaseCount(const mv::TablePtr& product) const;
    double getSellingCount(const mv::TablePtr& product) const;
    [[nodiscard]] bool resetPurchaseCount(const mv::TablePtr& product);
    bool alreadyBoughtProduct(const mv::TablePtr& product) const;
    bool hasEnoughChargedCredits(const mv::TablePtr& product) const;
    bool hasPurchasedCredits(const mv::TablePtr& product) const;
    bool hasExtraCredits(const mv::TablePtr& product) const;
    bool canBuyProductWithCredits(const mv::TablePtr& product) const;
    bool productIsCreditPurchaseable(const mv::TablePtr& product) const;
    bool productIsIAP(const mv::TablePtr& product) const;
    // The quantity of the first charge entry of that name; false when none.
    mv::Value quantityChargeCredit(const mv::TablePtr& product, const std::string& creditName) const;
    double purchasedCreditsOfType(const mv::TablePtr& product, const std::string& creditName) const;
    double chargedCreditsOfType(const mv::TablePtr& product, const std::string& creditName) const;

    // Writes the counts document; answers whether it now holds them.
    [[nodiscard]] bool saveCounts();

private:
    // Moves credits and a count on copies and saves both documents as one; adopts them on success.
    // Each sign is +1 (grant), -1 (take) or 0 (leave) for that list.
    bool settle(const mv::TablePtr& product, double chargeSign, double purchaseSign, double extraSign,
                const char* countField, const std::vector<MVTableToFile::Document>& alongside = {},
                const Completion& completion = {});
    bool allAtLeast(const mv::TablePtr& list) const;

    MVTableToFilePtr file_;
    MVCreditsPtr credits_;
    mv::TablePtr catalogue_;
    MVTableToFile::Report report_;
    mv::TablePtr counts_;
    std::map<std::string, Completion> completions_;
};

using MVProductsPtr = std::shared_ptr<MVProducts>;

}  // namespace mvlibrary
