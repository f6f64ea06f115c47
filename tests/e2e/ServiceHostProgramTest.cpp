// The service host program (zavru-services) as a user starts it: its default documents, its dynamic
// routes, its log, and what it refuses, tried over raw sockets where a client library would mend
// the request first.

#include "platform/core/Json.h"
#include "support/RunProgram.h"
#include "support/ServiceHost.h"
#include "support/TempDir.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/time.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using testing_support::ServiceHost;

// A fresh connection to the host, or -1.
int connectTo(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    timeval timeout{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    return fd;
}

// Sends `bytes` on a fresh connection, then reads until the host closes it (or 10 s pass, which
// only bounds a failing test). `closeWrite`: half-closes after sending, as a client that sends no
// more (the host then answers nothing, as to a client gone).
std::string talk(int port, const std::string& bytes, bool closeWrite = false) {
    const int fd = connectTo(port);
    if (fd < 0) return "connect failed";
    for (std::size_t sent = 0; sent < bytes.size();) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;  // the host may close before it has read everything (a refused body)
        sent += static_cast<std::size_t>(n);
    }
    if (closeWrite) ::shutdown(fd, SHUT_WR);
    // Until the host closes, or one whole answer is in (it may keep the connection for the next).
    const bool headOnly = bytes.rfind("HEAD ", 0) == 0;
    std::string answer;
    char buffer[4096];
    for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) {
        answer.append(buffer, static_cast<std::size_t>(n));
        const auto end = answer.find("\r\n\r\n");
        if (end == std::string::npos) continue;
        const auto length = answer.find("\r\nContent-Length: ");
        if (headOnly || (length != std::string::npos && length < end &&
                         answer.size() - end - 4 >= std::stoul(answer.substr(length + 18))))
            break;
    }
    ::close(fd);
    return answer;
}

