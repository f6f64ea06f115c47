/*
 * Bridges the store adapter interface to a native record whose operations are looked up by name
 * and called with packed arguments. Purchases and listings come back later through callbacks
 * handed to that record: purchase events pass through purchaseCallback to the listener kept by
 * init, while listings go straight to the listener kept by loadProducts. init has to run before
 * purchase events can reach anyone. Both callbacks hold only weak references, so an answer that
 * arrives after the adapter is gone is dropped.
 */
#include "mvlibrary/economy/MVAmazonIAP.h"

#include "platform/app/Engine.h"
#include "platform/core/Events.h"
#include "platform/core/Print.h"
#include "platform/device/NativeModules.h"

#include <utility>

namespace mvlibrary {

namespace {

// Null both when the platform does not offer the module and when loading it gives something other
// than a table; the adapter treats the two alike.
mv::TablePtr nativeOf(platform::Engine& engine) {
    auto& modules = engine.nativeModules();
    if (!modules.isAvailable(MVAmazonIAP::kNativeName)) return nullptr;
    return modules.load(std::string(MVAmazonIAP::kNativeName)).tableOr(nullptr);
}

}  // namespace

MVAmazonIAP::MVAmazonIAP(platform::Engine& engine)
    : MVAmazonIAP(nativeOf(engine), [&engine](const std::string& text) { platform::print(engine, text); }) {}

// native_ is declared before canMakePurchases_, so it is filled first. The flag must test native_,
// because the parameter has already been moved from.
MVAmazonIAP::MVAmazonIAP(mv::TablePtr native, const std::function<void(const std::string&)>& print)
    : native_(std::move(native)), canMakePurchases_(native_ != nullptr) {
    if (!native_ && print) print("Vexa Enterprise: MVNAmazonIAP missing.");
}

// An absent operation answers nil just as an absent module does, so callers need no check of their
// own.
mv::Value MVAmazonIAP::nativeCall(const char* operation, std::vector<mv::Value> args) {
    if (!native_) return {};
    const mv::Value f = native_->get(operation);
    if (!f.isFunction()) return {};
    return f.call(mv::Args(args.data(), args.size()));
}

void MVAmazonIAP::init(const std::string&, Listener transactionCallback) {
    if (!native_) return;
    // The listener is stored before the native call: purchaseCallback drops events while listener_
    // is empty, so an event raised during the native init would otherwise be lost.
    listener_ = std::move(transactionCallback);
    // The native module holds this callback; it must not keep the adapter alive.
    std::weak_ptr<bool> alive = alive_;
    MVAmazonIAP* self = this;
    nativeCall("init", {mv::Value([alive, self](mv::Args a) -> mv::Value {
                   // alive_ dies with the adapter, and self may be used only while it still
                   // exists.
                   if (alive.expired()) return {};
                   self->purchaseCallback(a.empty() ? nullptr : a[0].tableOr(nullptr));
                   return {};
               })});
}

void MVAmazonIAP::purchaseCallback(const mv::TablePtr& purchase) {
    if (!purchase || !listener_) return;
    const std::string status = purchase->string("status");
    auto transaction = mv::record(
        {{"requestId", purchase->get("requestId")},
         {"userId", purchase->get("userId")},
         {"purchaseToken", purchase->get("purchaseToken")},
         {"productIdentifier", purchase->get("prodId")},
         {"state", status == "SUCCESSFUL" || status == "ALREADY_ENTITLED" ? "purchased" : "cancelled"}});
    auto event = platform::makeEvent("storeTransaction");
    event->set("transaction", transaction);
    listener_(event);
}

void MVAmazonIAP::loadProducts(const std::vector<std::string>& productList, Listener listener) {
    if (!native_) return;
    *productsListener_ = std::move(listener);  // only the latest listener is answered
    auto ids = mv::table();
    for (const auto& id : productList)
        ids->append(id);
    std::weak_ptr<Listener> weak = productsListener_;
    nativeCall("loadItems", {mv::Value(ids), mv::Value([weak](mv::Args a) -> mv::Value {
                                 // The lock keeps the listener's holder in existence for this call
                                 // even if the adapter goes away meanwhile.
                                 const auto listener = weak.lock();
                                 if (!listener || !*listener) return {};
                                 auto products = mv::table();
                                 // The native module passes each product as a separate argument;
                                 // no arguments give an empty list, and the listener is still
                                 // called.
                                 for (const mv::Value& item : a)
                                     products->append(item);
                                 (*listener)(mv::record({{"products", products}}));
                                 return {};
                             })});
}

void MVAmazonIAP::purchase(const std::vector<std::string>& productList) {
    // back() is undefined on an empty vector, so an empty list has to leave here.
    if (productList.empty()) return;
    nativeCall("purchase", {mv::Value(productList.back())});
}

void MVAmazonIAP::restore() {
    nativeCall("restore", {});
}

}  // namespace mvlibrary
