// The service host program (zavru-services) as a user starts it: its default documents, its dynamic
// routes, its log, and what it refuses, tried over raw sockets where a client library would mend
// the request first.

#include "platform/core/Json.h"
#include "support/RunProgram.h"
#include "support/ServiceHost.h"
#include "support/TempDir.h"

#include <arpa/inet.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>
#include <vector>

namespace {

using testing_support::ServiceHost;

// Sends `bytes` on a fresh connection, then reads until the host closes it (or 10 s pass, which
// only bounds a failing test). `closeWrite`: half-closes after sending, as a client that sends no
// more (the host then answers nothing, as to a client gone).
std::string talk(int port, const std::string& bytes, bool closeWrite = false) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return "connect failed";
    }
    timeval timeout{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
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

TEST(ServiceHostProgram, ADocumentNamingTheHostGetsTheAddressItWasReachedAt) {
    testing_support::TempDir dir;
    std::ofstream(dir / "self.json") << R"({"page": "{{serviceUrl}}/page.html", "again": "{{serviceUrl}}"})";
    ServiceHost host({"--root", dir.path()});
    ASSERT_TRUE(host.started()) << host.output();
    const std::string base = "http://127.0.0.1:" + std::to_string(host.port());
    const auto doc = mv::json::decode(
        bodyOf(talk(host.port(), "GET /self.json HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(host.port()) +
                                     "\r\nConnection: close\r\n\r\n")));
    ASSERT_TRUE(doc && doc->isTable());
    EXPECT_EQ(doc->table()->string("page"), base + "/page.html");
    EXPECT_EQ(doc->table()->string("again"), base);
    // A Host header that is no plain name is not copied into the document.
    const auto bad = mv::json::decode(
        bodyOf(talk(host.port(), "GET /self.json HTTP/1.1\r\nHost: a\"b/<c>\r\nConnection: close\r\n\r\n")));
    ASSERT_TRUE(bad && bad->isTable());
    EXPECT_EQ(bad->table()->string("again"), base);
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
    // Connections that send nothing take a worker each until they are closed or time out; fewer than
    // its workers leave it serving others at once.
    std::vector<int> idle;
    for (int i = 0; i < 6; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(host.port()));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0)
            idle.push_back(fd);
        else
            ::close(fd);
    }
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

}  // namespace
