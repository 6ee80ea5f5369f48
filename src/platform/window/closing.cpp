/*
 * Turns termination signals into a close message for the main window, or into an immediate exit
 * when there is no window or the message cannot be posted.
 */
#include "platform/window/closing.hpp"

#include "platform/window/window.hpp"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <pthread.h>
#include <thread>

namespace kiv::platform {

void startCloseSignalThread(std::function<HWND()> mainWindow) {
    static std::once_flag started;
    std::call_once(started, [&] {
        sigset_t signals;
        sigemptyset(&signals);
        sigaddset(&signals, SIGINT);
        sigaddset(&signals, SIGTERM);
        sigaddset(&signals, SIGHUP);
        pthread_sigmask(SIG_BLOCK, &signals, nullptr);
        // The thread outlives this call, so it holds its own copies of the signal set and the
        // callback.
        std::thread([signals, mainWindow = std::move(mainWindow)] {
            for (;;) {
                int signal = 0;
                if (sigwait(&signals, &signal) != 0) continue;
                const HWND window = mainWindow ? mainWindow() : nullptr;
                if (window != nullptr && PostMessage(window, WM_CLOSE, 0, 0)) continue;
                endProcess(0);
            }
        }).detach();
    });
}

void endProcess(int exitCode) {
    // quick_exit does not flush C streams itself, so buffered output would be lost without this.
    std::fflush(nullptr);
    std::quick_exit(exitCode);
}

} // namespace kiv::platform
