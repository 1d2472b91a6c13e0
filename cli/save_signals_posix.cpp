#include <csignal>

#include "fs/file_system.h"
#include "fs/staged_file.h"
#include "save_signals.h"

namespace korvel::cli {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
struct sigaction g_saved[sizeof kSignals / sizeof kSignals[0]];

// The handler was reset to the default on entry (SA_RESETHAND), and the
// signal stays blocked until it returns: raised again, it then ends the
// program as if nobody had caught it.
void RemoveAndEnd(int signal) {
    fs::RemoveTemporaryFileOfSave();
    std::raise(signal);
}

}  // namespace

SaveSignals::SaveSignals() {
    struct sigaction action {};
    action.sa_handler = RemoveAndEnd;
    action.sa_flags = static_cast<int>(SA_RESETHAND);
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i) {
        ::sigaction(kSignals[i], nullptr, &g_saved[i]);
        // A signal the program was started to ignore stays ignored.
        if (g_saved[i].sa_handler != SIG_IGN) {
            ::sigaction(kSignals[i], &action, nullptr);
        }
    }
}

SaveSignals::~SaveSignals() {
    for (std::size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i) {
        ::sigaction(kSignals[i], &g_saved[i], nullptr);
    }
}

}  // namespace korvel::cli
