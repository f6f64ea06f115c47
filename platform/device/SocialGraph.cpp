#include "platform/device/SocialGraph.h"

#include "platform/app/Engine.h"
#include "platform/core/Json.h"
#include "platform/device/NativeModules.h"
#include "platform/io/Http.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <utility>

namespace platform {

namespace {

// The client above keeps its own time-out on every request (five minutes by default) and decides
// what a silent network means; a transfer gives up only well after that. (Headless, an answer that is
// not in by the frame after its request is the network's failure, see HttpClient.)
constexpr double kTransferSeconds = 15 * 60;

std::string encodeComponent(std::string_view text) {
    std::string out;
    for (const unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

std::string plainText(const mv::Value& v) {
    return v.isString() ? v.string() : v.toString();
}

// A record as JSON, or nothing when it holds what JSON cannot carry (a function, an object).
std::optional<std::string> jsonOf(const mv::Value& v) {
    try {
        return mv::json::encode(v);
    } catch (const mv::Error&) {
        return std::nullopt;
    }
}

struct Session {
    Engine& engine;
    std::string graphUrl;
    mv::Value listener;
    std::optional<std::string> token;

    HttpRequest requestTo(const std::string& path, std::string method) const {
        HttpRequest r{
            .url = graphUrl + path, .method = std::move(method), .timeoutSeconds = kTransferSeconds};
        if (token) r.headers.emplace_back("Authorization", "Bearer " + *token);
        return r;
    }

    void send(const mv::TablePtr& event) const {
        if (listener.isFunction()) listener(event);
    }
};

bool answered(const HttpReply& reply) {
    return !reply.isError && reply.status >= 200 && reply.status < 300;
}

mv::TablePtr plugin(const std::shared_ptr<Session>& session) {
    mv::TablePtr module = mv::table();
    const std::weak_ptr<Session> weak = session;

    module->set("login", mv::Value([session, weak](mv::Args args) -> mv::Value {
                    const auto& s = session;
                    s->listener = mv::arg(args, 1);
                    mv::TablePtr body = mv::table();
                    if (const mv::Value appId = mv::arg(args, 0); !appId.isNil())
                        body->set("app_id", plainText(appId));
                    mv::TablePtr names = mv::table();
                    if (const mv::TablePtr given = mv::arg(args, 2).tableOr(nullptr)) {
                        for (const mv::Value& n : given->items())
                            if (n.isString()) names->append(n);
                    }
                    body->set("permissions", names);
                    // A login opens a new session: the last one's token is not sent.
                    HttpRequest request = s->requestTo("login", "POST");
                    request.headers = {{"Content-Type", "application/json"}};
                    request.body = mv::json::encode(mv::Value(body));
                    request.decodeJson = true;
                    s->engine.http().request(std::move(request), [weak](const HttpReply& reply) {
                        const auto self = weak.lock();
                        if (!self) return;
                        const mv::TablePtr answer =
                            answered(reply) && reply.json ? reply.json->tableOr(nullptr) : nullptr;
                        const mv::Value token = answer ? answer->get("access_token") : mv::Value();
                        if (!token.isString() || token.string().empty()) {
                            self->token.reset();
                            self->send(mv::record({{"type", "session"}, {"phase", "loginFailed"}}));
                            return;
                        }
                        self->token = token.string();
                        self->send(mv::record({{"type", "session"}, {"phase", "login"}, {"token", token}}));
                    });
                    return {};
                }));

    module->set("logout", mv::Value([session, weak](mv::Args) -> mv::Value {
                    const auto& s = session;
                    s->token.reset();
                    s->engine.nativeModules().post([weak] {
                        if (const auto self = weak.lock())
                            self->send(mv::record({{"type", "session"}, {"phase", "logout"}}));
                    });
                    return {};
                }));

    module->set(
        "request", mv::Value([session, weak](mv::Args args) -> mv::Value {
            const auto& s = session;
            std::string path = mv::arg(args, 0).stringOr("");
            std::string method = mv::arg(args, 1).stringOr("GET");
            if (method != "POST") method = "GET";
            const mv::TablePtr params = mv::arg(args, 2).tableOr(nullptr);
            std::optional<std::string> body;
            if (params && method == "GET") {
                std::string query;
                params->forEach([&query](const mv::Value& k, const mv::Value& v) {
                    if (!k.isString() || v.isTable() || v.isFunction() || v.isObject()) return;
                    query += (query.empty() ? "" : "&") + encodeComponent(k.string()) + "=" +
                             encodeComponent(plainText(v));
                });
                if (!query.empty()) {
                    // The client's paths may end their own query with "&" already.
                    const bool open = !path.empty() && (path.back() == '?' || path.back() == '&');
                    path += (path.find('?') == std::string::npos ? "?" : open ? "" : "&") + query;
                }
            } else if (params) {
                body = jsonOf(mv::Value(params));
            }
            HttpRequest request = s->requestTo(path, method);
            if (method == "POST") {
                request.headers.emplace_back("Content-Type", "application/json");
                request.body = body.value_or("{}");
            }
            s->engine.http().request(std::move(request), [weak](const HttpReply& reply) {
                const auto self = weak.lock();
                if (!self) return;
                self->send(mv::record(
                    {{"type", "request"}, {"isError", !answered(reply)}, {"response", reply.response}}));
            });
            return {};
        }));

    module->set(
        "showDialog", mv::Value([session, weak](mv::Args args) -> mv::Value {
            const auto& s = session;
            const std::string action = mv::arg(args, 0).stringOr("");
            const mv::Value params = mv::arg(args, 1);
            const mv::Value callback = mv::arg(args, 2);
            HttpRequest request = s->requestTo("dialog/" + encodeComponent(action), "POST");
            request.headers.emplace_back("Content-Type", "application/json");
            request.body = params.isTable() ? jsonOf(params).value_or("{}") : "{}";
            s->engine.http().request(std::move(request), [weak, callback](const HttpReply& reply) {
                const auto self = weak.lock();
                if (!self) return;
                const mv::TablePtr event = mv::record({{"type", "dialog"}, {"isError", !answered(reply)}});
                event->set("response", reply.response);
                self->send(event);
                if (callback.isFunction()) callback(event);
            });
            return {};
        }));
    return module;
}

mv::TablePtr extension(const std::shared_ptr<Session>& session) {
    mv::TablePtr module = mv::table();
    module->set("registerInstall", mv::Value([session](mv::Args args) -> mv::Value {
                    const auto& s = session;
                    const mv::Value appId = mv::arg(args, 0);
                    if (appId.isNil()) return {};
                    HttpRequest request =
                        s->requestTo(encodeComponent(plainText(appId)) + "/activities", "POST");
                    request.headers.emplace_back("Content-Type", "application/json");
                    request.body = R"({"event":"MOBILE_APP_INSTALL"})";
                    // The report expects no answer.
                    s->engine.http().request(std::move(request), [](const HttpReply&) {});
                    return {};
                }));
    return module;
}

}  // namespace

std::string socialGraphUrl(const std::string& serviceUrl) {
    if (serviceUrl.empty()) return {};
    return serviceUrl + (serviceUrl.back() == '/' ? "graph/" : "/graph/");
}

void installSocialSdk(Engine& engine, const std::string& graphUrl) {
    // The modules' operations hold the session; answers still under way when both are gone are dropped.
    auto session = std::make_shared<Session>(Session{engine, graphUrl, {}, {}});
    engine.nativeModules().install(std::string(kSocialPluginModule), plugin(session));
    engine.nativeModules().install(std::string(kSocialExtensionModule), extension(session));
}

}  // namespace platform
