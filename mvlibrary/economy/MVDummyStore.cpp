/*
 * Imitates a store without any billing service: init takes the products from the catalogue, and
 * each later request is answered from a timer. A purchase goes from the timer to a confirmation
 * alert and from there to the transaction callback; a restore goes from the timer straight to that
 * callback. Timer and alert callbacks both check alive_ before touching the store, which may have
 * been destroyed in the meantime. init must come first, since it supplies both the product table
 * and the callback.
 */
#include "mvlibrary/economy/MVDummyStore.h"

#include "mvlibrary/core/MVFormat.h"
#include "mvlibrary/economy/MVProducts.h"
#include "mvlibrary/objects/MVTimer.h"
#include "platform/app/Engine.h"
#include "platform/core/Events.h"
#include "platform/core/Print.h"
#include "platform/device/NativeUI.h"
#include "platform/input/Input.h"
#include "platform/time/Clock.h"

#include <ctime>

namespace mvlibrary {

namespace {

// Fractions of a second are cut off by the cast, and "%c" formats the date by the current C
// locale.
std::string localDateTime(double epochSeconds) {
    const std::time_t t = static_cast<std::time_t>(epochSeconds);
    std::tm local{};
    localtime_r(&t, &local);
    char text[64];
    std::strftime(text, sizeof text, "%c", &local);
    return text;
}

std::string formatOne(std::string_view pattern, const std::string& value) {
    const mv::Value values[] = {mv::Value(value)};
    return format::formatValues(pattern, values);
}

}  // namespace

MVDummyStore::MVDummyStore(platform::Engine& engine) : engine_(engine) {}

// The globals are looked up at each call, so a change to either flag takes effect at once. Both
// flags must be set, and a missing table counts as no.
bool MVDummyStore::canMakePurchases() const {
    const mv::TablePtr configMV = engine_.globals().get("configMV").tableOr(nullptr);
    const mv::TablePtr store = engine_.globals().get("MVStore").tableOr(nullptr);
    return configMV && configMV->boolean("debug") && store && store->boolean("dummystore");
}

void MVDummyStore::init(const std::string&, Listener transactionCallback) {
    platform::print(engine_, "WARNING: using MVDummyStore");
    // Cleared first, so that a second init does not keep products the catalogue has dropped.
    // Without a catalogue the table stays empty and the store lists nothing.
    consumable_.clear();
    if (const auto products = MVProducts::of(engine_)) {
        for (const std::string& id : products->getIAPProductsList()) {
            const mv::TablePtr product = products->getProductForId(id);
            // An identifier without a product record counts as non-consumable, so restore will
            // deliver it.
            consumable_[id] = product && product->boolean("consumable");
        }
    }
    callback_ = std::move(transactionCallback);
}

// Work may capture this freely, because the timer callback runs it only while alive_ still exists.
// Without timers the work is dropped and the request gets no answer.
void MVDummyStore::later(std::function<void()> work) {
    const auto delay = engine_.random().range(static_cast<std::int64_t>(kMinDelayMs),
                                              static_cast<std::int64_t>(kMaxDelayMs));
    std::weak_ptr<bool> alive = alive_;
    const TimersPtr timers = timersOf(engine_);
    if (!timers) return;
    timers->start(static_cast<double>(delay),
                  mv::Value([alive, work = std::move(work)](mv::Args) -> mv::Value {
                      if (!alive.expired()) work();
                      return {};
                  }));
}

void MVDummyStore::deliver(const std::string& state, const std::string& productId) {
    if (!callback_) return;
    auto event = platform::makeEvent("storeTransaction");
    event->set("transaction", mv::record({{"state", state},
                                          {"productIdentifier", productId},
                                          {"date", localDateTime(engine_.wallClock().now())}}));
    callback_(event);
}

void MVDummyStore::system(const char* type) {
    engine_.input().system(type);
}

void MVDummyStore::loadProducts(const std::vector<std::string>&, Listener listener) {
    later([this, listener = std::move(listener)] {
        auto products = mv::table();
        // The table is read when the timer fires, not when the listing was asked for. Being a map,
        // it gives the products in order of identifier, not in catalogue order.
        for (const auto& [id, consumable] : consumable_) {
            products->append(mv::record({{"title", formatOne("Product '%s'", id)},
                                         {"description", "N/A"},
                                         {"price", "0.00"},
                                         {"localizedPrice", "R$ 12,34"},
                                         {"productIdentifier", id}}));
        }
        if (listener) listener(mv::record({{"products", products}}));
    });
}

void MVDummyStore::purchase(const std::vector<std::string>& productList) {
    mv::check(productList.size() == 1, "MVDummyStore: purchase takes exactly one product identifier");
    const std::string id = productList.front();
    later([this, id] {
        system("applicationSuspend");
        // The check made by later covers only the moment the timer fires. The alert is answered at
        // some later time, so its callback needs a weak reference of its own.
        std::weak_ptr<bool> alive = alive_;
        engine_.nativeUI().showAlert("MVDummyStore", formatOne("Confirm purchase for '%s'", id),
                                     {"Buy", "Cancel"}, [this, alive, id](const mv::TablePtr& event) {
                                         if (alive.expired()) return;
                                         // Button indexes count from 1, so 1 is "Buy". Index 2,
                                         // any other action and a missing event all count as
                                         // cancelled.
                                         const bool bought = event && event->string("action") == "clicked" &&
                                                             event->number("index") == 1;
                                         // Resumed before the delivery, so that the transaction
                                         // listener runs after the suspension has ended.
                                         system("applicationResume");
                                         deliver(bought ? "purchased" : "cancelled", id);
                                     });
    });
}

void MVDummyStore::restore() {
    later([this] {
        // One event goes out for each non-consumable, all from the same timer, whether or not it
        // was ever bought here.
        for (const auto& [id, consumable] : consumable_)
            if (!consumable) deliver("restored", id);
    });
}

}  // namespace mvlibrary
