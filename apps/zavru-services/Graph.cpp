/*
 * Answers graph requests from a data file and a small in-memory state. The host's handler turns an
 * HTTP request into a GraphRequest, and answer() splits its path and tries the routes from top to
 * bottom, so their order decides what needs a session, a permission or the player's own id.
 * Pictures are answered first, then the data is read and parsed without the lock; from there to
 * the return one mutex guards the state. What a run changes is laid over the data at each answer
 * and never written back to it.
 */
#include "Graph.h"

#include "Host.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <utility>

namespace services {

namespace {

using Json = nlohmann::json;

// Only sessions and achievements grow with each request, so only they need a bound. The other
// collections hold ids taken from the data or names from the fixed permission set.
constexpr std::size_t kMaxSessions = 64;
constexpr std::size_t kMaxAchievements = 256;

const std::set<std::string> kKnownPermissions{"public_profile", "user_friends", "publish_actions"};
// Keys of the data that describe a person to the host, not to the graph's callers.
const std::set<std::string> kPrivateKeys{"picture", "score"};

GraphReply json(int status, const Json& body) {
    return GraphReply{.status = status, .body = body.dump()};
}

// `code` goes in the record and is separate from the HTTP status: a missing permission is status
// 403 with code 200.
GraphReply error(int status, const std::string& message, const std::string& type, int code) {
    return json(status, Json{{"error", {{"message", message}, {"type", type}, {"code", code}}}});
}

GraphReply notFound() {
    return error(404, "Unsupported request: no such object or route.", "GraphMethodException", 100);
}

GraphReply noSession() {
    return error(401, "An active access token must be used.", "OAuthException", 190);
}

GraphReply needs(const std::string& permission) {
    return error(403, "(#200) Requires extended permission: " + permission, "OAuthException", 200);
}

// An absent parameter and an empty one look the same to callers, both "".
std::string parameter(const GraphRequest& r, const std::string& name) {
    const auto it = r.query.find(name);
    return it == r.query.end() ? std::string() : it->second;
}

// Keeps empty parts: "me/scores" gives two parts, "login/" gives "login" and "", and empty text
// gives one empty part. A trailing slash therefore changes the count the routes compare.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> out;
    std::string part;
    for (const char c : text) {
        if (c == separator) {
            out.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    out.push_back(part);
    return out;
}

// The whole text must be digits that fit: "120" gives 120, while "", "12a", "+5", "-1" and an
// overflowing number give nothing.
std::optional<long long> wholeNumber(const std::string& text) {
    long long n = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc() || end != text.data() + text.size() || n < 0) return std::nullopt;
    return n;
}

// Four random draws, each padded to eight hex digits, make 32 characters. Without the padding a
// small draw would shorten the token.
std::string newToken() {
    std::random_device device;
    std::string token;
    for (int i = 0; i < 4; ++i) {
        char hex[9];
        std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(device()));
        token += hex;
    }
    return token;
}

// A person as the graph shows it: the asked fields (and the id), or `defaults`.
Json person(const Json& data, const std::string& fields, const std::vector<std::string>& defaults) {
    std::vector<std::string> names = fields.empty() ? defaults : split(fields, ',');
    Json out = Json::object();
    out["id"] = data.value("id", "");
    for (const std::string& name : names) {
        // Unknown and private names are left out without an error: "name,,score,shoe" gives the id
        // and the name when the data has no "shoe".
        if (name.empty() || kPrivateKeys.count(name) || !data.contains(name)) continue;
        out[name] = data[name];
    }
    return out;
}

// A picture file name of the data: letters, digits, "-" and "_", then ".png"; nothing else is served.
bool isPictureName(const std::string& name) {
    // Five characters is the shortest name, as in "a.png". The size test must come first, or the
    // subtraction would wrap for a shorter name.
    if (name.size() < 5 || name.compare(name.size() - 4, 4, ".png") != 0) return false;
    // The part before ".png" may hold neither a dot nor a slash, so "../a.png" and "a.b.png" both
    // fail and a name cannot lead out of the pictures folder.
    return std::all_of(name.begin(), name.end() - 4, [](unsigned char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
               c == '_';
    });
}

}  // namespace

