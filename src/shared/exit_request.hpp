#pragma once
// Exit requests and the top-level exception reporter. Every way the program ends or
// starts its session anew goes through one exit procedure (the life cycle's FinalExit);
// the first request wins, later ones are ignored while it runs.

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

namespace kiv {

enum class ExitCode : std::int32_t {
    notYetSet = 0,      // "NOT_YET_SET"
    simWasClosed = 1,   // "SIM WAS CLOSED"
    restart = 2,        // "RESTART"
    restartIpp = 3,     // "RESTART_IPP": a restart that keeps the scan options
    userClosedSim = 4,  // "USER CLOSED SIM"
    systemError = 5,    // "SYSTEM ERROR"
};

std::string gf_exitCodeName(ExitCode code);

// The process's exit status for the program's final exit with this code: 0 for an end the
// user or the simulator asked for, the code itself (5) for a system error, so that no
// failure is reported as success.
int gf_processExitStatus(ExitCode code);

extern std::atomic<bool> exitInProgress;  // an accepted exit request is being carried out
extern std::atomic<ExitCode> exitCode;    // the code of the accepted request
extern std::atomic<bool> userClosed;      // the user closed the program: scans, waits and loops stop early
extern std::atomic<bool> restarting;      // the current start follows a restart (codes 2 and 3)
extern std::atomic<bool> readerError;     // a RealTraffic reader stopped with an error

// True while the program is stopping: what scans, waits and loops look at.
inline bool gf_exitRequested() { return exitInProgress.load() || userClosed.load(); }

// Starts the exit procedure on a thread of its own, unless an exit is already in progress.
void gf_requestExit(ExitCode code, std::int32_t delaySeconds);

// The exit procedure that gf_requestExit starts: the life cycle's FinalExit.
void gf_setExitProcedure(void (*procedure)(std::int32_t delaySeconds));

// A RealTraffic reader stopped with an error ("Traffic Reader", "Weather Reader").
void gf_reportReaderStopped(std::string_view readerName, bool reauthenticationNeeded);

// Call only inside a catch-all handler: shows the exception in flight on the status line
// and, for a system failure, requests exit code 5.
void gf_reportException(std::string_view caller);

} // namespace kiv
