// Lowers one of the process's resource limits for a test, and restores it.
#pragma once

#include <sys/resource.h>
#include <csignal>

#include <stdexcept>

namespace korvel::testing {

class ResourceLimit {
public:
    // Sets the soft limit of `resource` (RLIMIT_FSIZE, RLIMIT_NOFILE, ...) to
    // `soft`. Writing past RLIMIT_FSIZE then fails with EFBIG instead of
    // killing the process.
    ResourceLimit(int resource, rlim_t soft) : resource_(resource) {
        if (::getrlimit(resource_, &saved_) != 0) {
            throw std::runtime_error("getrlimit failed");
        }
        rlimit lowered = saved_;
        lowered.rlim_cur = soft;
        if (::setrlimit(resource_, &lowered) != 0) {
            throw std::runtime_error("setrlimit failed");
        }
        if (resource_ == RLIMIT_FSIZE) {
            old_handler_ = ::signal(SIGXFSZ, SIG_IGN);
        }
    }
    ~ResourceLimit() {
        ::setrlimit(resource_, &saved_);
        if (resource_ == RLIMIT_FSIZE) {
            ::signal(SIGXFSZ, old_handler_);
        }
    }
    ResourceLimit(const ResourceLimit&) = delete;
    ResourceLimit& operator=(const ResourceLimit&) = delete;

private:
    int resource_;
    rlimit saved_{};
    void (*old_handler_)(int) = nullptr;
};

}  // namespace korvel::testing