std::string get(int port, const std::string& target, const std::string& headers = "") {
    return talk(port,
                "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers + "Connection: close\r\n\r\n");
}

int statusOf(const std::string& answer) {
    return answer.rfind("HTTP/1.1 ", 0) == 0 ? std::atoi(answer.c_str() + 9) : -1;
}

std::string bodyOf(const std::string& answer) {
    const auto end = answer.find("\r\n\r\n");
    return end == std::string::npos ? std::string() : answer.substr(end + 4);
}

std::string headerOf(const std::string& answer, const std::string& name) {
    const std::string head = answer.substr(0, answer.find("\r\n\r\n"));
    const auto at = head.find("\r\n" + name + ": ");
    if (at == std::string::npos) return {};
    const auto from = at + name.size() + 4;
    return head.substr(from, head.find("\r\n", from) - from);
}

TEST(ServiceHostProgram, ServesTheDefaultDocumentsTheGameAsksForWithTheirTypes) {
    ServiceHost host;
    ASSERT_TRUE(host.started()) << host.output();
    EXPECT_NE(host.lines().front().find("on http://127.0.0.1:" + std::to_string(host.port())),
              std::string::npos)
        << "loopback unless told otherwise: " << host.lines().front();
    struct Case {
        std::string target, type;
        bool json;
    };
    const Case cases[] = {
        {"/ads/zavru-ads-and.json", "application/json", true},
        {"/ads/zavru-ads-ios.json", "application/json", true},
        {"/ads/zavru-ads-amz.json", "application/json", true},
        {"/json/zavru.json", "application/json", true},
        {"/tags/GTM-J9Q2RV.json", "application/json", true},
        {"/moregames/?from=zavru", "text/html; charset=utf-8", false},
        {"/", "text/html; charset=utf-8", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        const std::string answer = get(host.port(), c.target);
        ASSERT_EQ(statusOf(answer), 200) << answer;
        EXPECT_EQ(headerOf(answer, "Content-Type"), c.type);
        if (c.json) {
            const auto doc = mv::json::decode(bodyOf(answer));
            ASSERT_TRUE(doc && doc->isTable()) << bodyOf(answer);
        }
        // Logged by path, without the query.
        const std::string path = c.target.substr(0, c.target.find('?'));
        EXPECT_TRUE(host.waitForLine("GET " + path + " 200 " + std::to_string(bodyOf(answer).size())))
            << host.output();
    }
    // The tag container holds the tables the game ships.
    const auto tags = mv::json::decode(bodyOf(get(host.port(), "/tags/GTM-K3ZP7Y.json")));
    ASSERT_TRUE(tags && tags->isTable());
    for (const char* table : {"waves", "enemyTypes", "enemyProgression", "kVehicleRedUpgradable"})
        EXPECT_TRUE(tags->table()->get(table).isTable()) << table;
    EXPECT_EQ(statusOf(get(host.port(), "/tags/GTM-NOTOURS.json")), 404);

    // A page answers a form posted to it; other files take no other method.
    const auto send = [&](const std::string& method, const std::string& target) {
        return talk(host.port(),
                    method + " " + target +
                        " HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\nConnection: close\r\n\r\na=b");
    };
    const std::string posted = send("POST", "/moregames/?from=zavru");
    EXPECT_EQ(statusOf(posted), 200) << posted;
    EXPECT_EQ(bodyOf(posted), bodyOf(get(host.port(), "/moregames/")));
    EXPECT_EQ(statusOf(send("POST", "/json/zavru.json")), 405);
    EXPECT_EQ(statusOf(send("PUT", "/ads/zavru-ads-and.json")), 405);
    EXPECT_EQ(statusOf(send("DELETE", "/nothing.json")), 404);

    // HEAD: the headers without the body.
    const std::string head =
        talk(host.port(), "HEAD /json/zavru.json HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(statusOf(head), 200) << head;
    EXPECT_EQ(bodyOf(head), "");
    EXPECT_EQ(headerOf(head, "Content-Type"), "application/json");
}

TEST(ServiceHostProgram, RegistrationsAndDeviceTokensAnswerAsTheServiceDoesAndNoSecretIsLogged) {
    ServiceHost host;
    ASSERT_TRUE(host.started()) << host.output();
    for (const char* store : {"/zavru-register", "/zavruand-register", "/zavruamz-register"})
        EXPECT_EQ(statusOf(get(host.port(), store)), 200) << store;

    const auto put = [&](const std::string& headers) {
        return statusOf(talk(host.port(), "PUT /api/device_tokens/ABC123 HTTP/1.1\r\nHost: x\r\n" + headers +
                                              "Content-Length: 0\r\nConnection: close\r\n\r\n"));
    };
    EXPECT_EQ(put(""), 401) << "no key and secret";
    EXPECT_EQ(put("Authorization: Basic a2V5OnNlY3JldFNFQ1JFVA==\r\n"), 201) << "a new token";
    EXPECT_EQ(put("Authorization: Basic a2V5OnNlY3JldFNFQ1JFVA==\r\n"), 200) << "a known token";

    EXPECT_EQ(statusOf(get(host.port(), "/json/zavru.json?access_token=SECRETTOKEN")), 200);
    ASSERT_TRUE(host.waitForLine("GET /json/zavru.json 200"));
    ASSERT_TRUE(host.waitForLine("PUT /api/device_tokens/ABC123 200"));
    const std::string log = host.output();
    EXPECT_NE(log.find("PUT /api/device_tokens/ABC123 401"), std::string::npos) << log;
    EXPECT_NE(log.find("PUT /api/device_tokens/ABC123 201"), std::string::npos) << log;
    EXPECT_EQ(log.find("SECRET"), std::string::npos) << log;
    EXPECT_EQ(log.find("a2V5"), std::string::npos) << log;
}

TEST(ServiceHostProgram, AnswersNameTheHostsOwnAddressNeverTheRequestsHostHeader) {
    testing_support::TempDir dir;
    std::filesystem::copy(ZAVRU_SOURCE_DIR "/services/graph", dir / "graph",
                          std::filesystem::copy_options::recursive);
    std::ofstream(dir / "self.json") << R"({"page": "{{serviceUrl}}/page.html", "again": "{{serviceUrl}}"})";
    ServiceHost host({"--root", dir.path()});
    ASSERT_TRUE(host.started()) << host.output();
    const std::string base = "http://127.0.0.1:" + std::to_string(host.port());
    const std::string login =
        bodyOf(talk(host.port(), "POST /graph/login HTTP/1.1\r\nHost: x\r\nContent-Length: "
                                 "2\r\nConnection: close\r\n\r\n{}"));
    const auto session = mv::json::decode(login);
    ASSERT_TRUE(session && session->isTable()) << login;
    const std::string token = session->table()->string("access_token");
    for (const std::string& hostHeader :
         {"127.0.0.1:" + std::to_string(host.port()), std::string("elsewhere.example:80"),
          std::string("a\"b/<c>"), std::string()}) {
        SCOPED_TRACE(hostHeader);
        const std::string headers = hostHeader.empty() ? "" : "Host: " + hostHeader + "\r\n";
        const auto doc = mv::json::decode(
            bodyOf(talk(host.port(), "GET /self.json HTTP/1.1\r\n" + headers + "Connection: close\r\n\r\n")));
        ASSERT_TRUE(doc && doc->isTable());
        EXPECT_EQ(doc->table()->string("page"), base + "/page.html");
        EXPECT_EQ(doc->table()->string("again"), base);
        // The graph's picture addresses too.
        const std::string picture =
            bodyOf(talk(host.port(), "GET /graph/me/picture?redirect=false&access_token=" + token +
                                         " HTTP/1.1\r\n" + headers + "Connection: close\r\n\r\n"));
        const auto answer = mv::json::decode(picture);
        ASSERT_TRUE(answer && answer->isTable()) << picture;
        const auto data = answer->table()->table("data");
        ASSERT_TRUE(data) << picture;
        EXPECT_EQ(data->string("url"), base + "/graph/pictures/mara.png");
    }
}

TEST(ServiceHostProgram, NothingOutsideItsRootIsServed) {
    testing_support::TempDir dir;
    const std::string root = dir / "root";
    std::filesystem::create_directories(root + "/sub");
    std::filesystem::create_directories(dir / "outside");
    std::ofstream(root + "/sub/ok.txt") << "inside";
    std::ofstream(dir / "outside/secret.txt") << "SECRET";
    std::ofstream(dir / "secret.txt") << "SECRET";
    std::filesystem::create_directory_symlink(dir / "outside", root + "/link");
    std::filesystem::create_symlink(dir / "secret.txt", root + "/file-link.txt");
    std::filesystem::create_symlink(root + "/sub/ok.txt", root + "/inner-link.txt");
    ServiceHost host({"--root", root});
    ASSERT_TRUE(host.started()) << host.output();

    EXPECT_EQ(bodyOf(get(host.port(), "/sub/ok.txt")), "inside");
    EXPECT_EQ(bodyOf(get(host.port(), "/inner-link.txt")), "inside") << "a link that stays inside";
    const std::string refused[] = {
        "/../secret.txt",
        "/sub/../../secret.txt",
        "/%2e%2e/secret.txt",
        "/%2E%2E/outside/secret.txt",
        "/sub/..%2F..%2Fsecret.txt",
        "/sub%2F..%2F..%2Fsecret.txt",
        "/..%5C..%5Csecret.txt",
        "/sub\\..\\..\\secret.txt",
        "/" + dir.path() + "/secret.txt",
        "/sub/ok.txt%00.json",
        "/link/secret.txt",
        "/file-link.txt",
        "http://127.0.0.1" + dir.path() + "/secret.txt",
        "/./sub/ok.txt",
        "/%",
        "/sub/ok.txt%zz",
    };
    for (const std::string& target : refused) {
        SCOPED_TRACE(target);
        const std::string answer = get(host.port(), target);
        const int status = statusOf(answer);
        EXPECT_TRUE(status == 400 || status == 403 || status == 404) << answer;
        EXPECT_EQ(answer.find("SECRET"), std::string::npos) << answer;
        EXPECT_EQ(answer.find("inside"), std::string::npos) << "refused, not mended: " << answer;
    }
    // A raw NUL in the target.
    const std::string nul = get(host.port(), std::string("/sub/ok.txt\0.json", 17));
    EXPECT_NE(statusOf(nul), 200) << nul;
    EXPECT_TRUE(host.running());
}

TEST(ServiceHostProgram, MalformedAndOversizedRequestsAreRefusedAndItServesOn) {
    ServiceHost host;
    ASSERT_TRUE(host.started()) << host.output();
    struct Case {
        const char* what;
        std::string bytes;
        int status;             // 0: any refusal, or the connection closed without an answer
        bool cutShort = false;  // the client sends no more after these bytes
    };
    const Case cases[] = {
        {"garbage", "\x01\x02\xff\xfe garbage\r\n\r\n", 0},
        {"no version", "GET /\r\n\r\n", 0},
        {"no target", "GET\r\n\r\n", 0},
        {"a request cut short", "GET /json/zav", 0, true},
        {"an unknown method", "BREW /json/zavru.json HTTP/1.1\r\nHost: x\r\n\r\n", 0},
        {"a target of 20000 bytes", "GET /" + std::string(20000, 'a') + " HTTP/1.1\r\nHost: x\r\n\r\n", 0},
        {"a header line of 20000 bytes", "GET / HTTP/1.1\r\nX-Long: " + std::string(20000, 'b') + "\r\n\r\n",
         0},
        // Read and dropped, then refused.
        {"a body of 4 MiB",
         "POST /zavru-register HTTP/1.1\r\nHost: x\r\nContent-Length: 4194304\r\n\r\n" +
             std::string(4194304, 'c'),
         413},
        {"a body that claims more than is sent",
         "PUT /api/device_tokens/x HTTP/1.1\r\nHost: x\r\nContent-Length: 100\r\n\r\nshort", 0, true},
        {"a negative length", "POST /zavru-register HTTP/1.1\r\nHost: x\r\nContent-Length: -5\r\n\r\n", 0,
         true},
        {"a broken chunk",
         "POST /zavru-register HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string answer = talk(host.port(), c.bytes, c.cutShort);
        const int status = statusOf(answer);
        if (c.status != 0) {
            EXPECT_EQ(status, c.status) << answer.substr(0, 200);
        } else {
            EXPECT_FALSE(status >= 200 && status < 300) << answer.substr(0, 200);
        }
        ASSERT_TRUE(host.running()) << host.output();
        EXPECT_EQ(statusOf(get(host.port(), "/json/zavru.json")), 200) << "it serves on";
    }
    // Connections that send nothing take no worker while they wait: others are served meanwhile.
    std::vector<int> idle;
    for (int i = 0; i < 6; ++i)
        if (const int fd = connectTo(host.port()); fd >= 0) idle.push_back(fd);
    // Meanwhile others are served.
    EXPECT_EQ(statusOf(get(host.port(), "/json/zavru.json")), 200);
    for (const int fd : idle)
        ::close(fd);
    EXPECT_EQ(statusOf(get(host.port(), "/json/zavru.json")), 200);
    EXPECT_TRUE(host.running());
    // Every log line is one line, whatever the path held.
    for (const auto& line : host.lines())
        EXPECT_EQ(line.find('\r'), std::string::npos) << line;
}

TEST(ServiceHostProgram, BadOptionsAreRefusedWithTheirReason) {
    testing_support::TempDir dir;
    struct Case {
        std::string args, said;
    };
    const Case cases[] = {
        {"--port 70000", "--port needs 0 to 65535"},
        {"--port x", "--port needs 0 to 65535"},
        {"--root " + dir.path() + "/none", "no folder " + dir.path() + "/none"},
        {"--root", "--root needs a value"},
        {"--frobnicate", "unknown option --frobnicate"},
        {"--timeout 0", "--timeout needs 1 to 3600"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        std::string output;
        EXPECT_EQ(testing_support::runProgram(ServiceHost::kProgram, c.args, output, dir), 2);
        EXPECT_NE(output.find(c.said), std::string::npos) << output;
    }
    // A port in use is no place to listen.
    ServiceHost first;
    ASSERT_TRUE(first.started());
    std::string output;
    EXPECT_EQ(testing_support::runProgram(ServiceHost::kProgram, "--port " + std::to_string(first.port()),
                                          output, dir),
              1);
    EXPECT_NE(output.find("cannot listen on 127.0.0.1 port " + std::to_string(first.port())),
              std::string::npos)
        << output;
}

// Clients that send their heads a byte at a time, more of them than the host has workers and queue:
// others are served meanwhile.
TEST(ServiceHostProgram, SlowClientsHoldNoWorker) {
    ServiceHost host;
    ASSERT_TRUE(host.started()) << host.output();
    std::vector<int> slow;
    for (int i = 0; i < 48; ++i)
        if (const int fd = connectTo(host.port()); fd >= 0) {
            ::send(fd, "GET /json/zavru.json HTTP/1.1\r\nX-Slow: ", 39, MSG_NOSIGNAL);
            slow.push_back(fd);
        }
    ASSERT_EQ(slow.size(), 48u);
    std::atomic<bool> done = false;
    std::thread trickle([&] {
        while (!done) {
            for (const int fd : slow)
                ::send(fd, "a", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    const std::string answer = get(host.port(), "/json/zavru.json");
    done = true;
    trickle.join();
    EXPECT_EQ(statusOf(answer), 200) << answer.substr(0, 200);
    for (const int fd : slow)
        ::close(fd);
    EXPECT_EQ(statusOf(get(host.port(), "/json/zavru.json")), 200);
}

// Past 256 connections whose heads are still coming, the oldest is closed to let new ones in.
TEST(ServiceHostProgram, PastItsBoundOfWaitingConnectionsTheOldestIsClosed) {
    ServiceHost host;
    ASSERT_TRUE(host.started()) << host.output();
    std::vector<int> waiting;
    for (int i = 0; i < 260; ++i)
        if (const int fd = connectTo(host.port()); fd >= 0) {
            ::send(fd, "GET / HTTP/1.1\r\n", 16, MSG_NOSIGNAL);
            waiting.push_back(fd);
        }
    ASSERT_EQ(waiting.size(), 260u);
    EXPECT_EQ(statusOf(get(host.port(), "/json/zavru.json")), 200);
    char byte = 0;
    EXPECT_EQ(::recv(waiting.front(), &byte, 1, 0), 0) << "closed, with no answer";
    for (const int fd : waiting)
        ::close(fd);
}

// Requests sent together on one connection are each answered, in order.
TEST(ServiceHostProgram, RequestsSentTogetherOnOneConnectionAreEachAnswered) {
    ServiceHost host;
    ASSERT_TRUE(host.started()) << host.output();
    const int fd = connectTo(host.port());
    ASSERT_GE(fd, 0);
    const std::string requests = "GET /json/zavru.json HTTP/1.1\r\nHost: x\r\n\r\n"
                                 "POST /moregames/ HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\n\r\na=b"
                                 "GET /nothing.json HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
    ASSERT_EQ(::send(fd, requests.data(), requests.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(requests.size()));
    std::string answers;
    char buffer[4096];
    for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
        answers.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    std::vector<int> statuses;
    for (auto at = answers.find("HTTP/1.1 "); at != std::string::npos; at = answers.find("HTTP/1.1 ", at + 1))
        statuses.push_back(std::atoi(answers.c_str() + at + 9));
    EXPECT_EQ(statuses, (std::vector<int>{200, 200, 404})) << answers.substr(0, 300);
}

// A head must be whole within the time-out however steadily it trickles in; a connection that sends
// nothing is closed after it.
TEST(ServiceHostProgram, AHeadThatComesTooSlowlyIsCutAtItsTimeAndAnIdleConnectionIsClosed) {
    ServiceHost host({"--timeout", "1"});
    ASSERT_TRUE(host.started()) << host.output();
    // 60 bytes, one each 50 ms: whole after 3 s if the host waited.
    const std::string head = "GET /slow HTTP/1.1\r\nHost: x\r\nX-Slow: " + std::string(19, 'a') + "\r\n\r\n";
    ASSERT_EQ(head.size(), 60u);
    const int fd = connectTo(host.port());
    ASSERT_GE(fd, 0);
    std::size_t sent = 0;
    char byte = 0;
    for (; sent < head.size(); ++sent) {
        if (::recv(fd, &byte, 1, MSG_DONTWAIT | MSG_PEEK) >= 0) break;  // an answer, or closed
        if (::send(fd, head.data() + sent, 1, MSG_NOSIGNAL) != 1) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::string answer;
    char buffer[512];
    for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
        answer.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    EXPECT_LT(sent, head.size()) << "cut before it was whole";
    EXPECT_EQ(statusOf(answer), 408) << answer;
    EXPECT_TRUE(host.waitForLine("GET /slow 408")) << host.output();

    const int idle = connectTo(host.port());
    ASSERT_GE(idle, 0);
    EXPECT_EQ(::recv(idle, buffer, sizeof buffer, 0), 0) << "closed, with no answer";
    ::close(idle);
    EXPECT_EQ(statusOf(get(host.port(), "/json/zavru.json")), 200);
}

TEST(ServiceHostProgram, HeadsOverTheirBoundsAreRefused) {
    ServiceHost host;
    ASSERT_TRUE(host.started()) << host.output();
    const auto headers = [](int count, std::size_t width) {
        std::string out;
        for (int i = 0; i < count; ++i)
            out += "X-" + std::to_string(i) + ": " + std::string(width, 'h') + "\r\n";
        return out;
    };
    struct Case {
        const char* what;
        std::string headers;
        int status;  // 0: any refusal, or the connection closed without an answer
    };
    const Case cases[] = {
        {"100 headers", headers(98, 4), 200},        {"101 headers", headers(99, 4), 431},
        {"1000 headers", headers(1000, 4), 0},       {"60 KiB of headers", headers(15, 4000), 200},
        {"80 KiB of headers", headers(20, 4000), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // With Host and Connection, the test's own two.
        const std::string answer = get(host.port(), "/json/zavru.json", c.headers);
        if (c.status != 0) {
            EXPECT_EQ(statusOf(answer), c.status) << answer.substr(0, 200);
        } else {
            EXPECT_FALSE(statusOf(answer) >= 200 && statusOf(answer) < 300) << answer.substr(0, 200);
        }
        ASSERT_TRUE(host.running()) << host.output();
    }
    EXPECT_TRUE(host.waitForLine("GET /json/zavru.json 431")) << host.output();
    EXPECT_EQ(statusOf(get(host.port(), "/json/zavru.json")), 200) << "it serves on";
}

// `body` as a chunked body, in chunks of `chunk` bytes.
std::string chunksOf(const std::string& body, std::size_t chunk) {
    std::string out;
    char size[32];
    for (std::size_t at = 0; at < body.size(); at += chunk) {
        const std::string part = body.substr(at, chunk);
        std::snprintf(size, sizeof size, "%zx\r\n", part.size());
        out += size + part + "\r\n";
    }
    return out + "0\r\n\r\n";
}

std::string chunked(std::size_t bytes, std::size_t chunk) {
    return chunksOf(std::string(bytes, 'c'), chunk);
}

// The bound on a body holds whether it comes with a length or in chunks; a body with neither is empty.
TEST(ServiceHostProgram, BodiesOverTheBoundAreRefusedHoweverTheyCome) {
    ServiceHost host;
    ASSERT_TRUE(host.started()) << host.output();
    // A page answers a form posted to it.
    const std::string post = "POST /moregames/ HTTP/1.1\r\nHost: x\r\n";
    struct Case {
        const char* what;
        std::string bytes;
        int status;
    };
    const Case cases[] = {
        {"1 MiB in chunks", post + "Transfer-Encoding: chunked\r\n\r\n" + chunked(1 << 20, 16384), 200},
        {"2 MiB in chunks", post + "Transfer-Encoding: chunked\r\n\r\n" + chunked(2 << 20, 65536), 413},
        {"1 MiB and a little in small chunks",
         post + "Transfer-Encoding: chunked\r\n\r\n" + chunked((1 << 20) + 64, 64), 413},
        {"2 MiB with a length", post + "Content-Length: 2097152\r\n\r\n" + std::string(2 << 20, 'c'), 413},
        {"chunks and a length",
         post + "Content-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n" + chunked(2 << 20, 65536), 413},
        {"an unknown coding", post + "Transfer-Encoding: gzip\r\n\r\nabc", 400},
        // Answered at once, though the connection stays open.
        {"neither a length nor chunks", post + "\r\n", 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string answer = talk(host.port(), c.bytes);
        EXPECT_EQ(statusOf(answer), c.status) << answer.substr(0, 200);
        ASSERT_TRUE(host.running()) << host.output();
    }
    // A chunked body reaches its route whole: a login asking for a permission by one.
    const std::string body = R"({"app_id": "1", "permissions": ["publish_actions"]})";
    const std::string login =
        bodyOf(talk(host.port(), "POST /graph/login HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n"
                                 "Expect: 100-continue\r\nConnection: close\r\n\r\n" +
                                     chunksOf(body, 7)));
    const auto session = mv::json::decode(login.substr(login.find('{')));
    ASSERT_TRUE(session && session->isTable()) << login;
    const std::string permissions = bodyOf(
        get(host.port(), "/graph/me/permissions?access_token=" + session->table()->string("access_token")));
    EXPECT_NE(permissions.find("publish_actions"), std::string::npos) << permissions;
}

// A Range header is ignored: the answer is the document, whole, however many parts were asked.
TEST(ServiceHostProgram, AnAnswerIsNeverLargerThanItsDocument) {
    testing_support::TempDir dir;
    std::string document;
    for (int i = 0; document.size() < 65536; ++i)
        document += std::to_string(i) + ",";
    std::ofstream(dir / "big.txt", std::ios::binary) << document;
    ServiceHost host({"--root", dir.path()});
    ASSERT_TRUE(host.started()) << host.output();
    std::string parts;
    for (int i = 0; i < 100; ++i)
        parts += (i ? "," : "") + std::string("0-65535");
    for (const std::string& range : {parts, std::string("0-9"), std::string("100-")}) {
        SCOPED_TRACE(range.substr(0, 20));
        const std::string answer = get(host.port(), "/big.txt", "Range: bytes=" + range + "\r\n");
        EXPECT_EQ(statusOf(answer), 200) << answer.substr(0, 200);
        EXPECT_TRUE(bodyOf(answer) == document) << bodyOf(answer).size() << " bytes";
    }
}

// What a run of the graph keeps is bounded: the oldest session ends past 64, and posted achievements
// past 256 are refused.
TEST(ServiceHostProgram, TheGraphKeepsBoundedSessionsAndAchievements) {
    ServiceHost host;
    ASSERT_TRUE(host.started()) << host.output();
    const auto send = [&](const std::string& target, const std::string& body = "") {
        return talk(host.port(), "POST " + target + " HTTP/1.1\r\nHost: x\r\nContent-Length: " +
                                     std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    };
    std::vector<std::string> tokens;
    for (int i = 0; i < 65; ++i) {
        const auto session =
            mv::json::decode(bodyOf(send("/graph/login", R"({"permissions": ["publish_actions"]})")));
        ASSERT_TRUE(session && session->isTable());
        tokens.push_back(session->table()->string("access_token"));
    }
    EXPECT_EQ(statusOf(get(host.port(), "/graph/me?access_token=" + tokens[0])), 401) << "the oldest ended";
    EXPECT_EQ(statusOf(get(host.port(), "/graph/me?access_token=" + tokens[1])), 200);
    EXPECT_EQ(statusOf(get(host.port(), "/graph/me?access_token=" + tokens.back())), 200);

    const std::string post =
        "/graph/me/achievements?access_token=" + tokens.back() + "&achievement=http://a/";
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(statusOf(send(post + std::to_string(i))), 200) << i;
    const std::string refused = send(post + "last");
    EXPECT_EQ(statusOf(refused), 400) << refused;
    EXPECT_NE(bodyOf(refused).find("\"error\""), std::string::npos) << refused;
    const std::string list = bodyOf(get(host.port(), "/graph/me/achievements?access_token=" + tokens.back()));
    EXPECT_NE(list.find("http://a/255"), std::string::npos);
    EXPECT_EQ(list.find("http://a/last"), std::string::npos);
}

}  // namespace
