// What korvel-list does when it is interrupted while it saves a page or its
// result cache.
#pragma once

namespace korvel::cli {

// While it lives, SIGINT, SIGTERM, SIGHUP and SIGQUIT remove the temporary
// file of the save under way (fs::RemoveTemporaryFileOfSave) and then end
// the program by the same signal, as they would have without it: a shell or
// a script sees the signal, and no half-made page or cache file is left
// behind. Nothing on Windows, which has no such signals to catch.
class SaveSignals {
public:
    SaveSignals();
    ~SaveSignals();
    SaveSignals(const SaveSignals&) = delete;
    SaveSignals& operator=(const SaveSignals&) = delete;
};

}  // namespace korvel::cli
