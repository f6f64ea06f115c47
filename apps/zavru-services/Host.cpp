#include "Host.h"

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <fstream>
#include <iterator>
#include <map>
#include <sys/socket.h>
#include <thread>
#include <utility>

namespace services {

namespace {

// A fixed set of workers over a bounded queue: when it is full the listening thread waits before it
// accepts again, so further connections wait in the socket's backlog instead of taking memory here.
class BoundedQueue final : public httplib::TaskQueue {
public:
    BoundedQueue(std::size_t workers, std::size_t capacity) : capacity_(std::max<std::size_t>(capacity, 1)) {
        for (std::size_t i = 0; i < std::max<std::size_t>(workers, 1); ++i)
            threads_.emplace_back([this] { work(); });
    }

    void enqueue(std::function<void()> fn) override {
        std::unique_lock lock(mutex_);
        room_.wait(lock, [this] { return jobs_.size() < capacity_ || shutdown_; });
        jobs_.push_back(std::move(fn));
        lock.unlock();
        ready_.notify_one();
    }

    void shutdown() override {
        {
            std::lock_guard lock(mutex_);
            shutdown_ = true;
        }
        ready_.notify_all();
        room_.notify_all();
        for (auto& t : threads_)
            t.join();
    }

private:
    void work() {
        for (;;) {
            std::function<void()> fn;
            {
                std::unique_lock lock(mutex_);
                ready_.wait(lock, [this] { return !jobs_.empty() || shutdown_; });
                if (jobs_.empty()) return;  // shut down and drained
                fn = std::move(jobs_.front());
                jobs_.pop_front();
            }
            room_.notify_one();
            fn();
        }
    }

