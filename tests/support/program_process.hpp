#pragma once
// The built program (bin/skyvane of the build folder) as a child process, for tests of the
// whole program: started in a folder of its own with extra environment variables, ended
// by a signal, and killed when the object goes while it still runs (also when the test
// process dies).

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kiv::test {

class Sandbox;
class ServedDownloads;

// An installed program on a stand-in machine, as the whole-program tests start it: the
// program folder with docs and input (the airport table), a Prepar3D v5 in the registry, a
// small AI library, and the download server with the running version and the data base.
void installProgram(const Sandbox& box, const ServedDownloads& downloads);

// SKYVANE_BINARY_DIR/bin/skyvane
std::filesystem::path programBinary();

// The single-instance lock file that the program makes for a stand-in machine outside
// the test's sandbox (in $XDG_RUNTIME_DIR or /tmp): removed when the object goes, so that
// runs of the tests leave none behind.
class ProgramLockFile {
public:
    explicit ProgramLockFile(const std::filesystem::path& machine);
    ~ProgramLockFile();
    ProgramLockFile(const ProgramLockFile&) = delete;
    ProgramLockFile& operator=(const ProgramLockFile&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string path_;
};

class ProgramProcess {
public:
    using Variables = std::vector<std::pair<std::string, std::string>>;

    // Starts the program in `folder`; its standard output and error go to `outputFile`.
    ProgramProcess(const std::filesystem::path& folder, const Variables& variables,
                   const std::filesystem::path& outputFile);
    ~ProgramProcess();
    ProgramProcess(const ProgramProcess&) = delete;
    ProgramProcess& operator=(const ProgramProcess&) = delete;

    void sendSignal(int signal) const;

    // The exit code (0..255; a death by signal n gives 128 + n) when the process ended
    // within the limit; nullopt while it still runs.
    std::optional<int> waitForExit(std::chrono::milliseconds limit);

    // The most resident memory the process has had so far, in bytes: while it runs the
    // VmHWM of its /proc/<pid>/status, once waitForExit has seen it end its whole life's
    // peak (the maximum resident size the kernel reports for it then).
    std::optional<std::size_t> peakResidentBytes() const;

private:
    pid_t pid_ = -1;
    std::optional<int> exitCode_;
    std::optional<std::size_t> peakAtExit_;
};

} // namespace kiv::test
