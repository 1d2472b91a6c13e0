/*
 * Words a failed iconv_open in two ways from the same names and error number: an English what()
 * built when the exception is constructed, and a Japanese UTF-8 message built on request.
 */
#include "text/converter_missing.h"

#include <cerrno>
#include <cstring>

namespace korvel::cp932 {

namespace {

// strerror(0) would describe success, so an error number of 0 is given as an unknown cause.
std::string SystemWords(int error) {
    return error == 0 ? std::string("unknown cause") : std::string(std::strerror(error));
}

}  // namespace

ConverterMissing::ConverterMissing(const std::string& from, const std::string& to, int os_error)
    : std::runtime_error("iconv cannot convert from " + from + " to " + to + " (" +
                         SystemWords(os_error) + ")"),
      m_from(from),
      m_to(to),
      m_osError(os_error) {}

std::string ConverterMissing::MessageUtf8() const {
    std::string message = "文字ｺｰﾄﾞ " + m_from + " から " + m_to +
                          " への変換器を開けませんでした (iconv: " + SystemWords(m_osError) + ")。";
    // EINVAL: the converter knows no such conversion, as where its modules
    // are missing.
    if (m_osError == EINVAL) {
        message += "glibc の変換ﾓｼﾞｭｰﾙ (gconv) に " + m_from + " がありません。";
    }
    return message;
}

}  // namespace korvel::cp932
