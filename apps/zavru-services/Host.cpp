#include "Host.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <iterator>
#include <map>
#include <netdb.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace services {

namespace {

using Clock = std::chrono::steady_clock;

// A connection between requests: its socket and what it sent that no request has taken yet.
struct Connection {
    int fd = -1;
    std::string received;
    Clock::time_point deadline;  // its next request's head must be whole by then
    std::size_t served = 0;      // requests answered on it
    // How far `received` is looked through, its line ends so far, and the head's length once whole.
    std::size_t scanned = 0, lines = 0, headBytes = 0;
};

void closeSocket(int fd) {
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
}

// Waits until `fd` is ready for `events`; false when `deadline` passes first.
bool waitFor(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        pollfd p{fd, events, 0};
        const int n = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, INT_MAX)));
        if (n > 0) return true;
        if (n < 0 && errno != EINTR) return false;
    }
}

void addressOf(int fd, bool peer, std::string& ip, int& port) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    auto* a = reinterpret_cast<sockaddr*>(&address);
    if ((peer ? ::getpeername(fd, a, &length) : ::getsockname(fd, a, &length)) != 0) return;
    char host[NI_MAXHOST], service[NI_MAXSERV];
    if (::getnameinfo(a, length, host, sizeof host, service, sizeof service,
                      NI_NUMERICHOST | NI_NUMERICSERV) != 0)
        return;
    ip = host;
    port = std::atoi(service);
}

// One request of a connection as the library reads it: first the bytes already taken (its head,
// made plain, and what came after it), then the socket until a deadline.
class Wire final : public httplib::Stream {
public:
    Wire(int fd, std::string taken, Clock::time_point deadline, std::chrono::milliseconds writeTimeout)
        : fd_(fd), taken_(std::move(taken)), deadline_(deadline), writeTimeout_(writeTimeout) {}

    bool is_readable() const override {
        return at_ < taken_.size() || (!ended_ && waitFor(fd_, POLLIN, deadline_));
    }
    bool is_writable() const override { return waitFor(fd_, POLLOUT, Clock::now() + writeTimeout_); }
    ssize_t read(char* ptr, size_t size) override {
        if (at_ < taken_.size()) {
            const std::size_t n = std::min(size, taken_.size() - at_);
            std::memcpy(ptr, taken_.data() + at_, n);
            at_ += n;
            return static_cast<ssize_t>(n);
        }
        if (ended_) return 0;
        if (!waitFor(fd_, POLLIN, deadline_)) return -1;
        return ::recv(fd_, ptr, size, 0);
    }
    ssize_t write(const char* ptr, size_t size) override {
        if (!is_writable()) return -1;
        return ::send(fd_, ptr, size, MSG_NOSIGNAL);
    }
    void get_remote_ip_and_port(std::string& ip, int& port) const override { addressOf(fd_, true, ip, port); }
    void get_local_ip_and_port(std::string& ip, int& port) const override { addressOf(fd_, false, ip, port); }
    socket_t socket() const override { return fd_; }

    // Nothing comes after the bytes taken (a body refused before it was read).
    void endAfterTaken() { ended_ = true; }
    // How much of what was taken the library read, and the rest: the start of the next request.
    std::size_t consumed() const { return at_; }
    std::string rest() const { return taken_.substr(at_); }

private:
    int fd_;
    std::string taken_;
    std::size_t at_ = 0;
    Clock::time_point deadline_;
    std::chrono::milliseconds writeTimeout_;
    bool ended_ = false;
};

bool named(std::string_view line, std::string_view name) {
    if (line.size() <= name.size() || line[name.size()] != ':') return false;
    for (std::size_t i = 0; i < name.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(line[i])) !=
            std::tolower(static_cast<unsigned char>(name[i])))
            return false;
    return true;
}

std::string lowerTrimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// A request's head as the library is given it: without Range (every answer is whole) and with the
// body's length made plain.
struct Head {
    std::string text;  // the request line and the headers kept, each ending in CRLF; no blank line
    bool chunked = false;
    bool unreadable = false;  // in a transfer coding other than chunks
    bool continues = false;   // the client waits for "100 Continue" before it sends a chunked body
    bool refused = false;     // a body this host does not take: the connection ends after the answer
};