    std::size_t capacity_;
    std::vector<std::thread> threads_;
    std::deque<std::function<void()>> jobs_;
    std::mutex mutex_;
    std::condition_variable ready_, room_;
    bool shutdown_ = false;
};

// The path part of a request target as it came (before any query).
std::string rawPath(const httplib::Request& request) {
    const std::string& target = request.target;
    return target.substr(0, target.find('?'));
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

struct Checked {
    int status = 0;  // 0: the path may be served; otherwise the refusal's status
    std::vector<std::string> parts;
};

// Checks a request's path before any route or file sees it. Refused: a target that is not a path
// from the root (an absolute address, "*"), raw control bytes, NUL or backslashes, an encoded
// separator or NUL, a broken escape, and after decoding any "." or ".." part or an empty part
// (which would join as an absolute path).
Checked check(const std::string& raw) {
    if (raw.empty() || raw.front() != '/') return {400, {}};
    for (const unsigned char c : raw)
        if (c < 0x20 || c == 0x7f || c == '\\') return {400, {}};
    std::string decoded;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '%') {
            decoded += raw[i];
            continue;
        }
        if (i + 2 >= raw.size() || hexValue(raw[i + 1]) < 0 || hexValue(raw[i + 2]) < 0) return {400, {}};
        const char c = static_cast<char>(hexValue(raw[i + 1]) * 16 + hexValue(raw[i + 2]));
        if (c == '/' || c == '\\' || c == '\0') return {403, {}};
        decoded += c;
        i += 2;
    }
    Checked out;
    std::size_t at = 1;
    for (;;) {
        const std::size_t end = decoded.find('/', at);
        std::string part = decoded.substr(at, end == std::string::npos ? std::string::npos : end - at);
        const bool last = end == std::string::npos;
        if (part == "." || part == "..") return {403, {}};
        if (part.empty() && !last) return {403, {}};
        if (!part.empty()) out.parts.push_back(std::move(part));
        if (last) break;
        at = end + 1;
    }
    return out;
}

// A path for the log: one line whatever came (bytes outside printable ASCII escaped).
std::string printable(const std::string& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char c : text) {
        if (c <= 0x20 || c >= 0x7f) {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out.empty() ? "-" : out;
}

bool inside(const std::filesystem::path& root, const std::filesystem::path& p) {
    const auto [r, q] = std::mismatch(root.begin(), root.end(), p.begin(), p.end());
    return r == root.end();
}

void refuse(httplib::Response& response, int status, const char* text) {
    response.status = status;
    response.set_content(text, "text/plain; charset=utf-8");
}

}  // namespace

void replyJson(httplib::Response& response, int status, const std::string& json) {
    response.status = status;
    response.set_content(json, "application/json");
}

Host::Host(const std::filesystem::path& root, HostLimits limits) : root_(std::filesystem::canonical(root)) {
    const auto handler = [this](const httplib::Request& req, httplib::Response& res) { dispatch(req, res); };
    server_.Get(".*", handler);
    server_.Post(".*", handler);
    server_.Put(".*", handler);
    server_.Delete(".*", handler);
    server_.Patch(".*", handler);
    server_.Options(".*", handler);
    server_.set_payload_max_length(limits.maxBodyBytes);
    server_.set_read_timeout(limits.readTimeoutSeconds, 0);
    server_.set_write_timeout(limits.readTimeoutSeconds, 0);
    server_.new_task_queue = [limits] { return new BoundedQueue(limits.workers, limits.queued); };
    server_.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        refuse(res, 500, "internal error");
    });
    server_.set_logger([this](const httplib::Request& req, const httplib::Response& res) { log(req, res); });
    // The library's default would share the port with another program already listening on it.
    server_.set_socket_options([](socket_t sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
}

Host::~Host() {
    stop();
}

void Host::route(const std::string& method, const std::string& pattern, Handler handler) {
    routes_.push_back({method, std::regex(pattern), std::move(handler)});
}

int Host::bind(const std::string& address, int port) {
    address_ = address;
    port_ = port == 0 ? server_.bind_to_any_port(address) : server_.bind_to_port(address, port) ? port : -1;
    return port_;
}

std::string Host::baseUrl(const httplib::Request& request) const {
    // The name the client used, when it is a plain host[:port]; else the address listened on.
    const std::string host = request.get_header_value("Host");
    const bool plain =
        !host.empty() && host.size() < 256 && std::all_of(host.begin(), host.end(), [](unsigned char c) {
            return std::isalnum(c) || c == '.' || c == '-' || c == ':' || c == '[' || c == ']';
        });
    if (plain) return "http://" + host;
    const bool v6 = address_.find(':') != std::string::npos;
    return "http://" + (v6 ? "[" + address_ + "]" : address_) + ":" + std::to_string(port_);
}

void Host::run() {
    server_.listen_after_bind();
}

void Host::stop() {
    server_.stop();
}

void Host::dispatch(const httplib::Request& request, httplib::Response& response) {
    const Checked checked = check(rawPath(request));
    if (checked.status != 0) {
        refuse(response, checked.status, checked.status == 403 ? "forbidden" : "bad request");
        return;
    }
    const std::string method = request.method == "HEAD" ? std::string("GET") : request.method;
    for (const Route& r : routes_) {
        if (r.method != method) continue;
        // The groups of this route's pattern, over a copy that owns the path they point into.
        httplib::Request matched = request;
        if (!std::regex_match(matched.path, matched.matches, r.pattern)) continue;
        r.handler(matched, response);
        return;
    }
    if (method == "GET") {
        serveFile(request, response);
        return;
    }
    // A page answers a form posted to it (the HTML interstitial may ask for its page by POST); other
    // files take no other method.
    const auto file = resolve(check(rawPath(request)).parts);
    if (!file) {
        refuse(response, 404, "not found");
    } else if (method == "POST" && contentType(*file).rfind("text/html", 0) == 0) {
        serveFile(request, response);
    } else {
        refuse(response, 405, "method not allowed");
    }
}

std::optional<std::filesystem::path> Host::resolve(const std::vector<std::string>& parts) const {
    std::filesystem::path p = root_;
    for (const std::string& part : parts)
        p /= part;
    std::error_code ec;
    if (std::filesystem::is_directory(p, ec)) p /= "index.html";
    // Symbolic links are followed, and what they lead to must still lie under the root.
    const std::filesystem::path real = std::filesystem::canonical(p, ec);
    if (ec || !inside(root_, real) || !std::filesystem::is_regular_file(real, ec)) return std::nullopt;
    return real;
}

std::optional<std::string> Host::document(std::string_view relative) const {
    std::vector<std::string> parts;
    std::size_t at = 0;
    const std::string text(relative);
    while (at <= text.size()) {
        const std::size_t end = std::min(text.find('/', at), text.size());
        std::string part = text.substr(at, end - at);
        if (part == "." || part == ".." || part.find('\\') != std::string::npos ||
            part.find('\0') != std::string::npos)
            return std::nullopt;
        if (!part.empty()) parts.push_back(std::move(part));
        at = end + 1;
    }
    const auto file = resolve(parts);
    if (!file) return std::nullopt;
    std::ifstream in(*file, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void Host::serveFile(const httplib::Request& request, httplib::Response& response) {
    const auto file = resolve(check(rawPath(request)).parts);
    std::ifstream in;
    if (file) in.open(*file, std::ios::binary);
    if (!file || !in.is_open()) {
        refuse(response, 404, "not found");
        return;
    }
    std::string body(std::istreambuf_iterator<char>(in), {});
    const std::string type = contentType(*file);
    if (type == "application/json") {
        static constexpr std::string_view kSelf = "{{serviceUrl}}";
        const std::string self = baseUrl(request);
        for (std::size_t at = body.find(kSelf); at != std::string::npos;
             at = body.find(kSelf, at + self.size()))
            body.replace(at, kSelf.size(), self);
    }
    response.status = 200;
    response.set_content(std::move(body), type);
}

std::string Host::contentType(const std::filesystem::path& file) {
    static const std::map<std::string, std::string> kTypes = {
        {".json", "application/json"},
        {".html", "text/html; charset=utf-8"},
        {".htm", "text/html; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".txt", "text/plain; charset=utf-8"},
        {".xml", "application/xml"},
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".gif", "image/gif"},
        {".svg", "image/svg+xml"},
        {".webp", "image/webp"},
        {".mp4", "video/mp4"},
        {".webm", "video/webm"},
        {".ogg", "audio/ogg"},
        {".wav", "audio/wav"},
    };
    std::string ext = file.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const auto it = kTypes.find(ext);
    return it == kTypes.end() ? "application/octet-stream" : it->second;
}

void Host::log(const httplib::Request& request, const httplib::Response& response) {
    const std::size_t bytes = request.method == "HEAD" ? 0 : response.body.size();
    const std::string line = printable(request.method) + " " + printable(rawPath(request)) + " " +
                             std::to_string(response.status) + " " + std::to_string(bytes) + "\n";
    std::lock_guard lock(logMutex_);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

}  // namespace services
