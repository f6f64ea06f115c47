#pragma once
// The real service host (zavru-services) run in the background for an end-to-end test: on any free
// port of the loopback address, serving `root`, its output (the first line names the address, then
// one line per request) in a file of `dir`. Stopped when the object goes.

#include "support/TempDir.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace testing_support {

class ServiceHostProcess {
public:
    static constexpr const char* kProgram = ZAVRU_BINARY_DIR "/apps/zavru-services/zavru-services";

    ServiceHostProcess(const std::string& root, const TempDir& dir) : log_(dir / "services.txt") {
        const std::vector<std::string> args{kProgram, "--port", "0", "--root", root};
        std::vector<char*> argv;
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, 1, log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&files, 1, 2);
        if (posix_spawn(&pid_, kProgram, &files, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&files);
        // The first line names the address: "zavru-services: serving DIR on http://127.0.0.1:PORT".
        for (int i = 0; pid_ > 0 && i < 400 && url_.empty(); ++i) {
            const std::string text = output();
            const auto end = text.find('\n');
            const auto at = text.find("http://");
            if (end != std::string::npos && at != std::string::npos && at < end) {
                url_ = text.substr(at, end - at);
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(25));
            }
        }
    }
    ~ServiceHostProcess() { stop(); }
    ServiceHostProcess(const ServiceHostProcess&) = delete;
    ServiceHostProcess& operator=(const ServiceHostProcess&) = delete;

    // "http://127.0.0.1:PORT", or empty when the host did not start.
    const std::string& url() const { return url_; }
    // What it printed so far.
    std::string output() const {
        std::ifstream in(log_);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        int status = 0;
        for (int i = 0; i < 100; ++i) {
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }

private:
    std::string log_;
    pid_t pid_ = -1;
    std::string url_;
};

}  // namespace testing_support
