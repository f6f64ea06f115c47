// zavru-services: the maker's service host on this machine, serving a folder of documents (by
// default the committed folder services/ of the source tree) and the dynamic routes of Routes.cpp.
#include "Host.h"
#include "Routes.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <pthread.h>
#include <string>
#include <string_view>
#include <thread>

namespace {

constexpr int kBadValueExit = 2;
// A fixed port by default, so the game can be pointed at the host without reading it first.
constexpr int kDefaultPort = 8642;

constexpr const char* kUsage =
    "usage: zavru-services [--port N] [--root DIR] [--host ADDR] [--timeout SECONDS]\n"
    "  --port N     the port to listen on (default: 8642; 0: any free port)\n"
    "  --root DIR   the folder of documents served (default: " ZAVRU_SERVICES_ROOT ")\n"
    "  --host ADDR  the address to listen on (default: 127.0.0.1, this machine only)\n"
    "  --timeout SECONDS\n"
    "               the time a client has to send a request's head, then again its body;\n"
    "               a connection idle that long is closed (default: 5; 1 to 3600)\n"
    "  --help       this text\n"
    "  --version    the version\n";

int fail(const std::string& why) {
    std::fprintf(stderr, "zavru-services: %s\n%s", why.c_str(), kUsage);
    return kBadValueExit;
}

}  // namespace

int main(int argc, char** argv) {
    std::string root = ZAVRU_SERVICES_ROOT;
    std::string address = "127.0.0.1";
    int port = kDefaultPort;
    services::HostLimits limits;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--version") {
            std::puts("zavru-services " ZAVRU_VERSION);
            return 0;
        }
        if (arg != "--port" && arg != "--root" && arg != "--host" && arg != "--timeout")
            return fail("unknown option " + std::string(arg));
        if (i + 1 >= argc) return fail(std::string(arg) + " needs a value");
        const std::string value = argv[++i];
        if (arg == "--root") {
            root = value;
        } else if (arg == "--host") {
            address = value;
        } else {
            const bool isPort = arg == "--port";
            const long low = isPort ? 0 : 1, high = isPort ? 65535 : 3600;
            char* end = nullptr;
            const long n = std::strtol(value.c_str(), &end, 10);
            if (value.empty() || *end != '\0' || n < low || n > high)
                return fail(std::string(arg) + " needs " + std::to_string(low) + " to " +
                            std::to_string(high));
            if (isPort)
                port = static_cast<int>(n);
            else
                limits.timeout = std::chrono::seconds(n);
        }
    }
    std::error_code ec;
    if (!std::filesystem::is_directory(root, ec)) return fail("no folder " + root);

    // The signals that end it are taken by one thread, which stops the server cleanly; a client that
    // goes away mid-answer must not end it.
    std::signal(SIGPIPE, SIG_IGN);
    sigset_t ending;
    sigemptyset(&ending);
    sigaddset(&ending, SIGINT);
    sigaddset(&ending, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &ending, nullptr);

    services::Host host(root, limits);
    services::addAllRoutes(host);
    const int bound = host.bind(address, port);
    if (bound < 0) {
        std::fprintf(stderr, "zavru-services: cannot listen on %s port %d\n", address.c_str(), port);
        return 1;
    }
    std::printf("zavru-services: serving %s on http://%s:%d\n", host.root().c_str(), address.c_str(), bound);
    std::fflush(stdout);

    std::thread stopper([&host, ending] {
        int signal = 0;
        sigwait(&ending, &signal);
        host.stop();
    });
    host.run();
    // Stopped by a signal, the stopper is done; stopped otherwise, wake it.
    pthread_kill(stopper.native_handle(), SIGTERM);
    stopper.join();
    return 0;
}
