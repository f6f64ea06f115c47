// The tag-manager containers of the three stores: each answers the tuning tables the game ships as
// its defaults, merged in the game's order (a later document wins where two define one member), or
// the root's own tags/<container>.json when it has one.
#include "Host.h"

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace services {

namespace {

// The containers of the game's build settings: Google Play, Amazon, the App Store.
constexpr const char* kContainers[] = {"GTM-J9Q2RV", "GTM-8XHM4Z", "GTM-K3ZP7Y"};

constexpr const char* kDefaultDocuments[] = {
    "GTMItemData.json",         "Waves.json",
    "EnemyProgression.json",    "EnemyTypes.json",
    "ScreenGameConstants.json", "PlayerLevelRewards.json",
};

// The merged defaults, or nothing when one of them is missing or not a JSON object.
std::optional<std::string> shippedContainer() {
    nlohmann::json merged = nlohmann::json::object();
    for (const char* name : kDefaultDocuments) {
        std::ifstream in(std::string(ZAVRU_DEFAULT_TAGS) + "/" + name, std::ios::binary);
        if (!in) return std::nullopt;
        const nlohmann::json doc =
            nlohmann::json::parse(std::istreambuf_iterator<char>(in), {}, nullptr, false);
        if (!doc.is_object()) return std::nullopt;
        for (const auto& [key, value] : doc.items())
            merged[key] = value;
    }
    return merged.dump(2);
}

}  // namespace

void addTagRoutes(Host& host) {
    host.get("/tags/([A-Za-z0-9-]+)\\.json", [&host](const httplib::Request& req, httplib::Response& res) {
        const std::string id = req.matches[1].str();
        bool known = false;
        for (const char* c : kContainers)
            known |= id == c;
        if (!known) {
            res.status = 404;
            res.set_content("no such container", "text/plain; charset=utf-8");
            return;
        }
        if (const auto own = host.document("tags/" + id + ".json")) {
            replyJson(res, 200, *own);
        } else if (const auto shipped = shippedContainer()) {
            replyJson(res, 200, *shipped);
        } else {
            res.status = 500;
            res.set_content("the default documents cannot be read", "text/plain; charset=utf-8");
        }
    });
}

}  // namespace services
