// The maker's own endpoints the game calls: the installation's registration (one per store) and the
// push service's device tokens.
#include "Host.h"

#include <mutex>
#include <set>
#include <string>

namespace services {

void addServiceRoutes(Host& host) {
    // The game sends one registration per installation and takes any answer as heard.
    host.get("/(zavru|zavruand|zavruamz)-register", [](const httplib::Request&, httplib::Response& res) {
        res.status = 200;
        res.set_content("registered", "text/plain; charset=utf-8");
    });

    // A device token is registered with the application's key and secret (Basic authorization, never
    // logged): created the first time, known afterwards.
    struct Tokens {
        std::mutex mutex;
        std::set<std::string> known;
    };
    const auto tokens = std::make_shared<Tokens>();
    host.put("/api/device_tokens/([^/]+)", [tokens](const httplib::Request& req, httplib::Response& res) {
        const std::string authorization = req.get_header_value("Authorization");
        if (authorization.rfind("Basic ", 0) != 0 || authorization.size() <= 6) {
            replyJson(res, 401, R"({"ok": false, "error": "Unauthorized"})");
            return;
        }
        bool created = false;
        {
            std::lock_guard lock(tokens->mutex);
            created = tokens->known.insert(req.matches[1].str()).second;
        }
        replyJson(res, created ? 201 : 200, R"({"ok": true})");
    });
}

}  // namespace services