Head plain(std::string_view head, std::size_t maxBody) {
    Head out;
    std::string encoding, expect;
    bool encoded = false;
    std::vector<std::string_view> lengths, kept;
    for (std::size_t at = 0, end; (end = head.find("\r\n", at)) != std::string_view::npos && end > at;
         at = end + 2) {
        const std::string_view line = head.substr(at, end - at);
        if (at == 0) {
            kept.push_back(line);
        } else if (named(line, "Range")) {
        } else if (named(line, "Transfer-Encoding")) {
            encoded = true;
            encoding = lowerTrimmed(line.substr(18));
        } else if (named(line, "Content-Length")) {
            lengths.push_back(line);
        } else {
            if (named(line, "Expect")) expect = lowerTrimmed(line.substr(7));
            kept.push_back(line);
        }
    }
    if (encoded) {
        out.chunked = encoding == "chunked";
        out.unreadable = out.refused = !out.chunked;
        if (out.chunked && expect == "100-continue") {
            out.continues = true;
            std::erase_if(kept, [](std::string_view line) { return named(line, "Expect"); });
        }
    } else if (lengths.empty()) {
        // Neither a length nor chunks: the body is empty.
        kept.push_back("Content-Length: 0");
    } else {
        std::uint64_t length = 0;
        const std::string value = lowerTrimmed(lengths.front().substr(15));
        const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), length);
        out.refused =
            lengths.size() > 1 || ec != std::errc() || end != value.data() + value.size() || length > maxBody;
        kept.insert(kept.end(), lengths.begin(), lengths.end());
    }
    for (const std::string_view line : kept) {
        out.text += line;
        out.text += "\r\n";
    }
    return out;
}

// A connection's bytes as they come: what was taken, then the socket until a deadline.
struct Source {
    int fd;
    std::string bytes;
    Clock::time_point deadline;
    std::size_t at = 0;

    bool more() {
        bytes.erase(0, at);
        at = 0;
        char buffer[16384];
        if (!waitFor(fd, POLLIN, deadline)) return false;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) return false;
        bytes.append(buffer, static_cast<std::size_t>(n));
        return true;
    }
    // The next line without its CRLF; nothing when it is longer than `max` or does not come.
    std::optional<std::string> line(std::size_t max) {
        for (;;) {
            const auto end = bytes.find("\r\n", at);
            if (end != std::string::npos) {
                std::string text = bytes.substr(at, end - at);
                at = end + 2;
                return text;
            }
            if (bytes.size() - at > max + 1 || !more()) return std::nullopt;
        }
    }
};

enum class Body { Whole, TooLarge, Broken };

// Reads a chunked body into `body`. One larger than `max` is read on and dropped (a client that
// sends it whole then reads the refusal) until it ends or its time is out.
Body dechunk(Source& in, std::size_t max, std::string& body) {
    bool over = false;
    const auto failed = [&] { return over ? Body::TooLarge : Body::Broken; };
    for (;;) {
        const auto sizeLine = in.line(1024);
        if (!sizeLine) return failed();
        std::uint64_t size = 0;
        const char* const last = sizeLine->data() + sizeLine->size();
        const auto [end, ec] = std::from_chars(sizeLine->data(), last, size, 16);
        if (ec != std::errc() || (end != last && *end != ';' && *end != ' ' && *end != '\t')) return failed();
        if (size == 0) break;
        while (size > 0) {
            if (in.at == in.bytes.size() && !in.more()) return failed();
            const auto take =
                static_cast<std::size_t>(std::min<std::uint64_t>(size, in.bytes.size() - in.at));
            if (!over && body.size() + take > max) {
                over = true;
                std::string().swap(body);
            }
            if (!over) body.append(in.bytes, in.at, take);
            in.at += take;
            size -= take;
        }
        const auto lineEnd = in.line(0);
        if (!lineEnd || !lineEnd->empty()) return failed();
    }
    // Trailer fields, dropped, then the blank line that ends the body.
    for (int fields = 0;; ++fields) {
        const auto field = in.line(8192);
        if (!field || fields > 100) return failed();
        if (field->empty()) break;
    }
    return over ? Body::TooLarge : Body::Whole;
}

enum class Judged { Coming, Whole, TooLarge };

