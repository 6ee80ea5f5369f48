#include "support/program_process.hpp"

#include "app/entry.hpp"
#include "platform/files.hpp"
#include "platform/single_instance.hpp"
#include "support/ai_library.hpp"
#include "support/airport_files.hpp"
#include "support/dbase_writer.hpp"
#include "support/sandbox.hpp"
#include "support/standin_server.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace kiv::test {

void installProgram(const Sandbox& box, const ServedDownloads& downloads) {
    downloads.serve("release/version_P3D.json", "10.9.8\n");
    writeDbaseZip(downloads.folder(), demoDbase());
    // These relative names fit box.program() because the Sandbox constructor has made that the
    // current folder.
    for (const char* folder : {"docs", "input"})
        platform::createDirectory(folder);
    writeNativeFile(box.program() / "input" / "airports_p3d.xml", demoAirportTable());
    // The temporary stream closes at the end of the statement, so the file is complete before a
    // program can be started. C++ escaping halves the backslashes: the key line holds single ones,
    // the SetupPath value doubled ones.
    std::ofstream(box.machine() / "registry.ini")
        << "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Lockheed Martin\\Prepar3D v5]\r\n"
           "\"SetupPath\"=\"C:\\\\Program Files\\\\Lockheed Martin\\\\Prepar3D v5\\\\\"\r\n";
    writeSmallAiLibrary();
}

std::filesystem::path programBinary() {
    return std::filesystem::path(SKYVANE_BINARY_DIR) / "bin" / "skyvane";
}

ProgramLockFile::ProgramLockFile(const std::filesystem::path& machine)
    : path_(platform::namedMutexLockPath(singleInstanceMutexName, machine.string())) {}

ProgramLockFile::~ProgramLockFile() {
    // The error_code overload keeps a failed removal from throwing out of the destructor. A file
    // that is not there is no error.
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
}

ProgramProcess::ProgramProcess(const std::filesystem::path& folder, const Variables& variables,
                               const std::filesystem::path& outputFile) {
    // Everything the child needs is made before fork: after it only async-signal-safe calls.
    std::vector<std::string> environment;
    // Inherited entries that `variables` names are left out here and added below with the new
    // value. With ("HOME", "/x"), "HOME=/root" is dropped and "HOME=/x" appended, so the child
    // does not get two entries of that name.
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        bool replaced = false;
        for (const auto& [variable, value] : variables)
            replaced = replaced || variable == name;
        if (!replaced) environment.push_back(text);
    }
    for (const auto& [variable, value] : variables)
        environment.push_back(variable + "=" + value);
    // These pointers point into the strings of `environment`, which must not grow or change from
    // here on.
    std::vector<char*> envp;
    for (std::string& text : environment)
        envp.push_back(text.data());
    envp.push_back(nullptr);
    const std::string binary = programBinary().string();
    const std::string folderText = folder.string();
    const std::string outputText = outputFile.string();
    char* const argv[] = {const_cast<char*>(binary.c_str()), nullptr};
    // Taken before the fork, so that the child can tell whether its parent is still the same
    // process.
    const pid_t parent = ::getpid();

    pid_t child = ::fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The death signal covers only a parent that dies after the prctl call; if it died before,
        // the parent id has changed and the child ends itself. The kernel ties the signal to the
        // thread that forked, so that thread must outlive the child.
        if (::getppid() != parent) ::_exit(127);
        // The program takes SIGINT and SIGTERM itself; start it with them unblocked.
        sigset_t none;
        // A signal mask survives both fork and exec, so one set on the test's thread would
        // otherwise reach the program.
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        // Opened before chdir, so a relative output path counts from the test's folder. If it
        // cannot be opened, the child goes on with the inherited output.
        const int output = ::open(outputText.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (output >= 0) {
            ::dup2(output, STDOUT_FILENO);
            ::dup2(output, STDERR_FILENO);
        }
        // _exit skips the exit handlers and stream buffers copied from the test process.
        // waitForExit reports 126 for a folder that cannot be entered and 127 for a binary that
        // cannot be executed.
        if (::chdir(folderText.c_str()) != 0) ::_exit(126);
        ::execve(binary.c_str(), argv, envp.data());
        ::_exit(127);
    }
    pid_ = child;
}

ProgramProcess::~ProgramProcess() {
    // A reaped process id may already belong to another process, so it must not be signalled.
    if (exitCode_ || pid_ < 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
}

void ProgramProcess::sendSignal(int signal) const {
    if (!exitCode_) ::kill(pid_, signal);
}

std::optional<std::size_t> ProgramProcess::peakResidentBytes() const {
    if (exitCode_) return peakAtExit_;
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        // "VmHWM:\t  123456 kB"
        if (!line.starts_with("VmHWM:")) continue;
        // Extraction skips the tab and spaces after the name: 123456 kB gives 123456 * 1024 =
        // 126418944 bytes.
        std::istringstream fields(line.substr(6));
        std::size_t kilobytes = 0;
        if (fields >> kilobytes) return kilobytes * 1024;
    }
    return std::nullopt;
}

std::optional<int> ProgramProcess::waitForExit(std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!exitCode_) {
        int status = 0;
        struct rusage usage {};
        // WNOHANG makes the call return 0 while the child runs. The call that reaps it also
        // delivers its resource usage, which cannot be asked for again later.
        const pid_t done = ::wait4(pid_, &status, WNOHANG, &usage);
        if (done == pid_) {
            // A normal exit keeps its code; a death by SIGKILL (9) gives 128 + 9 = 137.
            exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            // ru_maxrss in kilobytes.
            peakAtExit_ = static_cast<std::size_t>(usage.ru_maxrss) * 1024;
            break;
        }
        // Checked after the poll, so even a limit of zero looks at the process once.
        if (std::chrono::steady_clock::now() > end) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return exitCode_;
}

} // namespace kiv::test
