// How a search or a list run ended, when it did not fail.
#pragma once

namespace korvel {

enum class RunOutcome {
    kDone,
    kStopped,  // its observer stopped it; nothing of it is to be used
};

}  // namespace korvel
