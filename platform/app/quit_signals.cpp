/*
 * Records the first SIGINT or SIGTERM in a flag that the main loop polls through Received.
 */
#include "platform/app/quit_signals.h"

#include <signal.h>

#include <csignal>

namespace engine {

namespace {

volatile std::sig_atomic_t received_signal = 0;
struct sigaction previous_int {};
struct sigaction previous_term {};

void OnSignal(int number) {
    if (received_signal != 0) {
        // Only async-signal-safe calls here.
        ::signal(number, SIG_DFL);
        ::raise(number);
        // The signal is blocked while its own handler runs, so the raised one takes effect on
        // return.
        return;
    }
    received_signal = number;
}

}  // namespace

QuitSignals::QuitSignals() {
    received_signal = 0;
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, &previous_int);
    sigaction(SIGTERM, &action, &previous_term);
}

QuitSignals::~QuitSignals() {
    // Handlers go back before the flag is cleared, so no late signal can set it again.
    sigaction(SIGINT, &previous_int, nullptr);
    sigaction(SIGTERM, &previous_term, nullptr);
    received_signal = 0;
}

int QuitSignals::Received() {
    return received_signal;
}

}  // namespace engine
