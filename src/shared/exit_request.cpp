/*
 * Lets one exit request through at a time and carries it out on a detached thread. The accepted
 * request stores its code, then starts the procedure registered through gf_setExitProcedure, so
 * registration has to come before the first request. The two reporters put their text on the
 * status line first and request an exit only for some causes.
 */
#include "shared/exit_request.hpp"

#include "core/exceptions.hpp"
#include "shared/status_line.hpp"

#include <array>
#include <exception>
#include <new>
#include <thread>
#include <utility>

#include <fmt/format.h>

namespace kiv {

std::atomic<bool> exitInProgress{false};
std::atomic<ExitCode> exitCode{ExitCode::notYetSet};
std::atomic<bool> userClosed{false};
std::atomic<bool> restarting{false};
std::atomic<bool> readerError{false};

namespace {

std::atomic<void (*)(std::int32_t)> exitProcedure{nullptr};

} // namespace

std::string gf_exitCodeName(ExitCode code) {
    static constexpr std::array<std::pair<ExitCode, const char*>, 6> names = {{
        {ExitCode::notYetSet, "NOT_YET_SET"},
        {ExitCode::simWasClosed, "SIM WAS CLOSED"},
        {ExitCode::restart, "RESTART"},
        {ExitCode::restartIpp, "RESTART_IPP"},
        {ExitCode::userClosedSim, "USER CLOSED SIM"},
        {ExitCode::systemError, "SYSTEM ERROR"},
    }};
    for (const auto& [value, name] : names)
        if (value == code) return name;
    // A value outside the table comes back as its number, so 9 gives "9".
    return std::to_string(static_cast<std::int32_t>(code));
}

int gf_processExitStatus(ExitCode code) {
    return code == ExitCode::systemError ? static_cast<int>(code) : 0;
}

void gf_requestExit(ExitCode code, std::int32_t delaySeconds) {
    // Setting and testing in one step means that, of two threads asking at once, just one sees
    // false and goes on.
    if (exitInProgress.exchange(true)) return;
    // Stored before the thread starts, so the procedure can already read the code.
    exitCode = code;
    // Without the life cycle (a tool built from the lower layers) the request is only recorded.
    const auto procedure = exitProcedure.load();
    if (procedure == nullptr) return;
    try {
        std::thread(procedure, delaySeconds).detach();
    } catch (...) {
        // Without its thread the exit would never run: let the next request try again.
        exitInProgress = false;
        throw;
    }
}

void gf_setExitProcedure(void (*procedure)(std::int32_t)) { exitProcedure = procedure; }

void gf_reportReaderStopped(std::string_view readerName, bool reauthenticationNeeded) {
    gf_showStatus(fmt::format("The {} has stopped with an error", readerName), true);
    if (reauthenticationNeeded) {
        gf_requestExit(ExitCode::restart, 15);
    } else {
        readerError = true;
    }
}

void gf_reportException(std::string_view caller) {
    const auto systemFailure = [caller](const std::exception& e) {
        gf_showError(fmt::format("{}: {}", caller, e.what()));
        gf_requestExit(ExitCode::systemError, 0);
    };
    try {
        // Rethrows the exception in flight so the handlers below can sort it by type; with none in
        // flight, this ends in std::terminate.
        throw;
    } catch (const UserErrorException& e) {
        gf_showError(e.what());
    } catch (const fmt::format_error& e) {
        // Has to stand before the std::runtime_error handler, its base class, which would turn a
        // bad format string into an exit request.
        gf_showError(std::string("std::format error: ") + e.what());
    } catch (const std::bad_alloc& e) {
        systemFailure(e);
    } catch (const std::out_of_range& e) {
        systemFailure(e);
    } catch (const std::runtime_error& e) {
        systemFailure(e);
    } catch (const std::exception& e) {
        systemFailure(e);
    } catch (...) {
        gf_showError("Unknown exception");
    }
}

} // namespace kiv
