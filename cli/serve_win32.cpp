#include "console.h"
#include "serve.h"

namespace korvel::cli {

// Debian's cpp-httplib is built for Linux only, so the Windows program has
// no server to offer.
int RunServe(const CommandLine&, const Streams& streams) {
    WriteErrorText(streams.err,
                   "korvel-list: --serve is not part of the Windows program; serve the folder "
                   "from Linux, or with any static web server on 127.0.0.1\n");
    return kExitFailed;
}

}  // namespace korvel::cli
