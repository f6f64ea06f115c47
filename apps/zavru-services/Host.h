#pragma once
// The service host: serves the files of one root folder and the dynamic routes registered on it,
// over HTTP on one address. Every request's path is checked before anything answers it (nothing
// outside the root is reachable), and every request is logged as one line on stdout:
// "METHOD PATH STATUS BYTES" (the path without its query, which may carry secrets; no header).
//
// Adding dynamic routes: write `void addXRoutes(Host&)` in your own source file of this folder,
// registering each route with get/post/put/del, and name it in the list of Routes.cpp. A route's
// pattern is a regular expression that must match the whole (decoded) path; its groups are in
// `request.matches`. Dynamic routes are tried before the files; GET routes also answer HEAD. Files
// answer GET and HEAD, and an HTML page also a POST (a form posted to it); other methods get 405.
//
// A served JSON document may name the host itself: each "{{serviceUrl}}" in it is replaced by the
// address the request reached the host at (http://HOST:PORT), so documents can point at the host's
// own pages whatever port it serves on.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <httplib.h>
#include <memory>
#include <mutex>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

namespace services {

using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

struct HostLimits {
    std::size_t maxBodyBytes = std::size_t{1} << 20;  // a larger body is refused (413)
    std::size_t workers = 8;                          // connections served at once
    std::size_t queued = 32;  // accepted connections waiting; beyond, new ones wait in the backlog
    int readTimeoutSeconds = 5;
};

class Host {
public:
    // `root` must be an existing folder; it is resolved once (symbolic links followed).
    explicit Host(const std::filesystem::path& root, HostLimits limits = {});
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    void get(const std::string& pattern, Handler handler) { route("GET", pattern, std::move(handler)); }
    void post(const std::string& pattern, Handler handler) { route("POST", pattern, std::move(handler)); }
    void put(const std::string& pattern, Handler handler) { route("PUT", pattern, std::move(handler)); }
    void del(const std::string& pattern, Handler handler) { route("DELETE", pattern, std::move(handler)); }
    void route(const std::string& method, const std::string& pattern, Handler handler);

    // The root folder, resolved.
    const std::filesystem::path& root() const { return root_; }
    // The file at `relative` ('/'-separated, no "." or ".." part) under the root, read whole; nothing
    // when it is absent, not a regular file, or resolves outside the root.
    std::optional<std::string> document(std::string_view relative) const;
    // The content type served for a file name, by its extension.
    static std::string contentType(const std::filesystem::path& file);
    // The host's own address as this request reached it: http://HOST:PORT.
    std::string baseUrl(const httplib::Request& request) const;

    // Listens on `address`:`port` (0: any free port); answers the port, or -1 when it cannot.
    int bind(const std::string& address, int port);
    // Serves until stop() (from another thread).
    void run();
    void stop();

private:
    struct Route {
        std::string method;
        std::regex pattern;
        Handler handler;
    };
    void dispatch(const httplib::Request& request, httplib::Response& response);
    void serveFile(const httplib::Request& request, httplib::Response& response);
    std::optional<std::filesystem::path> resolve(const std::vector<std::string>& parts) const;
    void log(const httplib::Request& request, const httplib::Response& response);

    std::filesystem::path root_;
    std::string address_;
    int port_ = -1;
    httplib::Server server_;
    std::vector<Route> routes_;
    std::mutex logMutex_;
};

// The text of a reply with a JSON body.
void replyJson(httplib::Response& response, int status, const std::string& json);

}  // namespace services
