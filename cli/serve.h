// korvel-list --serve: a folder (a difficulty table's) served over HTTP to
// the players on this computer, whose launchers take a table only by an
// http(s) address.
#pragma once

#include "list_command.h"
#include "options.h"

namespace korvel::cli {

// Serves the files of `line.serve` on 127.0.0.1 only (never another
// interface), port `line.port` (0: one the system picks), to GET and HEAD
// only; nothing outside the folder, no folder listing (ServedFolder). Writes
// the address to give the player to `streams.out` as one line, then serves
// until SIGINT, SIGTERM or SIGHUP (Ctrl+C) and returns kExitDone; kExitFailed
// when the folder or the port cannot be had, with the message on
// `streams.err`.
int RunServe(const CommandLine& line, const Streams& streams);

}  // namespace korvel::cli
