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
// host's own address (http://ADDRESS:PORT, the address it listens on and its port), so documents can
// point at the host's own pages whatever port it serves on. A request's Host header never goes into
// an answer.
//
// What one client may take is bounded: a request's head (request line and headers) must be whole
// within the time-out of the connection opening or of the previous answer, or it is closed (408 when
// some of it came); until then it waits without a worker, so slow clients cannot hold the workers.
// Its body then has the time-out again. A head over its size or header count is refused (431), a
// body over its size (413), whether it comes with a length or in chunks; a body with neither is
// empty. Range headers are ignored: an answer is the whole document, never larger.

#include <chrono>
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
    std::size_t maxHeadBytes = 64 << 10;              // request line and headers (431 beyond)
    std::size_t maxHeaders = 100;                     // header lines (431 beyond)
    std::size_t workers = 8;                          // requests served at once
    std::size_t queued = 32;                          // whole heads waiting for a worker
    // Connections whose head has not come whole; beyond, the oldest of them is closed. Kept well
    // under the 1024 descriptors the library's answers need.
    std::size_t waiting = 256;
    std::size_t requestsPerConnection = 5;
    // For a request's head, then its body, and for each write; an idle connection is closed after it.
    std::chrono::milliseconds timeout{5000};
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
    // The host's own address, http://ADDRESS:PORT, once bound.
    std::string baseUrl() const;

    // Listens on `address`:`port` (0: any free port); answers the port, or -1 when it cannot.
    int bind(const std::string& address, int port);
    // Serves until stop() (from another thread).
    void run();
    void stop();

    class Server;  // the HTTP server underneath (Host.cpp)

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
    void logRefusal(std::string_view head, int status, const std::string& body);

    std::filesystem::path root_;
    std::string address_;
    int port_ = -1;
    std::unique_ptr<Server> server_;
    std::vector<Route> routes_;
    std::mutex logMutex_;
};

// The text of a reply with a JSON body.
void replyJson(httplib::Response& response, int status, const std::string& json);

}  // namespace services
