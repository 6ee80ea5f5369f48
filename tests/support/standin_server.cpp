/*
 * Gives tests of HTTP clients real sockets on the loopback address, held by objects that open them
 * on construction and release them on destruction. One kind spawns a server process and learns its
 * port through a pipe; the others bind a socket themselves and differ in how far a client gets: no
 * completed connect, a connect without a reply, or a fixed reply. A constructor that fails part
 * way cleans up by hand before it throws, because no destructor runs for an object that was never
 * finished. ServedDownloads ties a folder, a server process and an environment variable together.
 */
#include "support/standin_server.hpp"

#include "core/downloader.hpp"
#include "support/sandbox.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace kiv::test {

namespace {

const char* const serverProgram = SKYVANE_BINARY_DIR "/bin/standin-server";

// Reads the first line of the child's output: the port it listens on.
int readPort(int fd, pid_t child) {
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The line may arrive in pieces, so chunks are appended until a newline shows up. The deadline
    // is fixed once, which bounds the whole wait to 20 seconds however many chunks or
    // interruptions there are.
    while (line.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) throw std::runtime_error("stand-in server did not report its port");
        pollfd waiting{fd, POLLIN, 0};
        if (::poll(&waiting, 1, static_cast<int>(left.count())) < 0 && errno != EINTR)
            throw std::runtime_error("poll on the stand-in server's output failed");
        // After an interrupted poll revents is still 0, so this also leads back to the deadline
        // check.
        if ((waiting.revents & (POLLIN | POLLHUP)) == 0) continue;
        char buffer[64];
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        // End of output without a newline means that the child closed its end of the pipe,
        // normally by exiting.
        if (got <= 0) {
            int status = 0;
            ::waitpid(child, &status, WNOHANG);
            throw std::runtime_error("stand-in server ended before it reported its port");
        }
        line.append(buffer, static_cast<std::size_t>(got));
    }
    return std::stoi(line.substr(0, line.find('\n')));
}

// Asks the child to end, looks every 10 ms for up to 3 seconds, then kills it. Both ways collect
// the exit status with waitpid, so no zombie stays behind.
void endChild(pid_t child) {
    ::kill(child, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    int status = 0;
    // 0 means the child still runs; its pid or an error (-1) ends the loop.
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

sockaddr_in loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// A socket bound to a free port of 127.0.0.1; its port is stored in `port`.
int boundSocket(int& port) {
    // The caller owns the returned descriptor. Close-on-exec keeps it out of server processes
    // spawned meanwhile, which would otherwise hold the port open.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::runtime_error("cannot make a socket");
    // Port 0 lets the system choose; getsockname then overwrites the address with the port really
    // given.
    sockaddr_in address = loopback(0);
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        throw std::runtime_error("cannot bind a socket to 127.0.0.1");
    }
    port = ntohs(address.sin_port);
    return fd;
}

} // namespace

StandinServer::StandinServer(const std::filesystem::path& downloadsFolder)
    : StandinServer(std::vector<std::string>{"--downloads", downloadsFolder.string()}) {}

StandinServer::StandinServer(const std::vector<std::string>& options) {
    int pipeEnds[2];
    // Both ends close on exec, but the copy that dup2 makes as the child's standard output does
    // not, so the child keeps just that one. The parent closes its own write end after the spawn;
    // otherwise readPort() would never see the end of output when the child dies.
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) throw std::runtime_error("cannot make a pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    std::vector<std::string> arguments = {serverProgram, "--port", "0", "--exit-with-parent"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    // The pointers lead into the strings of `arguments`, which must not change or go before the
    // spawn. The closing null pointer marks the end of the list.
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    const int spawned = ::posix_spawn(&pid_, serverProgram, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    output_ = pipeEnds[0];
    // posix_spawn returns the error number itself and does not report through errno.
    if (spawned != 0) {
        ::close(output_);
        throw std::runtime_error(std::string("cannot start ") + serverProgram);
    }
    // The port is known only once the child has printed it, so the constructor returns with a
    // server that has reported in, or throws with the child ended.
    try {
        port_ = readPort(output_, pid_);
    } catch (...) {
        endChild(pid_);
        ::close(output_);
        throw;
    }
}

StandinServer::~StandinServer() {
    endChild(pid_);
    ::close(output_);
}

std::string StandinServer::downloadBaseUrl() const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/downloads/";
}

StalledServer::StalledServer() {
    socket_ = boundSocket(port_);
    // The system completes the connections of the backlog; nobody ever reads or answers.
    // Non-blocking, so that takeConnections() can look without waiting.
    if (::fcntl(socket_, F_SETFL, O_NONBLOCK) != 0 || ::listen(socket_, 16) != 0) {
        ::close(socket_);
        throw std::runtime_error("cannot listen on 127.0.0.1");
    }
}

StalledServer::~StalledServer() {
    ::close(socket_);
}

std::string StalledServer::baseUrl() const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/";
}

int StalledServer::takeConnections() {
    int count = 0;
    // The socket does not block, so accept4 fails as soon as the queue is empty and the count ends
    // there. Three clients since the last call give 3, and a second call right after gives 0.
    for (;;) {
        const int connection = ::accept4(socket_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) break;
        ::close(connection);
        ++count;
    }
    return count;
}

CannedServer::CannedServer(std::string reply, std::chrono::milliseconds trickleEvery)
    : reply_(std::move(reply)), trickleEvery_(trickleEvery) {
    socket_ = boundSocket(port_);
    if (::listen(socket_, 16) != 0 || ::pipe2(stopPipe_, O_CLOEXEC) != 0) {
        ::close(socket_);
        throw std::runtime_error("cannot listen on 127.0.0.1");
    }
    // The thread starts last, because serve() uses the reply, the socket and the pipe from its
    // first step.
    thread_ = std::thread([this] { serve(); });
}

