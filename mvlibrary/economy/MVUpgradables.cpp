/*
 * Sells numbered levels of a thing as repeated purchases of one product. The level is not stored
 * here: it is the product's purchase count plus one, so a successful buy raises it and resetLevel
 * clears it. Before each purchase or affordability test, the price of the next level is written
 * into that one shared product, which the shop or MVProducts then reads. newUpgradable also
 * registers a listener, through which a purchase reported by the centre becomes an upgrade
 * notification.
 */
#include "mvlibrary/economy/MVUpgradables.h"

#include "mvlibrary/core/MVRequire.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"

#include <cmath>
#include <utility>

namespace mvlibrary {

namespace {

std::string levelText(double level) {
    return std::to_string(static_cast<long long>(level));
}

}  // namespace

MVUpgradable::MVUpgradable(std::string name, mv::TablePtr configuration, MVProductsPtr products,
                           std::weak_ptr<MVShop> shop, std::shared_ptr<NotificationCentre> centre)
    : name_(std::move(name)), configuration_(configuration ? std::move(configuration) : mv::table()),
      products_(std::move(products)), shop_(std::move(shop)), centre_(std::move(centre)) {
    mv::check(products_ != nullptr, "ERROR : MVUpgradables : MVProducts not found!");
    const mv::Value disable = configuration_->get("disableAnalytics");
    product_ = mv::record({{"name", name_},
                           {"consumable", true},
                           {"disableAnalytics", disable.isNil() ? true : disable.truthy()}});
    products_->addProductFunctions(product_);
    const mv::Value max = configuration_->get("maxLevel");
    if (max.isNumber()) {
        maxLevel_ = max.number();
    } else {
        double n = 0;
        // Counts entries from 1 up to the first gap, so levels 1, 2 and 4 give a maximum of 2.
        while (levelEntry(n + 1))
            ++n;
        maxLevel_ = n;
    }
}

// Accepts configurations keyed by number or by text: level 3 is looked up as 3 and then as "3". A
// fraction or a level below 1 has no entry.
mv::TablePtr MVUpgradable::levelEntry(double level) const {
    if (level < 1 || std::floor(level) != level) return nullptr;
    if (const mv::TablePtr byNumber = configuration_->table(level)) return byNumber;
    return configuration_->table(levelText(level));
}

double MVUpgradable::getLevel() const {
    return products_->getPurchaseCount(product_) + 1;
}

bool MVUpgradable::resetLevel() {
    return products_->resetPurchaseCount(product_);
}

// A chargeCredits at the top of the configuration takes precedence over those of the levels.
// Either may be a function, called with this upgradable and the currency, or a table from currency
// to prices. Null means that no price was found.
mv::TablePtr MVUpgradable::getPriceForLevel(double level, const mv::Value& currency) {
    if (level > maxLevel_) return nullptr;
    mv::Value source = configuration_->get("chargeCredits");
    if (source.isNil()) {
        const mv::TablePtr entry = levelEntry(level);
        if (!entry) return nullptr;
        source = entry->get("chargeCredits");
        if (source.isNil()) source = mv::Value(mv::table());
    }
    if (source.isFunction()) return source(mv::Value(shared_from_this()), currency).tableOr(nullptr);
    const mv::TablePtr byCurrency = source.tableOr(nullptr);
    return byCurrency ? byCurrency->table(currency) : nullptr;
}

// Follows the same precedence as the price. A level without info gives an empty table, while one
// above the maximum gives null.
mv::TablePtr MVUpgradable::getInfoForLevel(double level) {
    if (level > maxLevel_) return nullptr;
    mv::Value info = configuration_->get("info");
    if (info.isNil()) {
        const mv::TablePtr entry = levelEntry(level);
        info = entry ? entry->get("info") : mv::Value();
        if (info.isNil()) return mv::table();
    }
    if (info.isFunction()) return info(mv::Value(shared_from_this())).tableOr(nullptr);
    return info.tableOr(nullptr);
}

void MVUpgradable::setPriceForLevel(double level, const mv::Value& currency) {
    const mv::TablePtr price = getPriceForLevel(level, currency);
    // The product is shared by all levels, so the field must be cleared or the price set for an
    // earlier call would remain.
    if (!price) {
        product_->set("chargeCredits", mv::Value());
        return;
    }
    // Turns a map from credit to amount into a list of records: {coins = 100} becomes {{name =
    // coins, quantity = 100}}.
    auto charge = mv::table();
    price->forEach([&](const mv::Value& credit, const mv::Value& amount) {
        charge->append(mv::record({{"name", credit}, {"quantity", amount}}));
    });
    product_->set("chargeCredits", charge);
}

// Asking is not free of effects: it leaves the next level's price in the product. At level 3 of 3,
// next is 4 and the answer is false before that.
bool MVUpgradable::canUpgradeWithCurrency(const mv::Value& currency) {
    const double next = getLevel() + 1;
    if (next > maxLevel_) return false;
    setPriceForLevel(next, currency);
    return products_->canBuyProductWithCredits(product_);
}

bool MVUpgradable::upgrade(const mv::Value& currency, const mv::Value& offerIAP, const mv::Value& offerMSG) {
    const double level = getLevel();
    if (level + 1 > maxLevel_) return false;
    setPriceForLevel(level + 1, currency);
    const auto shop = shop_.lock();
    if (!shop) return false;
    shop->buy(product_, false, offerIAP, offerMSG);
    // Success is read from the purchase count, not from buy itself. Should a purchase complete
    // only after buy returns, the answer is false although the level rises later.
    return getLevel() > level;
}

// Each upgradable listens to the same notification, so the name picks out its own purchases. Two
// upgradables with the same name would both answer.
void MVUpgradable::shopDidBuyNotificationListener(const mv::TablePtr& product) {
    if (!product || product->get("name") != mv::Value(name_)) return;
    if (centre_)
        centre_->notify(mv::Value(std::string(kMVUpgradableDidUpgradeNotification)),
                        mv::Value(shared_from_this()));
}

MVUpgradables::MVUpgradables(MVProductsPtr products, std::weak_ptr<MVShop> shop,
                             std::shared_ptr<NotificationCentre> centre)
    : products_(std::move(products)), shop_(std::move(shop)), centre_(std::move(centre)) {}

std::shared_ptr<MVUpgradables> MVUpgradables::of(platform::Engine& engine) {
    return requireLibrary(engine, "MVUpgradables").as<MVUpgradables>();
}

MVUpgradablePtr MVUpgradables::newUpgradable(const std::string& name, const mv::TablePtr& configuration) {
    auto upgradable = std::make_shared<MVUpgradable>(name, configuration, products_, shop_, centre_);
    if (centre_) {
        // Held weakly by the centre: the upgradable's holder decides how long it listens.
        centre_->registerListener(
            kNotificationDidBuy, mv::Value(upgradable), mv::Value([](mv::Args a) -> mv::Value {
                // The upgradable comes from the arguments and is not captured, since a captured
                // shared pointer would keep it alive for as long as the listener exists.
                const auto self = a.empty() ? nullptr : a[0].as<MVUpgradable>();
                if (self) self->shopDidBuyNotificationListener(mv::arg(a, 2).tableOr(nullptr));
                return {};
            }));
    }
    return upgradable;
}

namespace {

const platform::RegisterModule registration("mvlibrary.MVUpgradables", [](platform::Engine& engine) {
    return mv::Value(std::make_shared<MVUpgradables>(MVProducts::of(engine), MVShop::of(engine),
                                                     NotificationCentre::defaultCentre(engine)));
});

}  // namespace

}  // namespace mvlibrary
