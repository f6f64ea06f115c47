// The desktop's web-banner plug-ins, one per mediated ad server the banner rotation knows. Each is the
// module "mvlibrary.MVAds.MVMediation.<key>", a record {init(self, params), requestAd(self)}: it
// reads the program-wide `MediationHost` (user agent, viewport tag) and answers every requestAd with
// one runtime event "mediatedAdResponse" {available, source = key, htmlContent | imageUrl, adUrl}.
//
// Its ad server is the service host: "requestUrl" of the network's parameters when it is an http(s)
// address, else "<service host>/mediation/<key>.json". The answer is a JSON record {htmlContent} or
// {imageUrl, adUrl} (an image address relative to the answer's own), or a page as it stands. No
// answer, a status outside 200-299, an empty body or a record without an ad is "not available".

#include "platform/app/Engine.h"
#include "platform/core/Events.h"
#include "platform/core/Modules.h"
#include "platform/device/HtmlPage.h"
#include "platform/io/Http.h"

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

namespace platform {
namespace {

constexpr double kTimeoutSeconds = 10;

bool isWeb(const std::string& url) {
    return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
}

struct Plugin {
    Engine& engine;
    std::string key;
    std::string requestUrl;

    // What MediationHost answers for one of its functions; empty when it is not there.
    std::string host(const char* field) const {
        const mv::TablePtr table = engine.globals().table("MediationHost");
        const mv::Value f = table ? table->get(field) : mv::Value();
        if (!f.isFunction()) return {};
        const mv::Value v = f();
        return v.isString() ? v.string() : std::string();
    }

    std::string address() const {
        if (isWeb(requestUrl)) return requestUrl;
        const std::string& base = engine.options().serviceUrl;
        return base.empty() ? std::string() : base + "/mediation/" + key + ".json";
    }

    void answer(const mv::TablePtr& ad) const {
        auto event = makeEvent("mediatedAdResponse");
        event->set("available", ad != nullptr);
        event->set("source", key);
        if (ad)
            for (const char* field : {"htmlContent", "imageUrl", "adUrl"})
                if (const mv::Value v = ad->get(field); v.isString()) event->set(field, v);
        engine.runtime().dispatchEvent(event);
    }

    // The ad in an answer of the server at `url`; null when there is none.
    mv::TablePtr adOf(const std::string& body, const std::string& url) const {
        if (body.empty()) return nullptr;
        const auto json = nlohmann::json::parse(body, nullptr, false);
        if (json.is_discarded()) {
            // A page as it stands; a fragment gets the viewport tag of the device.
            std::string page = body;
            if (page.find("<head>") == std::string::npos)
                page = "<html><head>" + host("viewportMetaTagForPlatform") +
                       "</head><body style=\"margin:0; padding:0;\">" + page + "</body></html>";
            return mv::record({{"htmlContent", page}});
        }
        if (!json.is_object()) return nullptr;
        const auto text = [&json](const char* field) {
            const auto it = json.find(field);
            return it != json.end() && it->is_string() ? it->get<std::string>() : std::string();
        };
        if (const std::string html = text("htmlContent"); !html.empty())
            return mv::record({{"htmlContent", html}});
        if (const std::string image = text("imageUrl"); !image.empty())
            return mv::record({{"imageUrl", HtmlPage::resolve(image, url)}, {"adUrl", text("adUrl")}});
        return nullptr;
    }

    void requestAd() {
        const std::string url = address();
        if (url.empty()) {
            // No ad server: the answer still comes, and not from inside the request.
            engine.defer([self = *this] { self.answer(nullptr); });
            return;
        }
        HttpRequest request;
        request.url = url;
        request.timeoutSeconds = kTimeoutSeconds;
        if (const std::string agent = host("getUserAgentString"); !agent.empty())
            request.headers.emplace_back("User-Agent", agent);
        engine.http().request(std::move(request), [self = *this, url](const HttpReply& reply) {
            const bool answered = !reply.isError && reply.status >= 200 && reply.status < 300;
            self.answer(answered ? self.adOf(reply.response, url) : nullptr);
        });
    }
};

mv::Value makePlugin(Engine& engine, const char* key) {
    auto plugin = std::make_shared<Plugin>(Plugin{engine, key, {}});
    return mv::Value(mv::record({
        {"init", mv::Value([plugin](mv::Args args) {
             const mv::TablePtr params = args.size() > 1 ? args[1].tableOr(nullptr) : nullptr;
             const mv::Value url = params ? params->get("requestUrl") : mv::Value();
             plugin->requestUrl = url.isString() ? url.string() : std::string();
             return mv::Value();
         })},
        {"requestAd", mv::Value([plugin](mv::Args) {
             plugin->requestAd();
             return mv::Value();
         })},
    }));
}

#define ZAVRU_WEB_BANNER_PLUGIN(key)                                                                         \
    const RegisterModule key##Registration("mvlibrary.MVAds.MVMediation." #key,                              \
                                           [](Engine& engine) { return makePlugin(engine, #key); })

ZAVRU_WEB_BANNER_PLUGIN(mediated_inneractive);
ZAVRU_WEB_BANNER_PLUGIN(mediated_tapit);
ZAVRU_WEB_BANNER_PLUGIN(mediated_customHtml);
ZAVRU_WEB_BANNER_PLUGIN(mediated_houseads);
ZAVRU_WEB_BANNER_PLUGIN(mediated_inmobi);

}  // namespace
}  // namespace platform
