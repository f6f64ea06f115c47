/*
 * Starts the built program headless through the shell and judges its ads download from outside: by
 * exit code, captured output and the requests a loopback server recorded. run() does the launch
 * and hands back the text. The tests count two error lines in it, one for a failed download and
 * one for an answer that is not JSON, and each case must show the one without the other.
 */
#include "support/Gzip.h"
#include "support/LoopbackServer.h"
#include "support/TempDir.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <sys/wait.h>

namespace {

const std::string kProgram = ZAVRU_BINARY_DIR "/apps/zavru/zavru";
// Searched for byte for byte, the double space before "Download" included.
const std::string kFailed = "MVAds :: Error ::  Download of ads information failed";
const std::string kInvalid = "MVAds :: Error :: Ad info response contained invalid json";

// `env` stands before the program in the command, so its assignment holds for that one launch.
// Answers the exit code, or -1 when the shell did not exit normally, which no check for 0 accepts.
int run(const std::string& env, const std::string& args, std::string& output,
        const testing_support::TempDir& dir) {
    const std::string log = dir / "output.txt";
    // Each launch truncates the log, so `output` holds the text of the latest one only; stderr
    // follows stdout into the same file.
    const int status = std::system((env + " " + kProgram + " " + args + " >" + log + " 2>&1").c_str());
    std::ifstream in(log);
    output.assign(std::istreambuf_iterator<char>(in), {});
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::size_t occurrences(const std::string& text, const std::string& line) {
    std::size_t n = 0;
    for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
        ++n;
    return n;
}

TEST(AdsProgram, WithoutAServiceAddressTheDownloadFailsOnceAndTheProgramRunsOn) {
    testing_support::TempDir dir;
    std::string output;
    ASSERT_EQ(run("ZAVRU_SERVICE_URL=", "--headless --seconds 3 --documents " + dir / "D", output, dir), 0)
        << output;
    EXPECT_EQ(occurrences(output, kFailed), 1u) << output;
    EXPECT_EQ(occurrences(output, kInvalid), 0u);
}

TEST(AdsProgram, TheServiceHostIsAskedOncePerLaunchForTheGooglePlayDocument) {
    testing_support::LoopbackServer server;
    server.on("/ads/zavru-ads-and.json", {.status = 200, .body = "this is not json"});
    testing_support::TempDir dir;
    // Headless frames do not wait for the network: a long game time gives the server real time to answer.
    const std::string args = "--headless --seconds 300 --documents " + dir / "D" +
                             " --service-url http://127.0.0.1:" + std::to_string(server.port());
    std::string output;
    // Both launches share the documents folder and the server. The output is new each time, so its
    // count stays 1, while the recorded requests add up to 1, then 2.
    for (int launch = 1; launch <= 2; ++launch) {
        ASSERT_EQ(run("", args, output, dir), 0) << output;
        EXPECT_EQ(occurrences(output, kInvalid), 1u) << output;
        EXPECT_EQ(occurrences(output, kFailed), 0u) << output;
        std::size_t documents = 0;
        for (const auto& r : server.requests())
            documents += r.path == "/ads/zavru-ads-and.json" && r.method == "GET";
        EXPECT_EQ(documents, static_cast<std::size_t>(launch));
    }
}

TEST(AdsProgram, AnAnswerThatDecodesToFarMoreThanAnyDocumentIsRefusedWhileItArrives) {
    // 60 KB on the wire, 60 MiB of "[" once decoded: cut off at the reply limit, never parsed.
    testing_support::LoopbackServer server;
    server.on("/ads/zavru-ads-and.json", {.status = 200,
                                          .body = testing_support::gzip(std::string(60u << 20, '[')),
                                          .headers = {{"Content-Encoding", "gzip"}},
                                          .contentType = "application/octet-stream"});
    testing_support::TempDir dir;
    const std::string args = "--headless --seconds 30 --documents " + dir / "D" +
                             " --service-url http://127.0.0.1:" + std::to_string(server.port());
    std::string output;
    ASSERT_EQ(run("", args, output, dir), 0) << output;
    // The refusal is reported as a failed download; a run of "[" that reached the parser would be
    // invalid JSON instead.
    EXPECT_EQ(occurrences(output, kFailed), 1u) << output;
    EXPECT_EQ(occurrences(output, kInvalid), 0u) << output;
    std::size_t documents = 0;
    for (const auto& r : server.requests())
        documents += r.path == "/ads/zavru-ads-and.json";
    EXPECT_EQ(documents, 1u) << "asked once, and not again";
}

}  // namespace
