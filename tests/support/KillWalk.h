#pragma once
// Kills a scenario at every file call that changes the disk, one run for each: run N copies a prepared
// folder and forks a child that lets the scenario go until its N-th such call, where it is killed with
// SIGKILL just before the call is made, as a crash or a killed program would stop it. A checker forked
// beside it before the scenario began (so sharing nothing with it) waits until it is gone and then
// checks the folder with a fresh launch; its failures are the test's. The walk ends with the first run
// whose scenario finishes before its N-th call: that run is checked too, as the scenario's whole effect.
//
// A kill stops the process, not the machine: what it wrote is on the disk whether flushed or not. So
// the kill points are the calls that change what a later launch can read (creating, writing, renaming,
// linking, removing a name that is there, making a folder that is not): a kill before a read, a flush
// or a call that changes nothing leaves the disk as a kill before the next change does, and the walk
// still sees every state a kill can leave. What goes around platform::files is not seen: SQLite's own
// file calls (the databases) are not counted.
//
// Forking an instrumented test process costs tens of milliseconds, so a few runs go at once, each in a
// folder of its own.

#include "platform/io/Files.h"
#include "support/TempDir.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace testing_support {

namespace kill_walk {

// The child's state: one child, one thread that matters, so plain globals do.
struct Child {
    int target = 0;  // the call that kills
    int calls = 0;   // changing calls counted so far
    bool counting = false;
    int out = -1;        // the pipe to the parent
    std::string root;    // the run's folder, cut from the paths told
    std::string opened;  // the file last opened: the one a write without a path goes to
    int checker = -1;    // the pipe to the run's checker
};
inline Child child;

// Whether the call would change what a later launch reads.
inline bool changes(platform::files::Call call, const std::string& path) {
    using C = platform::files::Call;
    struct stat st {};
    switch (call) {
    case C::Create:
    case C::Write:
    case C::Rename:
    case C::Link:
        return true;
    case C::Remove:
        return ::lstat(path.c_str(), &st) == 0;
    case C::MakeFolder:
        return ::stat(path.c_str(), &st) != 0;
    case C::Open:
    case C::Sync:
    case C::Look:
        return false;
    }
    return true;
}

inline const char* callName(platform::files::Call call) {
    using C = platform::files::Call;
    switch (call) {
    case C::Create:
        return "create";
    case C::Write:
        return "write to";
    case C::Rename:
        return "rename to";
    case C::Link:
        return "link";
    case C::Remove:
        return "remove";
    case C::MakeFolder:
        return "make folder";
    default:
        return "?";
    }
}

inline void tell(const std::string& text) {
    if (child.out >= 0 && ::write(child.out, text.data(), text.size()) < 0) {
        // The parent reads what it gets.
    }
}

inline void watcher(platform::files::Call call, const std::string& path) {
    if (call == platform::files::Call::Create || call == platform::files::Call::Open) child.opened = path;
    if (!child.counting || !changes(call, path)) return;
    if (++child.calls < child.target) return;
    std::string where = path.empty() ? child.opened : path;
    if (where.rfind(child.root, 0) == 0) where = where.substr(child.root.size());
    const std::string told = "call " + std::to_string(child.calls) + ": " + callName(call) + " " + where;
    tell(told + '\0');
    const std::string heard = "K" + told;
    if (::write(child.checker, heard.data(), heard.size()) < 0) {
        // The checker then hears nothing and checks nothing, which the parent reports.
    }
    std::raise(SIGKILL);
}

}  // namespace kill_walk

struct KillWalk {
    // The folder every run starts from, copied whole into the run's documents folder (empty: none).
    std::string prepared;
    // In the child, over the run's documents folder.
    std::function<void(const std::string& documents)> scenario;
    // In the parent, over the documents the child left; `killedAt` tells where it died ("call N: what
    // file"), or is empty when the scenario finished.
    std::function<void(const std::string& documents, const std::string& killedAt)> check;
    // False: counting begins at startCounting(), so that what the scenario does before (a launch) is
    // not walked.
    bool countFromStart = true;
    // More kill points than this is a scenario too large to walk.
    int limit = 300;

    // Where the walk counts from (in the child; nothing elsewhere).
    static void startCounting() { kill_walk::child.counting = true; }

    struct Result {
        int killPoints = 0;  // runs killed and checked
        bool finished = false;
    };