// Whether a connection's bytes hold its request's whole head yet; looks only at what came since.
Judged judge(Connection& c, const HostLimits& limits) {
    const std::string& r = c.received;
    for (; c.scanned + 1 < r.size(); ++c.scanned) {
        if (r[c.scanned] != '\r' || r[c.scanned + 1] != '\n') continue;
        if (c.scanned >= 2 && r[c.scanned - 2] == '\r' && r[c.scanned - 1] == '\n') {
            c.headBytes = c.scanned + 2;
            return c.headBytes > limits.maxHeadBytes || c.lines > limits.maxHeaders + 1 ? Judged::TooLarge
                                                                                        : Judged::Whole;
        }
        ++c.lines;  // the request line, then one per header
    }
    return r.size() > limits.maxHeadBytes || c.lines > limits.maxHeaders + 1 ? Judged::TooLarge
                                                                             : Judged::Coming;
}

// The library answers one request given as a stream; whether it went well, and whether the client
// asked to close.
using Answer = std::function<bool(httplib::Stream&, bool last, bool& closed)>;
// A request refused before the library saw it, for the log: its head so far, status and body.
using Refused = std::function<void(std::string_view head, int status, const std::string& body)>;

// Where connections wait for their requests. One thread watches every connection between requests
// and hands a connection on only once its request's whole head has come, so a slow client holds no
// worker; a fixed set of workers then reads each body and answers, and hands the connection back.
// At most `queued` whole heads wait for a worker; the others wait here, unread, in their order.
//
// It is the library's task queue, so the library starts and ends it with its listening; a job it is
// given only admits a connection and runs at once.
class Door final : public httplib::TaskQueue {
public:
    Door(HostLimits limits, Answer answer, Refused refused)
        : limits_(limits), answer_(std::move(answer)), refused_(std::move(refused)),
          wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
        watcher_ = std::thread([this] { watch(); });
        for (std::size_t i = 0; i < std::max<std::size_t>(limits_.workers, 1); ++i)
            workers_.emplace_back([this] { work(); });
    }
    ~Door() override { ::close(wake_); }

    void enqueue(std::function<void()> fn) override { fn(); }

    void shutdown() override {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake();
        ready_.notify_all();
        watcher_.join();
        for (auto& t : workers_)
            t.join();
        for (Connection& c : incoming_)
            closeSocket(c.fd);
        incoming_.clear();
    }

    // A connection just accepted.
    void admit(int fd) {
        {
            std::lock_guard lock(mutex_);
            // The watcher is far behind: this one is not taken.
            if (stopping_ || incoming_.size() >= limits_.waiting) {
                closeSocket(fd);
                return;
            }
            incoming_.push_back(Connection{.fd = fd, .deadline = Clock::now() + limits_.timeout});
        }
        wake();
    }

