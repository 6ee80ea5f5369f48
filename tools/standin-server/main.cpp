// The stand-in server of the tests and the demo, on 127.0.0.1.
//
//   standin-server [--port N] [--exit-with-parent] [--downloads FOLDER] [--realtraffic SCENARIO]
//
// --downloads serves a folder as the download server (a file's request waits while a file
// of its name followed by ".held" lies beside it), --realtraffic answers the RealTraffic
// API v4 from a scenario file (rt_scenario.hpp); at least one of the two is required.
// --port 0 (the default) takes a free port. The port in use is printed as the first line
// of standard output, so a test can read it before it sends requests. Each request is
// logged on standard error. SIGINT or SIGTERM ends the server; with --exit-with-parent,
// so does the end of the process that started it (a test that was killed).

#include "download_routes.hpp"
#include "rt_routes.hpp"

#include <pthread.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include <httplib.h>

namespace {

constexpr const char* host = "127.0.0.1";

struct Options {
    int port = 0;
    bool exitWithParent = false;
    std::filesystem::path downloads;
    std::string realTrafficScenario;
};

[[noreturn]] void usage(std::string_view problem) {
    std::cerr << "standin-server: " << problem << "\n"
              << "usage: standin-server [--port N] [--exit-with-parent] [--downloads FOLDER] [--realtraffic SCENARIO]\n";
    std::exit(2);
}

Options parseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--exit-with-parent") {
            options.exitWithParent = true;
            continue;
        }
        if (i + 1 >= argc) usage("missing value after " + option);
        const std::string value = argv[++i];
        if (option == "--port") {
            try {
                options.port = std::stoi(value);
            } catch (const std::exception&) {
                usage("not a port number: " + value);
            }
            if (options.port < 0 || options.port > 65535) usage("not a port number: " + value);
        } else if (option == "--downloads") {
            options.downloads = value;
        } else if (option == "--realtraffic") {
            options.realTrafficScenario = value;
        } else {
            usage("unknown option " + option);
        }
    }
    if (options.downloads.empty() && options.realTrafficScenario.empty())
        usage("--downloads FOLDER or --realtraffic SCENARIO is required");
    if (options.downloads.empty()) return options;
    std::error_code error;
    if (!std::filesystem::is_directory(options.downloads, error))
        usage("not a folder: " + options.downloads.string());
    options.downloads = std::filesystem::absolute(options.downloads);
    return options;
}

int bindPort(httplib::Server& server, int port) {
    if (port == 0) return server.bind_to_any_port(host);
    return server.bind_to_port(host, port) ? port : -1;
}

} // namespace

int main(int argc, char** argv) {
    const Options options = parseOptions(argc, argv);

    // The signals are taken by one thread with sigwait; every other thread blocks them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    if (options.exitWithParent) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() == 1) return 0; // the parent ended before the request took effect
    }

    httplib::Server server;
    if (!options.downloads.empty()) standin::addDownloadRoutes(server, options.downloads);
    if (!options.realTrafficScenario.empty()) {
        try {
            standin::addRealTrafficRoutes(server, standin::readScenario(options.realTrafficScenario));
        } catch (const std::exception& e) {
            usage(std::string("bad scenario: ") + e.what());
        }
    }
    server.set_logger([](const httplib::Request& request, const httplib::Response& response) {
        std::cerr << "standin-server: " << request.method << " " << request.path << " " << response.status
                  << "\n";
    });

    const int port = bindPort(server, options.port);
    if (port <= 0) {
        std::cerr << "standin-server: cannot listen on " << host << ":" << options.port << "\n";
        return 1;
    }
    std::cout << port << std::endl;

    std::thread signalThread([&server, signals] {
        int received = 0;
        sigwait(&signals, &received);
        server.stop();
    });
    const bool served = server.listen_after_bind();
    // Wakes the signal thread when the server ended by itself.
    pthread_kill(signalThread.native_handle(), SIGTERM);
    signalThread.join();
    return served ? 0 : 1;
}
