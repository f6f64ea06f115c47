#pragma once
// The social graph of the service host: one local player account, a few friends with scores and
// pictures, app requests and achievements, from "graph/graph.json" under the served folder (read
// afresh for every request), with what a run changes (sessions, granted permissions, posted scores
// and achievements, deleted requests) kept in memory until the host stops. That memory is bounded:
// past 64 sessions a login ends the oldest one (its holder logs in again), and past 256 posted
// achievements a post is refused (400).
//
// Routes, under "/graph/" (user: "me" or an id of the data; a session token in an "Authorization:
// Bearer" header or an "access_token" parameter, wherever a route needs one):
//   POST login {app_id, permissions}      a new session: {"access_token", "user_id"}; grants the
//                                         known permissions asked ("public_profile" always)
//   GET  <user>[?fields=a,b]              the profile (default: id, name, first_name, last_name)
//   GET  <user>/permissions               {"data": [{"permission", "status": "granted"}]}
//   GET  <user>/friends[?fields=]         the player's friends (needs "user_friends")
//   GET  <user>/scores                    the player's and the playing friends' scores, best first;
//                                         of a friend, that friend's
//   POST <user>/scores?score=N            the player's score (needs "publish_actions");
//        ...?method=delete                removes it
//   GET  <user>/picture?redirect=false&width=&height=   {"data": {"url", "width", "height"}};
//                                         without redirect=false a redirect to the picture
//   GET  pictures/<name>.png              a picture file of "graph/pictures"
//   GET  <user>/apprequests               the player's requests not deleted
//   POST <request id>?method=delete       deletes a request (needs "publish_actions")
//   GET  <user>/achievements, POST <user>/achievements?achievement=URL (needs "publish_actions")
//   POST dialog/<feed|apprequests|send>   the dialog's result text, as the player had completed it
//   POST <app id>/activities              the install report: {"success": true}
//   GET  platform                         {"id": "platform"}
// An unknown route or user is 404, a missing or unknown session 401, a missing permission 403, each
// with the graph's error record {"error": {"message", "type", "code"}}.

#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace services {

class Host;

struct GraphRequest {
    std::string method;                             // "GET" or "POST"
    std::string path;                               // after "/graph/", without the query, decoded
    std::multimap<std::string, std::string> query;  // decoded parameters
    std::string body;
    std::string authorization;  // the "Authorization" header
    std::string origin;         // "http://host:port" of this host, for the addresses it answers
};

struct GraphReply {
    int status = 200;
    std::string contentType = "application/json";
    std::string body;
    std::string location;  // a redirect's target
};

// A file of the served folder by its '/'-separated path; nothing when there is none.
using DocumentReader = std::function<std::optional<std::string>(std::string_view relative)>;

class Graph {
public:
    explicit Graph(DocumentReader documents);
    // Safe to call from several serving threads at once.
    GraphReply answer(const GraphRequest& request);

private:
    struct State {
        std::deque<std::string> sessions;  // oldest first
        std::set<std::string> granted;
        std::map<std::string, long long> scores;  // posted in this run (user id -> score)
        std::set<std::string> deletedScores;
        std::set<std::string> deletedRequests;
        std::vector<std::string> achievements;  // posted addresses
        long long posts = 0;
    };

    DocumentReader documents_;
    std::mutex mutex_;
    State state_;
};

// Registers the graph's routes ("/graph/...") on the host, over its served folder.
void addGraphRoutes(Host& host);

}  // namespace services
