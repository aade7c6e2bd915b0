#pragma once

namespace engine {

// Catches SIGINT, SIGTERM and SIGHUP (a closed terminal) while it exists, so the main loop can
// end the game after the current frame, through its normal quit path. A second signal while the
// first is still unanswered ends the process at once (a stuck quit can still be interrupted). One
// at a time; the handlers in place before are restored when it goes.
class QuitSignals {
  public:
    QuitSignals();
    ~QuitSignals();
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

    // The number of the signal received, or 0.
    static int Received();
    // "SIGINT", "SIGTERM" or "SIGHUP".
    static const char* Name(int number);
};

}  // namespace engine
