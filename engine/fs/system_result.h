// How the system's sides of the fs floor report a failure: a value, or the
// error number that stopped it (errno on Linux, GetLastError on Windows). The
// sides report no other way; the shared code turns the number into a step or
// a FileError at the floor's edge. Internal to the fs floor.
#pragma once

#include <optional>
#include <utility>

namespace korvel::fs {

// The system's error number behind a failure.
struct SystemError {
    int number = 0;
};

// Made implicitly from either, so that a side returns its value or
// SystemError{errno} as they come.
template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value) : m_value(std::move(value)) {}
    Result(SystemError error) : m_error(error.number) {}

    explicit operator bool() const { return m_value.has_value(); }
    // The error number; 0 when there is a value.
    int error() const { return m_error; }

    T& operator*() { return *m_value; }
    const T& operator*() const { return *m_value; }
    T* operator->() { return &*m_value; }
    const T* operator->() const { return &*m_value; }

private:
    std::optional<T> m_value;
    int m_error = 0;
};

// A failure, or nothing to tell.
template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(SystemError error) : m_error(error.number) {}

    explicit operator bool() const { return m_error == 0; }
    int error() const { return m_error; }

private:
    int m_error = 0;
};

}  // namespace korvel::fs
