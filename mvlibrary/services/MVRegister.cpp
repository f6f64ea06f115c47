/*
 * Sends a one-time install request and, where a native module and its configuration exist, hands
 * that module an application id on each call. registerInstall checks a saved flag, gets the
 * address from registerUrl and leaves it to the reply's callback to set the flag, so the flag is
 * still unset while the request is under way.
 */
#include "mvlibrary/services/MVRegister.h"

#include "mvlibrary/core/MVNativeInfo.h"
#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/store/MVSettingsFile.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"
#include "platform/core/Print.h"
#include "platform/device/NativeModules.h"
#include "platform/io/Http.h"

namespace mvlibrary {

std::shared_ptr<MVRegister> MVRegister::of(platform::Engine& engine) {
    return requireLibrary(engine, "MVRegister").as<MVRegister>();
}

std::string MVRegister::registerUrl() const {
    // The record is checked before the store is looked at, so a missing record fails even where no
    // store is set.
    const mv::TablePtr config = requireConfig(engine_, "MVRegisterConfig").tableOr(nullptr);
    mv::check(config != nullptr, "ERROR : MVRegister : getRegisterURL - MVRegisterConfig not found!");
    const mv::TablePtr store = engine_.globals().get("MVStore").tableOr(nullptr);
    if (!store) return {};
    // The first flag set wins: with google and apple both true the address is the one under
    // "android".
    if (store->boolean("google")) return config->string("android");
    if (store->boolean("apple")) return config->string("iOS");
    if (store->boolean("amazon")) return config->string("amazon");
    return {};
}

void MVRegister::registerInstall() {
    const auto settings = MVSettingsFile::of(engine_);
    // Without a settings file nothing is sent, since the flag could be neither read nor written.
    if (settings && !settings->read(kRegisteredKey).truthy()) {
        const std::string url = registerUrl();
        if (url.empty()) {
            platform::print(engine_, "WARNING : MVRegister : register - no url found!");
        } else {
            std::string agent;
            if (const auto info = requireLibrary(engine_, "MVNativeInfo").as<nativeinfo::NativeInfo>())
                agent = info->getUserAgent();
            platform::HttpRequest request{.url = url};
            request.headers = {{"User-Agent", agent}};
            // The callback captures the engine and not this, so it does not need the register
            // object to be alive when the reply comes; the engine must be.
            platform::Engine& engine = engine_;
            engine_.http().request(std::move(request), [&engine](const platform::HttpReply& reply) {
                if (reply.isError) {
                    platform::print(
                        engine, "ERROR : MVRegister : registerListener - Register network request error!");
                    // The flag stays unset, so the next call sends the request again.
                    return;
                }
                // Whatever the status and body: the maker's host heard of the installation.
                if (const auto s = MVSettingsFile::of(engine)) (void)s->write(kRegisteredKey, true);
            });
        }
    }

    // The social network's install report, at every launch, where its SDK and an application id exist.
    if (engine_.nativeModules().isAvailable("MVNFacebook") &&
        engine_.modules().exists("MVConfig.MVFBConfig")) {
        const mv::TablePtr fb = requireConfig(engine_, "MVFBConfig").tableOr(nullptr);
        const mv::TablePtr sdk = engine_.nativeModules().load("MVNFacebook").tableOr(nullptr);
        if (fb && sdk && fb->has("appId")) {
            // A module without this function is passed over.
            if (const mv::Value report = sdk->get("registerInstall"); report.isFunction())
                report(fb->get("appId"));
        }
    }
}

namespace {

const platform::RegisterModule registration("mvlibrary.MVRegister", [](platform::Engine& engine) {
    return mv::Value(std::make_shared<MVRegister>(engine));
});

}  // namespace

}  // namespace mvlibrary