private:
    void wake() {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto n = ::write(wake_, &one, sizeof one);
    }

    void refuse(Connection& c, int status) {
        const bool late = status == 408;
        const std::string body = late ? "request timeout" : "request head too large";
        const std::string answer =
            "HTTP/1.1 " + std::to_string(status) +
            (late ? " Request Timeout" : " Request Header Fields Too Large") +
            "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " + std::to_string(body.size()) +
            "\r\nConnection: close\r\n\r\n" + body;
        [[maybe_unused]] const auto n =
            ::send(c.fd, answer.data(), answer.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        refused_(c.received, status, body);
        closeSocket(c.fd);
        c.fd = -1;
    }

    // Takes what a connection sent; closes it when its client is gone, refuses a head too large.
    void take(Connection& c) {
        char buffer[16384];
        const ssize_t n = ::recv(c.fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
        if (n <= 0) {
            closeSocket(c.fd);
            c.fd = -1;
            return;
        }
        c.received.append(buffer, static_cast<std::size_t>(n));
        if (judge(c, limits_) == Judged::TooLarge) refuse(c, 431);
    }

    void watch() {
        std::vector<Connection> waiting;  // in the order they came
        std::vector<pollfd> polled;
        const auto whole = [](const Connection& c) { return c.headBytes != 0; };
        const auto dropClosed = [&] { std::erase_if(waiting, [](const Connection& c) { return c.fd < 0; }); };
        for (;;) {
            {
                std::lock_guard lock(mutex_);
                if (stopping_) break;
                for (Connection& c : incoming_)
                    waiting.push_back(std::move(c));
                incoming_.clear();
                // Whole heads to the workers, oldest first, while the queue has room.
                for (Connection& c : waiting) {
                    if (!whole(c) || queue_.size() >= limits_.queued) continue;
                    queue_.push_back(std::move(c));
                    c.fd = -1;
                    ready_.notify_one();
                }
            }
            dropClosed();
            // Over the bound, the oldest go first: those whose head is still coming, then any.
            while (waiting.size() > limits_.waiting) {
                auto oldest = std::find_if(waiting.begin(), waiting.end(),
                                           [&](const Connection& c) { return !whole(c); });
                if (oldest == waiting.end()) oldest = waiting.begin();
                closeSocket(oldest->fd);
                waiting.erase(oldest);
            }
            polled.assign(1, pollfd{wake_, POLLIN, 0});
            Clock::time_point next = Clock::time_point::max();
            for (const Connection& c : waiting) {
                // A whole head waits for a worker unwatched.
                polled.push_back(pollfd{whole(c) ? -1 : c.fd, POLLIN, 0});
                if (!whole(c)) next = std::min(next, c.deadline);
            }
            const int timeout =
                next == Clock::time_point::max()
                    ? -1
                    : static_cast<int>(std::clamp<long long>(
                          std::chrono::ceil<std::chrono::milliseconds>(next - Clock::now()).count(), 0,
                          INT_MAX));
            if (::poll(polled.data(), polled.size(), timeout) < 0 && errno != EINTR) break;
            if (polled[0].revents != 0) {
                std::uint64_t count = 0;
                [[maybe_unused]] const auto n = ::read(wake_, &count, sizeof count);
            }
            const auto now = Clock::now();
            for (std::size_t i = 0; i < waiting.size(); ++i) {
                Connection& c = waiting[i];
                if (whole(c)) continue;
                if (polled[i + 1].revents != 0) take(c);
                if (c.fd < 0 || whole(c) || now < c.deadline) continue;
                // Out of time: a client that sent nothing is only closed.
                if (c.received.empty()) {
                    closeSocket(c.fd);
                    c.fd = -1;
                } else {
                    refuse(c, 408);
                }
            }
            dropClosed();
        }
        for (Connection& c : waiting)
            closeSocket(c.fd);
    }

    void work() {
        for (;;) {
            Connection c;
            {
                std::unique_lock lock(mutex_);
                ready_.wait(lock, [this] { return !queue_.empty() || stopping_; });
                if (queue_.empty()) return;  // stopped and drained
                c = std::move(queue_.front());
                queue_.pop_front();
            }
            wake();  // room in the queue
            serve(std::move(c));
        }
    }

    void serve(Connection c) {
        const Head head = plain(std::string_view(c.received).substr(0, c.headBytes), limits_.maxBodyBytes);
        std::string after = c.received.substr(c.headBytes);
        const auto deadline = Clock::now() + limits_.timeout;
        bool refused = head.refused;
        std::string taken;
        if (head.chunked) {
            if (head.continues) {
                static constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
                [[maybe_unused]] const auto n =
                    ::send(c.fd, kContinue.data(), kContinue.size(), MSG_NOSIGNAL);
            }
            Source in{c.fd, std::move(after), deadline};
            std::string body;
            const Body got = dechunk(in, limits_.maxBodyBytes, body);
            // A body refused is announced longer than the bound (413), or longer than what follows
            // (400), and nothing follows: the library then answers the refusal.
            refused = got != Body::Whole;
            const std::size_t length = got == Body::Whole      ? body.size()
                                       : got == Body::TooLarge ? limits_.maxBodyBytes + 1
                                                               : 1;
            taken = head.text + "Content-Length: " + std::to_string(length) + "\r\n\r\n";
            if (!refused) taken += body + in.bytes.substr(in.at);
        } else if (head.unreadable) {
            taken = head.text + "Content-Length: 1\r\n\r\n";
        } else {
            taken = head.text + "\r\n" + after;
        }
        const std::size_t headLength = taken.find("\r\n\r\n") + 4;
        Wire wire(c.fd, std::move(taken), deadline, limits_.timeout);
        if (head.unreadable || (head.chunked && refused)) wire.endAfterTaken();
        const bool last = refused || c.served + 1 >= limits_.requestsPerConnection;
        bool closed = false;
        const bool answered = answer_(wire, last, closed);
        // A head the library did not read whole (a broken request line) leaves nothing to go on with.
        if (!answered || closed || last || refused || wire.consumed() < headLength) {
            closeSocket(c.fd);
            return;
        }
        // Back to wait for its next request, which may have come already.
        Connection next{.fd = c.fd,
                        .received = wire.rest(),
                        .deadline = Clock::now() + limits_.timeout,
                        .served = c.served + 1};
        if (judge(next, limits_) == Judged::TooLarge) {
            refuse(next, 431);
            return;
        }
        {
            std::lock_guard lock(mutex_);
            if (!stopping_) {
                incoming_.push_back(std::move(next));
                next.fd = -1;
            }
        }
        if (next.fd >= 0) closeSocket(next.fd);
        wake();
    }

    const HostLimits limits_;
    const Answer answer_;
    const Refused refused_;
    const int wake_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::vector<Connection> incoming_;  // admitted or handed back, not yet watched
    std::deque<Connection> queue_;      // whole heads waiting for a worker
    bool stopping_ = false;
    std::thread watcher_;
    std::vector<std::thread> workers_;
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

// The library's server, with its connections kept at the door until their heads are whole.
class Host::Server final : public httplib::Server {
public:
    Server(HostLimits limits, Refused refused) {
        new_task_queue = [this, limits, refused = std::move(refused)] {
            door_ = new Door(
                limits,
                [this](httplib::Stream& wire, bool last, bool& closed) {
                    return process_request(wire, last, closed, nullptr);
                },
                refused);
            return door_;
        };
    }

    // The library listens with a backlog of 5, so a burst of clients would wait a second to retry;
    // connections are taken at once and bounded at the door instead.
    void widenBacklog() { ::listen(svr_sock_, 128); }

private:
    bool process_and_close_socket(socket_t sock) override {
        door_->admit(sock);
        return true;
    }

    Door* door_ = nullptr;
};

Host::Host(const std::filesystem::path& root, HostLimits limits)
    : root_(std::filesystem::canonical(root)),
      server_(std::make_unique<Server>(limits,
                                       [this](std::string_view head, int status, const std::string& body) {
                                           logRefusal(head, status, body);
                                       })) {
    const auto handler = [this](const httplib::Request& req, httplib::Response& res) { dispatch(req, res); };
    server_->Get(".*", handler);
    server_->Post(".*", handler);
    server_->Put(".*", handler);
    server_->Delete(".*", handler);
    server_->Patch(".*", handler);
    server_->Options(".*", handler);
    server_->set_payload_max_length(limits.maxBodyBytes);
    server_->set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        refuse(res, 500, "internal error");
    });
    server_->set_logger([this](const httplib::Request& req, const httplib::Response& res) { log(req, res); });
    // The library's default would share the port with another program already listening on it.
    server_->set_socket_options([](socket_t sock) {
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
    port_ = port == 0 ? server_->bind_to_any_port(address) : server_->bind_to_port(address, port) ? port : -1;
    if (port_ > 0) server_->widenBacklog();
    return port_;
}

std::string Host::baseUrl() const {
    const bool v6 = address_.find(':') != std::string::npos;
    return "http://" + (v6 ? "[" + address_ + "]" : address_) + ":" + std::to_string(port_);
}

void Host::run() {
    server_->listen_after_bind();
}

void Host::stop() {
    server_->stop();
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
        const std::string self = baseUrl();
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

void Host::logRefusal(std::string_view head, int status, const std::string& body) {
    // The method and target of its request line, as far as they came.
    const std::string_view line = head.substr(0, head.find("\r\n"));
    const std::size_t space = line.find(' ');
    httplib::Request request;
    request.method = std::string(line.substr(0, space));
    if (space != std::string_view::npos) {
        const std::string_view target = line.substr(space + 1);
        request.target = std::string(target.substr(0, target.find(' ')));
    }
    httplib::Response response;
    response.status = status;
    response.body = body;
    log(request, response);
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
