#include "platform/app/quit_signals.h"

#include <signal.h>

#include <csignal>
#include <iterator>

namespace engine {

namespace {

volatile std::sig_atomic_t received_signal = 0;
// A closed terminal (SIGHUP) ends the game the way SIGTERM does.
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction previous[std::size(kSignals)]{};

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
    for (size_t i = 0; i < std::size(kSignals); ++i)
        sigaction(kSignals[i], &action, &previous[i]);
}

QuitSignals::~QuitSignals() {
    for (size_t i = 0; i < std::size(kSignals); ++i)
        sigaction(kSignals[i], &previous[i], nullptr);
    received_signal = 0;
}

int QuitSignals::Received() {
    return received_signal;
}

const char* QuitSignals::Name(int number) {
    switch (number) {
        case SIGINT:
            return "SIGINT";
        case SIGTERM:
            return "SIGTERM";
        case SIGHUP:
            return "SIGHUP";
        default:
            return "a signal";
    }
}

}  // namespace engine
