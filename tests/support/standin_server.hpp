#pragma once
// Servers for tests of the program's HTTP clients.
//   StandinServer: the stand-in server program (tools/standin-server) as a child process
//                  on a free port of 127.0.0.1, ended when the object goes, and by the
//                  system when the thread that made it ends (a killed test leaves none).
//   StalledServer: a socket on 127.0.0.1 that takes connections and never answers.
//   CannedServer:  a socket on 127.0.0.1 that gives every client the same raw reply.
//   UnansweredServer: an address of 127.0.0.1 at which a connection is never completed.
//   ServedDownloads: a test's download server folder, served, with the program pointed at it.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace kiv::test {

class StandinServer {
public:
    // Serves `downloadsFolder` (a Linux folder) as the download server.
    explicit StandinServer(const std::filesystem::path& downloadsFolder);
    // Runs the server with these options (after --port 0 --exit-with-parent).
    explicit StandinServer(const std::vector<std::string>& options);
    ~StandinServer();
    StandinServer(const StandinServer&) = delete;
    StandinServer& operator=(const StandinServer&) = delete;

    int port() const { return port_; }
    // "http://127.0.0.1:<port>/downloads/"
    std::string downloadBaseUrl() const;

private:
    pid_t pid_ = -1;
    int output_ = -1; // read end of the child's standard output
    int port_ = 0;
};

class StalledServer {
public:
    StalledServer();
    ~StalledServer();
    StalledServer(const StalledServer&) = delete;
    StalledServer& operator=(const StalledServer&) = delete;

    int port() const { return port_; }
    std::string baseUrl() const; // "http://127.0.0.1:<port>/"

    // The connections that clients made since the last call (taken and closed).
    int takeConnections();

private:
    int socket_ = -1;
    int port_ = 0;
};

// A socket on 127.0.0.1 that answers every connection with the same bytes and then keeps
// the connection open until the client closes it or the object goes: a canned reply (a
// redirect, say), or with a short body after a longer Content-Length, a server that stalls
// in the middle of a body. With `trickleEvery`, one more byte of body follows each such
// interval after the reply: a server just fast enough never to stall.
class CannedServer {
public:
    explicit CannedServer(std::string reply, std::chrono::milliseconds trickleEvery = {});
    ~CannedServer();
    CannedServer(const CannedServer&) = delete;
    CannedServer& operator=(const CannedServer&) = delete;

    std::string baseUrl() const; // "http://127.0.0.1:<port>/"

private:
    void serve();

    std::string reply_;
    std::chrono::milliseconds trickleEvery_;
    int socket_ = -1;
    int port_ = 0;
    int stopPipe_[2] = {-1, -1};
    std::thread thread_;
};

// A listening socket whose queue of connections is kept full, so that the system drops
// every further connection request unanswered: a client's connect waits until its
// own time-out, as for an address that never answers.
class UnansweredServer {
public:
    UnansweredServer();
    ~UnansweredServer();
    UnansweredServer(const UnansweredServer&) = delete;
    UnansweredServer& operator=(const UnansweredServer&) = delete;

    std::string baseUrl() const; // "http://127.0.0.1:<port>/"

private:
    int socket_ = -1;
    int port_ = 0;
    std::vector<int> fillers_;
};

// A port of 127.0.0.1 on which nothing listens (taken from the system and released).
int closedPort();

// Sets an environment variable for the life of the object and restores it afterwards.
class ScopedEnvironment {
public:
    ScopedEnvironment(std::string name, const std::string& value);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::string name_;
    bool hadValue_ = false;
    std::string previous_;
};

// The download server of one test: the folder "server" below `root` (made here) served by
// a StandinServer, and SKYVANE_DOWNLOAD_BASE pointing at it for the object's life.
class ServedDownloads {
public:
    explicit ServedDownloads(const std::filesystem::path& root);

    const std::filesystem::path& folder() const { return folder_; }
    std::string downloadBaseUrl() const { return server_.downloadBaseUrl(); }
    // Writes `bytes` to `relative` below the folder, making its sub-folders.
    void serve(const std::filesystem::path& relative, std::string_view bytes) const;
    // Takes `relative` off the server.
    void withdraw(const std::filesystem::path& relative) const;
    // Requests for `relative` wait without an answer until released; then they are answered
    // as usual (the file, or 404 when it is not served).
    void hold(const std::filesystem::path& relative) const;
    void release(const std::filesystem::path& relative) const;

private:
    std::filesystem::path folder_;
    StandinServer server_;
    ScopedEnvironment base_;
};

} // namespace kiv::test
