/*
 * Builds a table of script functions over one shared record and installs it as an engine module.
 * An init call checks the id, fetches the container with a blocking client and keeps the decoded
 * table; the getters then read that table and never touch the network. Until an init succeeds they
 * answer their empty defaults, so init has to come before the first lookup that matters.
 */
#include "platform/device/TagManagerNative.h"

#include "platform/app/Engine.h"
#include "platform/core/Json.h"
#include "platform/device/NativeModules.h"
#include "platform/io/Http.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>
#include <utility>

namespace platform {

namespace {

// A container id names a file of the host: letters, digits and "-" only.
bool isContainerId(const std::string& id) {
    // An id such as "../x" or "a.b" is refused, so fetch cannot be led out of the containers'
    // folder. The unsigned char keeps isalnum defined for bytes above 127.
    return !id.empty() && std::all_of(id.begin(), id.end(),
                                      [](unsigned char c) { return std::isalnum(c) != 0 || c == '-'; });
}

// Looks at the first character that is not white space: a list decodes to a table as well, and
// only the raw text tells "[1]" from "{}".
bool isJsonObject(const std::string& body) {
    const auto first =
        std::find_if_not(body.begin(), body.end(), [](unsigned char c) { return std::isspace(c) != 0; });
    return first != body.end() && *first == '{';
}

struct Containers {
    std::string url;
    double timeoutSeconds = kTagContainerSeconds;
    mv::TablePtr loaded;  // the container of the last init that loaded one

    // The container `id`, or nothing. A client of its own, waited for here: the engine's network
    // hands its answers over at frames, and none has run yet when the library asks.
    mv::TablePtr fetch(const std::string& id) const {
        // One second longer than the request's own timeout, so that the timeout ends the request
        // first: 5 s gives 5000 + 1000 = 6000 ms.
        const int waitMs = static_cast<int>(std::ceil(timeoutSeconds * 1000)) + 1000;
        HttpClient client(true, waitMs);
        mv::TablePtr container;
        client.request(
            HttpRequest{.url = url + id + ".json", .timeoutSeconds = timeoutSeconds, .decodeJson = true},
            [&container](const HttpReply& reply) {
                if (reply.isError || reply.status < 200 || reply.status >= 300 || !reply.json ||
                    !isJsonObject(reply.response))
                    return;
                container = reply.json->tableOr(nullptr);
            });
        // The callback writes to the local container by reference, so it has to run here, before
        // the return.
        client.poll();
        return container;
    }

    mv::Value at(mv::Args args) const { return loaded ? loaded->get(mv::arg(args, 0)) : mv::Value(); }
};

mv::TablePtr module(const std::shared_ptr<Containers>& containers) {
    mv::TablePtr m = mv::table();
    m->set("init", mv::Value([containers](mv::Args args) -> mv::Value {
               const std::string id = mv::arg(args, 0).stringOr("");
               // A refused id or a failed fetch also drops the container of an earlier init, and
               // lookups are back on their defaults.
               containers->loaded = isContainerId(id) ? containers->fetch(id) : nullptr;
               return containers->loaded != nullptr;
           }));
    m->set("getTable", mv::Value([containers](mv::Args args) -> mv::Value {
               const mv::Value v = containers->at(args);
               return v.isTable() ? mv::Value(mv::json::encode(v)) : mv::Value();
           }));
    m->set("getString",
           mv::Value([containers](mv::Args args) -> mv::Value { return containers->at(args).stringOr(""); }));
    m->set("getNumber",
           mv::Value([containers](mv::Args args) -> mv::Value { return containers->at(args).numberOr(0); }));
    m->set("getBoolean", mv::Value([containers](mv::Args args) -> mv::Value {
               return containers->at(args).booleanOr(false);
           }));
    for (const char* push : {"pushString", "pushNumber", "pushBoolean"})
        m->set(push, mv::Value([](mv::Args) -> mv::Value { return {}; }));
    return m;
}

}  // namespace

std::string tagContainersUrl(const std::string& serviceUrl) {
    if (serviceUrl.empty()) return {};
    return serviceUrl + (serviceUrl.back() == '/' ? "tags/" : "/tags/");
}

void installTagManager(Engine& engine, const std::string& containersUrl, double timeoutSeconds) {
    auto containers = std::make_shared<Containers>();
    containers->url = containersUrl;
    containers->timeoutSeconds = timeoutSeconds;
    engine.nativeModules().install(std::string(kTagManagerModule), module(containers));
}

}  // namespace platform