    Result walk() const {
        constexpr int kAtOnce = 4;
        Result result;
        TempDir root;
        // The checking children outlive the killed ones that made them: they come back here to be reaped.
        ::prctl(PR_SET_CHILD_SUBREAPER, 1);
        bool stop = false;
        for (int first = 1; !stop && first <= limit + 1; first += kAtOnce) {
            struct Run {
                std::string folder;
                // The checker's process, what the killed child told, then what the checker found.
                std::vector<std::string> told;
                pid_t pid = -1;
                int in = -1;
                int status = 0;
            };
            std::vector<Run> runs(kAtOnce);
            for (int i = 0; i < kAtOnce; ++i) {
                Run& run = runs[static_cast<std::size_t>(i)];
                run.folder = root / std::to_string(i);
                std::error_code ec;
                std::filesystem::remove_all(run.folder, ec);
                std::filesystem::create_directories(run.folder + "/documents");
                std::filesystem::create_directories(run.folder + "/tmp");
                if (!prepared.empty())
                    std::filesystem::copy(prepared, run.folder + "/documents",
                                          std::filesystem::copy_options::recursive);
                int ends[2];
                if (::pipe(ends) != 0) break;
                run.pid = ::fork();
                if (run.pid == 0) {
                    ::close(ends[0]);
                    runChild(first + i, ends[1], run.folder);
                }
                ::close(ends[1]);
                run.in = ends[0];
                if (run.pid < 0) break;
            }
            for (Run& run : runs) {
                if (run.in < 0) continue;
                std::string heard;
                char buffer[4096];
                for (ssize_t got; (got = ::read(run.in, buffer, sizeof buffer)) != 0;) {
                    if (got > 0) heard.append(buffer, static_cast<std::size_t>(got));
                    if (got < 0 && errno != EINTR) break;
                }
                ::close(run.in);
                if (run.pid > 0) ::waitpid(run.pid, &run.status, 0);
                // Each part ended by a NUL.
                for (std::size_t at = 0, end; (end = heard.find('\0', at)) != std::string::npos; at = end + 1)
                    run.told.push_back(heard.substr(at, end - at));
                // Its own child until its parent died; ours since.
                if (!run.told.empty()) {
                    ::waitpid(static_cast<pid_t>(std::atoll(run.told.front().c_str())), nullptr, 0);
                    run.told.erase(run.told.begin());
                }
            }
            for (int i = 0; i < kAtOnce && !stop; ++i) {
                const Run& run = runs[static_cast<std::size_t>(i)];
                stop = true;
                if (run.pid <= 0) {
                    ADD_FAILURE() << "run " << first + i << ": no child";
                    break;
                }
                const std::vector<std::string>& parts = run.told;
                const std::string told = parts.empty() ? std::string() : parts.front();
                const bool killed = WIFSIGNALED(run.status) && WTERMSIG(run.status) == SIGKILL;
                const bool finished = WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0;
                if (!killed && !finished) {
                    ADD_FAILURE() << "run " << first + i << ": the scenario stopped by itself (status "
                                  << run.status << "): " << told;
                    break;
                }
                if (parts.size() < 2 || parts.back() != kChecked) {
                    ADD_FAILURE() << (killed ? "killed before " : "the scenario ") << told
                                  << ": the check did not end";
                }
                for (std::size_t j = 1; j < parts.size(); ++j)
                    if (parts[j] != kChecked)
                        ADD_FAILURE() << (killed ? "killed before " : "the scenario ") << told << ":\n"
                                      << parts[j];
                if (finished) {
                    result.finished = true;
                    break;
                }
                ++result.killPoints;
                // The first kill point that breaks the saves is the one to look at: the rest would repeat it.
                stop = ::testing::Test::HasFailure();
            }
        }
        ::prctl(PR_SET_CHILD_SUBREAPER, 0);
        std::printf("[ kill walk ] %d kill points walked%s\n", result.killPoints,
                    result.finished ? ", then the scenario finished" : "");
        ::testing::Test::RecordProperty("killPoints", result.killPoints);
        EXPECT_GT(result.killPoints, 0) << "the scenario made no file call to kill it at";
        if (!::testing::Test::HasFailure()) {
            EXPECT_TRUE(result.finished)
                << "more than " << limit << " kill points: the scenario is too large";
        }
        return result;
    }

private:
    static constexpr const char* kChecked = "checked";

    // Sends each failure of the checking child to the parent.
    struct Relay final : ::testing::EmptyTestEventListener {
        void OnTestPartResult(const ::testing::TestPartResult& r) override {
            if (!r.failed()) return;
            std::string text = std::string(r.file_name() ? r.file_name() : "?") + ":" +
                               std::to_string(r.line_number()) + ": " + r.message();
            kill_walk::tell(text.append(1, '\0'));
        }
    };

    // The run's child: forks its checker first, which shares nothing with what the scenario does and
    // waits until the scenario's process is gone; then runs the scenario until it is killed.
    [[noreturn]] void runChild(int target, int out, const std::string& folder) const {
        const std::string documents = folder + "/documents";
        // The rigs' own folders of a killed child are never removed: they go with the run's.
        ::setenv("TMPDIR", (folder + "/tmp").c_str(), 1);
        int ends[2];
        if (::pipe(ends) != 0) ::_exit(3);
        const pid_t checker = ::fork();
        if (checker < 0) ::_exit(3);
        if (checker == 0) {
            ::close(ends[1]);
            std::string heard;
            char buffer[512];
            for (ssize_t got; (got = ::read(ends[0], buffer, sizeof buffer)) != 0;) {
                if (got > 0) heard.append(buffer, static_cast<std::size_t>(got));
                if (got < 0 && errno != EINTR) break;
            }
            if (heard.empty()) ::_exit(0);  // the scenario stopped by itself: the parent says so
            kill_walk::child.out = out;
            auto& listeners = ::testing::UnitTest::GetInstance()->listeners();
            delete listeners.Release(listeners.default_result_printer());
            listeners.Append(new Relay);
            check(documents, heard[0] == 'K' ? heard.substr(1) : std::string());
            kill_walk::tell(std::string(kChecked).append(1, '\0'));
            ::_exit(0);
        }
        ::close(ends[0]);
        kill_walk::child.out = out;
        kill_walk::tell(std::to_string(checker) + '\0');
        kill_walk::child = {target, 0, countFromStart, out, folder + "/", {}, ends[1]};
        platform::files::setCallWatcher(kill_walk::watcher);
        try {
            scenario(documents);
        } catch (const std::exception& e) {
            kill_walk::tell(std::string("threw: ") + e.what() + '\0');
            ::_exit(2);
        } catch (...) {
            kill_walk::tell(std::string("threw") + '\0');
            ::_exit(2);
        }
        platform::files::setCallWatcher(nullptr);
        const std::string finished = "finished after " + std::to_string(kill_walk::child.calls) + " calls";
        kill_walk::tell(finished + '\0');
        if (::write(ends[1], "F", 1) != 1) ::_exit(3);
        ::_exit(0);
    }
};

}  // namespace testing_support
