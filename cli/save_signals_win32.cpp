/*
 * Gives Windows builds a SaveSignals that does nothing.
 */
#include "save_signals.h"

namespace korvel::cli {

SaveSignals::SaveSignals() = default;

SaveSignals::~SaveSignals() = default;

}  // namespace korvel::cli
