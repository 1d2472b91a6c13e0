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
    ResourceLimit(int resource, rlim_t soft) : m_resource(resource) {
        if (::getrlimit(m_resource, &m_saved) != 0) {
            throw std::runtime_error("getrlimit failed");
        }
        rlimit lowered = m_saved;
        lowered.rlim_cur = soft;
        if (::setrlimit(m_resource, &lowered) != 0) {
            throw std::runtime_error("setrlimit failed");
        }
        if (m_resource == RLIMIT_FSIZE) {
            m_oldHandler = ::signal(SIGXFSZ, SIG_IGN);
        }
    }
    ~ResourceLimit() {
        ::setrlimit(m_resource, &m_saved);
        if (m_resource == RLIMIT_FSIZE) {
            ::signal(SIGXFSZ, m_oldHandler);
        }
    }
    ResourceLimit(const ResourceLimit&) = delete;
    ResourceLimit& operator=(const ResourceLimit&) = delete;

private:
    int m_resource;
    rlimit m_saved{};
    void (*m_oldHandler)(int) = nullptr;
};

}  // namespace korvel::testing
