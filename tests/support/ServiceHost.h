#pragma once
// The real service host program (zavru-services) for end-to-end tests: started on a free port of
// 127.0.0.1 with the options a test gives, its request log kept as it prints it, stopped with SIGTERM
// when the test ends.

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace testing_support {

class ServiceHost {
public:
    static constexpr const char* kProgram = ZAVRU_BINARY_DIR "/apps/zavru-services/zavru-services";

    // Starts `zavru-services --port 0 <args>`; started() tells whether it serves.
    explicit ServiceHost(const std::vector<std::string>& args = {}) {
        int out[2];
        // Close-on-exec, so no other program a test starts holds the log open.
        if (::pipe2(out, O_CLOEXEC) != 0) return;
        std::vector<std::string> words = {kProgram, "--port", "0"};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        if (posix_spawn(&pid_, kProgram, &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        if (pid_ < 0) {
            ::close(out[0]);
            return;
        }
        reader_ = std::thread([this, fd = out[0]] { read(fd); });
        // Its first line names the port; a host that cannot start ends its output instead.
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, std::chrono::seconds(30), [this] { return ended_ || !lines_.empty(); });
        if (!lines_.empty()) {
            const std::string& first = lines_.front();
            const auto colon = first.rfind(':');
            if (first.rfind("zavru-services: serving ", 0) == 0 && colon != std::string::npos)
                port_ = std::atoi(first.c_str() + colon + 1);
        }
    }

    ~ServiceHost() { stop(); }
    ServiceHost(const ServiceHost&) = delete;
    ServiceHost& operator=(const ServiceHost&) = delete;

    bool started() const { return port_ > 0; }
    int port() const { return port_; }
    std::string url(const std::string& path = "") const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

    // Ends it (SIGTERM) and answers its exit code, -1 when a signal ended it.
    int stop() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            ::waitpid(pid_, &status, 0);
            exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            pid_ = -1;
        }
        if (reader_.joinable()) reader_.join();
        return exitCode_;
    }

    // Whether it still runs (it has not ended by itself).
    bool running() {
        if (pid_ <= 0) return false;
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == 0) return true;
        exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        pid_ = -1;
        return false;
    }

    // Every line printed so far.
    std::vector<std::string> lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    std::string output() const {
        std::string all;
        for (const auto& l : lines())
            all += l + "\n";
        return all;
    }

    // Waits until a printed line holds `text` (the log line of a request comes just after its
    // answer); answers whether one does. The wait only bounds a failing test.
    bool waitForLine(const std::string& text) {
        std::unique_lock lock(mutex_);
        const auto has = [&] {
            for (const auto& l : lines_)
                if (l.find(text) != std::string::npos) return true;
            return ended_;
        };
        changed_.wait_for(lock, std::chrono::seconds(30), has);
        for (const auto& l : lines_)
            if (l.find(text) != std::string::npos) return true;
        return false;
    }

private:
    void read(int fd) {
        std::string partial;
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0) break;
            partial.append(buffer, static_cast<std::size_t>(n));
            std::lock_guard lock(mutex_);
            for (std::size_t end; (end = partial.find('\n')) != std::string::npos; partial.erase(0, end + 1))
                lines_.push_back(partial.substr(0, end));
            changed_.notify_all();
        }
        ::close(fd);
        std::lock_guard lock(mutex_);
        if (!partial.empty()) lines_.push_back(partial);
        ended_ = true;
        changed_.notify_all();
    }

    pid_t pid_ = -1;
    int port_ = 0;
    int exitCode_ = -1;
    std::thread reader_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> lines_;
    bool ended_ = false;
};

}  // namespace testing_support