CannedServer::~CannedServer() {
    // The byte is never read out of the pipe, so its read end stays readable and whichever poll
    // serve() is in, or reaches next, sees the stop. The descriptors are closed only after the
    // join, as the thread still polls them until then.
    if (::write(stopPipe_[1], "x", 1) != 1) ::shutdown(socket_, SHUT_RDWR);
    thread_.join();
    ::close(stopPipe_[0]);
    ::close(stopPipe_[1]);
    ::close(socket_);
}

std::string CannedServer::baseUrl() const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/";
}

// One connection at a time: the request is read as far as it came, the reply written, and
// the connection held until the client closes it or the server stops.
void CannedServer::serve() {
    for (;;) {
        pollfd waiting[2] = {{socket_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        if (::poll(waiting, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // Stopping comes before accepting, so a client that is waiting at that moment gets no
        // reply.
        if (waiting[1].revents != 0) return;
        const int connection = ::accept4(socket_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) continue;
        char request[4096];
        (void)::recv(connection, request, sizeof request, 0);
        (void)::send(connection, reply_.data(), reply_.size(), MSG_NOSIGNAL);
        // Without trickling the wait is -1, for ever, so poll returns 0 only when a byte is due.
        const int wait_ms = trickleEvery_.count() > 0 ? static_cast<int>(trickleEvery_.count()) : -1;
        for (;;) {
            pollfd held[2] = {{connection, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
            const int ready = ::poll(held, 2, wait_ms);
            // An interrupted poll falls through with both revents still 0 and simply waits again.
            if (ready < 0 && errno != EINTR) break;
            if (ready == 0) {
                // A failed send means the client has gone. MSG_NOSIGNAL turns what would be a
                // SIGPIPE, fatal to the test process, into an error return.
                if (::send(connection, "t", 1, MSG_NOSIGNAL) != 1) break;
                continue;
            }
            if (held[1].revents != 0) {
                ::close(connection);
                return;
            }
            if ((held[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
                char rest[4096];
                // Whatever else the client sends, such as the rest of a long request, is read and
                // dropped; 0 or an error means it closed, and the next client gets its turn.
                if (::recv(connection, rest, sizeof rest, 0) <= 0) break;
            }
        }
        ::close(connection);
    }
}

UnansweredServer::UnansweredServer() {
    socket_ = boundSocket(port_);
    if (::listen(socket_, 0) != 0) {
        ::close(socket_);
        throw std::runtime_error("cannot listen on 127.0.0.1");
    }
    // A backlog of 0 still queues one connection; with the queue full, the system drops
    // the next requests without an answer. A second filler makes sure of it.
    const sockaddr_in address = loopback(port_);
    for (int i = 0; i < 2; ++i) {
        // Non-blocking, since the second connect is expected to stay unfinished and would hold up
        // the constructor.
        const int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (filler < 0) continue;
        (void)::connect(filler, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        // The fillers stay open for the object's life: they are what occupies the queue.
        fillers_.push_back(filler);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100)); // the first filler's handshake
}

UnansweredServer::~UnansweredServer() {
    for (const int filler : fillers_)
        ::close(filler);
    ::close(socket_);
}

std::string UnansweredServer::baseUrl() const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/";
}

int closedPort() {
    int port = 0;
    ::close(boundSocket(port));
    return port;
}

ScopedEnvironment::ScopedEnvironment(std::string name, const std::string& value) : name_(std::move(name)) {
    if (const char* previous = std::getenv(name_.c_str())) {
        hadValue_ = true;
        // The text is copied, because setenv may invalidate the pointer that getenv gave.
        // hadValue_ tells a variable that was empty from one that was not set, which the
        // destructor has to remove again.
        previous_ = previous;
    }
    ::setenv(name_.c_str(), value.c_str(), 1);
}

ScopedEnvironment::~ScopedEnvironment() {
    if (hadValue_)
        ::setenv(name_.c_str(), previous_.c_str(), 1);
    else
        ::unsetenv(name_.c_str());
}

namespace {

// Hands its argument back so that the folder can be made within an initialiser list. The reference
// may be to a temporary, so the caller must copy it in the same expression.
const std::filesystem::path& madeFolder(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    return folder;
}

// The file whose presence holds the requests for `relative` (see tools/standin-server).
std::filesystem::path heldMarker(const std::filesystem::path& relative) {
    std::filesystem::path marker = relative;
    // += appends to the name without a separator: "a/b.zip" becomes "a/b.zip.held", next to the
    // file itself.
    return marker += ".held";
}

} // namespace

// The member order matters: the folder exists before the server starts, and the variable is set
// once the port is known. Destruction runs backwards, so the variable is restored before the
// server ends.
ServedDownloads::ServedDownloads(const std::filesystem::path& root)
    : folder_(madeFolder(root / "server")), server_(folder_), base_(downloadBaseVariable, server_.downloadBaseUrl()) {}

void ServedDownloads::serve(const std::filesystem::path& relative, std::string_view bytes) const {
    writeNativeFile(folder_ / relative, bytes);
}

void ServedDownloads::withdraw(const std::filesystem::path& relative) const {
    // Removing a file that is not there is no error, so withdrawing twice does no harm.
    std::filesystem::remove(folder_ / relative);
}

void ServedDownloads::hold(const std::filesystem::path& relative) const {
    writeNativeFile(folder_ / heldMarker(relative), "");
}

void ServedDownloads::release(const std::filesystem::path& relative) const {
    std::filesystem::remove(folder_ / heldMarker(relative));
}

} // namespace kiv::test