Graph::Graph(DocumentReader documents) : documents_(std::move(documents)) {}

GraphReply Graph::answer(const GraphRequest& r) {
    const std::vector<std::string> parts = split(r.path, '/');
    const bool get = r.method == "GET", post = r.method == "POST";
    if (!get && !post) return error(405, "Unsupported method.", "GraphMethodException", 100);

    // Picture files need no session: their addresses are handed out in answers.
    if (parts.size() == 2 && parts[0] == "pictures" && get) {
        if (!isPictureName(parts[1])) return notFound();
        const auto bytes = documents_("graph/pictures/" + parts[1]);
        if (!bytes) return notFound();
        return GraphReply{.status = 200, .contentType = "image/png", .body = *bytes};
    }

    // Read before the lock is taken, so a slow file holds up no other request; the reader must
    // therefore bear calls from several threads at once.
    const auto text = documents_("graph/graph.json");
    // With exceptions off, broken text parses to a discarded value and a missing file gives null.
    // Neither is an object, so both end in the 500 below.
    const Json data = text ? Json::parse(*text, nullptr, false) : Json();
    if (!data.is_object() || !data.contains("player") || !data["player"].is_object())
        return error(500, "The graph's data cannot be read.", "GraphMethodException", 1);
    const Json& player = data["player"];
    const std::string playerId = player.value("id", "");
    const Json friends = data.value("friends", Json::array());
    const Json requests = data.value("requests", Json::array());

    // Held until the return, so that a check and the change that follows it, such as the size test
    // and the push of a session, are one step.
    std::lock_guard lock(mutex_);
    State& s = state_;

    if (parts.size() == 1 && parts[0] == "login" && post) {
        const Json body = Json::parse(r.body, nullptr, false);
        // Permissions belong to the whole run, not to a token: each login adds to the same set,
        // and a later login asking for fewer takes none back. A body that is not JSON still logs
        // in, with this one added.
        s.granted.insert("public_profile");
        if (body.is_object() && body.contains("permissions") && body["permissions"].is_array()) {
            for (const Json& name : body["permissions"])
                if (name.is_string() && kKnownPermissions.count(name.get<std::string>()))
                    s.granted.insert(name.get<std::string>());
        }
        const std::string token = newToken();
        if (s.sessions.size() >= kMaxSessions) s.sessions.pop_front();
        s.sessions.push_back(token);
        return json(200, Json{{"access_token", token}, {"user_id", playerId}});
    }
    // Stands before the session check, so the report needs no token, and its first part may be
    // anything.
    if (parts.size() == 2 && parts[1] == "activities" && post) return json(200, Json{{"success", true}});

    std::string token = parameter(r, "access_token");
    // The header wins over the parameter, even when nothing follows "Bearer ", which then counts
    // as no session. The prefix is seven characters long and matched by case.
    if (r.authorization.rfind("Bearer ", 0) == 0) token = r.authorization.substr(7);
    if (token.empty() || std::find(s.sessions.begin(), s.sessions.end(), token) == s.sessions.end())
        return noSession();

    if (parts.size() == 1 && parts[0] == "platform" && get) return json(200, Json{{"id", "platform"}});

    if (parts.size() == 2 && parts[0] == "dialog" && post) {
        const std::string& action = parts[1];
        // Feed posts and app requests share one counter: a first feed post ends in "_1", and an
        // app request after it is numbered 900002.
        if (action == "feed")
            return GraphReply{.contentType = "text/plain",
                              .body = "fbconnect://success?post_id=" + playerId + "_" +
                                      std::to_string(++s.posts)};
        if (action == "apprequests")
            return GraphReply{.contentType = "text/plain",
                              .body = "fbconnect://success?request=" + std::to_string(900000 + ++s.posts)};
        if (action == "send") return GraphReply{.contentType = "text/plain", .body = "fbconnect://success"};
        return notFound();
    }

    const std::string user = parts.empty() || parts[0] == "me" ? playerId : parts[0];
    const Json* who = user == playerId ? &player : nullptr;
    // Ids must differ across the data: the last match wins, and a friend with the player's id
    // would displace the player here and close the player-only routes.
    for (const Json& f : friends)
        if (f.is_object() && f.value("id", "") == user) who = &f;

    // A deletion of an app request names the request, not a person.
    if (parts.size() == 1 && post && parameter(r, "method") == "delete") {
        // Here `user` holds a request's id. This branch must come before the test of `who`, which
        // is null for such an id.
        const bool known = std::any_of(requests.begin(), requests.end(), [&](const Json& q) {
            return q.is_object() && q.value("id", "") == user;
        });
        // A second deletion is answered like an unknown id, and both are found out before the
        // permission is looked at.
        if (!known || s.deletedRequests.count(user)) return notFound();
        if (!s.granted.count("publish_actions")) return needs("publish_actions");
        s.deletedRequests.insert(user);
        return json(200, Json{{"success", true}});
    }
    if (!who) return notFound();
    // Compares addresses, not ids: `who` points either at `player` or into `friends`, and both
    // live until the return.
    const bool isPlayer = who == &player;

    if (parts.size() == 1 && get)
        return json(200, person(*who, parameter(r, "fields"), {"name", "first_name", "last_name"}));

    if (parts.size() != 2) return notFound();
    const std::string& edge = parts[1];

    if (edge == "permissions" && get && isPlayer) {
        Json list = Json::array();
        for (const std::string& name : s.granted)
            list.push_back({{"permission", name}, {"status", "granted"}});
        return json(200, Json{{"data", list}});
    }
    if (edge == "friends" && get && isPlayer) {
        if (!s.granted.count("user_friends")) return needs("user_friends");
        Json list = Json::array();
        for (const Json& f : friends)
            if (f.is_object()) list.push_back(person(f, parameter(r, "fields"), {"name"}));
        return json(200, Json{{"data", list}});
    }
    if (edge == "scores" && get) {
        std::vector<std::pair<long long, const Json*>> entries;
        // A deletion beats a posted score, which beats the data's. With 120 in the data and 80
        // posted the answer is 80, even though it is lower; after a deletion there is none until
        // the next post.
        const auto scoreOf = [&](const Json& p) -> std::optional<long long> {
            const std::string id = p.value("id", "");
            if (s.deletedScores.count(id)) return std::nullopt;
            if (const auto it = s.scores.find(id); it != s.scores.end()) return it->second;
            if (p.contains("score") && p["score"].is_number_integer()) return p["score"].get<long long>();
            return std::nullopt;
        };
        if (isPlayer) {
            if (const auto n = scoreOf(player)) entries.emplace_back(*n, &player);
            // Friends without a true "installed" are left out of the player's list, but asking for
            // such a friend's own scores does not test it.
            for (const Json& f : friends)
                if (f.is_object() && f.value("installed", false))
                    if (const auto n = scoreOf(f)) entries.emplace_back(*n, &f);
        } else if (const auto n = scoreOf(*who)) {
            entries.emplace_back(*n, who);
        }
        // Stable, so equal scores keep the order of entry: the player first, then friends as the
        // data lists them.
        std::stable_sort(entries.begin(), entries.end(),
                         [](const auto& a, const auto& b) { return a.first > b.first; });
        Json list = Json::array();
        for (const auto& [score, p] : entries)
            list.push_back(
                {{"user", {{"id", p->value("id", "")}, {"name", p->value("name", "")}}}, {"score", score}});
        return json(200, Json{{"data", list}});
    }
    if (edge == "scores" && post) {
        // Nobody may post for a friend, so this refusal comes even when the permission is granted.
        if (!isPlayer) return needs("publish_actions");
        if (!s.granted.count("publish_actions")) return needs("publish_actions");
        if (parameter(r, "method") == "delete") {
            s.scores.erase(playerId);
            // The data file still holds its score and is read again next time; without this mark
            // the deleted score would come back.
            s.deletedScores.insert(playerId);
            return json(200, Json{{"success", true}});
        }
        const auto score = wholeNumber(parameter(r, "score"));
        if (!score) return error(400, "(#100) The score must be a whole number.", "OAuthException", 100);
        s.scores[playerId] = *score;
        // Lifts the mark of an earlier deletion, which would otherwise hide the new score.
        s.deletedScores.erase(playerId);
        return json(200, Json{{"success", true}});
    }
    if (edge == "picture" && get) {
        const std::string file = who->value("picture", "");
        if (!isPictureName(file)) return notFound();
        const std::string url = r.origin + "/graph/pictures/" + file;
        // Only the exact text "false" gives the JSON record; a missing value or "0" redirects.
        if (parameter(r, "redirect") != "false")
            return GraphReply{.status = 302, .body = "", .location = url};
        // The sizes are echoed, not applied to the file: width=100 alone answers 100 by 50.
        const auto side = [&](const char* name) { return wholeNumber(parameter(r, name)).value_or(50); };
        return json(200, Json{{"data",
                               {{"url", url},
                                {"width", side("width")},
                                {"height", side("height")},
                                {"is_silhouette", false}}}});
    }
    if (edge == "apprequests" && get && isPlayer) {
        Json list = Json::array();
        for (const Json& q : requests)
            if (q.is_object() && !s.deletedRequests.count(q.value("id", ""))) list.push_back(q);
        return json(200, Json{{"data", list}});
    }
    if (edge == "achievements" && isPlayer) {
        if (get) {
            Json list = Json::array();
            for (const Json& a : data.value("achievements", Json::array()))
                list.push_back(a);
            for (const std::string& url : s.achievements)
                list.push_back({{"achievement", {{"url", url}}}});
            return json(200, Json{{"data", list}});
        }
        // Only GET and POST get past the top of this method, so this is a POST.
        if (!s.granted.count("publish_actions")) return needs("publish_actions");
        const std::string url = parameter(r, "achievement");
        if (url.empty()) return error(400, "(#100) An achievement is required.", "OAuthException", 100);
        if (s.achievements.size() >= kMaxAchievements)
            return error(400, "(#100) No more achievements can be posted.", "OAuthException", 100);
        // Duplicates are kept: an address posted twice is listed twice and counts twice toward the
        // bound.
        s.achievements.push_back(url);
        return json(200, Json{{"success", true}});
    }
    // Also reached by a known edge with the wrong method, or by a player-only edge asked of a
    // friend.
    return notFound();
}

void addGraphRoutes(Host& host) {
    // Shared by the GET and POST handlers, so a login by POST is known to the GETs that follow.
    const auto graph =
        std::make_shared<Graph>([&host](std::string_view relative) { return host.document(relative); });
    const Handler handler = [graph, &host](const httplib::Request& req, httplib::Response& res) {
        // HEAD is passed as GET because answer() refuses other methods. The base address is asked
        // for on each request, since the port is known only once the host is bound.
        GraphRequest request{.method = req.method == "HEAD" ? "GET" : req.method,
                             .path = req.matches[1].str(),
                             .query = {req.params.begin(), req.params.end()},
                             .body = req.body,
                             .authorization = req.get_header_value("Authorization"),
                             .origin = host.baseUrl()};
        const GraphReply reply = graph->answer(request);
        res.status = reply.status;
        if (!reply.location.empty()) res.set_header("Location", reply.location);
        res.set_content(reply.body, reply.contentType.c_str());
    };
    host.get("/graph/(.*)", handler);
    host.post("/graph/(.*)", handler);
}

}  // namespace services
