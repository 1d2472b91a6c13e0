// Puts faults into the file-system layer's system calls for one test.
#pragma once

#include "fs/posix/posix_calls.h"

namespace korvel::testing {

// Replaces entries of the system-call table for its lifetime; the real calls
// come back when it ends.
class SystemCallFaults {
public:
    SystemCallFaults() = default;
    ~SystemCallFaults() { fs::posix::Calls() = fs::posix::RealSystemCalls(); }
    SystemCallFaults(const SystemCallFaults&) = delete;
    SystemCallFaults& operator=(const SystemCallFaults&) = delete;

    fs::posix::SystemCalls& calls() { return fs::posix::Calls(); }
};

}  // namespace korvel::testing
