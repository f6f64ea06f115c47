#pragma once
// A scripted HTTP server on 127.0.0.1 for tests: each path answers with the status, body, headers
// and delay a test sets; every request is recorded (method, path, query, headers, body). It serves
// on its own thread; the recordings are safe to read from the test's thread.

#include <chrono>
#include <condition_variable>
#include <httplib.h>
#include <map>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <string>
#include <strings.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace testing_support {

class LoopbackServer {
public:
    struct Reply {
        int status = 200;
        std::string body;
        std::vector<std::pair<std::string, std::string>> headers;
        int delayMs = 0;  // wait this long before answering (cut short when the server stops)
        std::string contentType = "text/plain";
    };

    struct Recorded {
        std::string method, path, query, body;
        std::vector<std::pair<std::string, std::string>> headers;
        std::string header(const std::string& name) const {
            for (const auto& [k, v] : headers)
                if (strcasecmp(k.c_str(), name.c_str()) == 0) return v;
            return {};
        }
    };

    enum class Tls { Off, SelfSigned };

    // With Tls::SelfSigned it speaks HTTPS with a certificate nobody trusts: a client that checks
    // certificates must refuse it.
    explicit LoopbackServer(Tls tls = Tls::Off) : tls_(tls == Tls::SelfSigned) {
        if (tls_) {
            EVP_PKEY* key = EVP_EC_gen("P-256");
            X509* cert = X509_new();
            ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
            X509_gmtime_adj(X509_getm_notBefore(cert), 0);
            X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
            X509_set_pubkey(cert, key);
            X509_NAME* name = X509_get_subject_name(cert);
            X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                       reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
            X509_set_issuer_name(cert, name);
            X509_sign(cert, key, EVP_sha256());
            server_ = std::make_unique<httplib::SSLServer>(cert, key);
            X509_free(cert);
            EVP_PKEY_free(key);
        } else {
            server_ = std::make_unique<httplib::Server>();
        }
        httplib::Server& server = *server_;
        const auto handler = [this](const httplib::Request& req, httplib::Response& res) { serve(req, res); };
        server.Get(".*", handler);
        server.Post(".*", handler);
        server.Put(".*", handler);
        server.Delete(".*", handler);
        server.Patch(".*", handler);
        server.Options(".*", handler);
        // The socket listens from here on: connections wait in its queue until the thread serves them.
        port_ = server.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_->listen_after_bind(); });
        // A stop() before the thread runs would be lost: wait until it serves.
        while (!server.is_running())
            std::this_thread::sleep_for(std::chrono::microseconds(100));
    }

    ~LoopbackServer() { stop(); }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    // Stops serving: later requests to it are refused.
    void stop() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        server_->stop();
        if (thread_.joinable()) thread_.join();
    }

    int port() const { return port_; }
    std::string url(const std::string& path) const {
        return (tls_ ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(port_) + path;
    }

    // What `path` answers from now on (any method). Paths without a reply answer 404 "not found".
    void on(const std::string& path, Reply reply) {
        std::lock_guard lock(mutex_);
        replies_[path] = std::move(reply);
    }

    std::vector<Recorded> requests() const {
        std::lock_guard lock(mutex_);
        return recorded_;
    }

    // An address on this machine where nobody listens: connecting to it is refused.
    static std::string refusedUrl(const std::string& path) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        socklen_t len = sizeof addr;
        ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
        ::close(fd);
        return "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + path;
    }

private:
    void serve(const httplib::Request& req, httplib::Response& res) {
        Recorded r{req.method, req.path, {}, req.body, {}};
        const auto q = req.target.find('?');
        if (q != std::string::npos) r.query = req.target.substr(q + 1);
        for (const auto& [k, v] : req.headers)
            r.headers.emplace_back(k, v);
        Reply reply{404, "not found"};
        {
            std::unique_lock lock(mutex_);
            recorded_.push_back(std::move(r));
            if (auto it = replies_.find(req.path); it != replies_.end()) reply = it->second;
            if (reply.delayMs > 0)
                wake_.wait_for(lock, std::chrono::milliseconds(reply.delayMs), [this] { return stopping_; });
        }
        res.status = reply.status;
        for (const auto& [k, v] : reply.headers)
            res.set_header(k, v);
        res.set_content(reply.body, reply.contentType.c_str());
    }

    bool tls_;
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::map<std::string, Reply> replies_;
    std::vector<Recorded> recorded_;
};

}  // namespace testing_support
