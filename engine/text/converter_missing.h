// ConverterMissing: the exception raised when the platform has no converter
// for a code page the program reads (a system without glibc's gconv modules).
#pragma once

#include <stdexcept>
#include <string>

namespace korvel::cp932 {

class ConverterMissing : public std::runtime_error {
public:
    // The converter from code page `from` to `to` (the names the platform's
    // converter knows them by) could not be opened; `os_error` is the
    // system's error number behind it.
    ConverterMissing(const std::string& from, const std::string& to, int os_error);

    const std::string& from() const noexcept { return m_from; }

    // The user's message, in UTF-8: without the converter the program can make
    // no Shift_JIS text, so no message of its usual kind either.
    std::string MessageUtf8() const;

private:
    std::string m_from;
    std::string m_to;
    int m_osError;
};

}  // namespace korvel::cp932
