// Standard output and error on Windows. A console shows UTF-16 written with
// WriteConsoleW whatever its code page; a redirected stream gets UTF-8 bytes,
// as on Linux, so scripts read the same bytes on both.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <string>

#include "console.h"
#include "text/utf16.h"

namespace korvel::cli {

namespace {

// The console behind `stream`, or nullptr when it is a file or a pipe.
HANDLE ConsoleOf(std::FILE* stream) {
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream)));
    DWORD mode = 0;
    if (handle == INVALID_HANDLE_VALUE || !::GetConsoleMode(handle, &mode)) {
        return nullptr;
    }
    return handle;
}

}  // namespace

bool WriteErrorText(std::FILE* err, std::string_view text) {
    if (HANDLE console = ConsoleOf(err)) {
        std::fflush(err);  // whatever the stream holds goes first
        const std::wstring wide = win32::WideFromUtf8(text);
        DWORD written = 0;
        return ::WriteConsoleW(console, wide.data(), static_cast<DWORD>(wide.size()), &written,
                               nullptr) != 0;
    }
    UseBinaryMode(err);  // "\n" stays "\n", as on Linux
    return std::fwrite(text.data(), 1, text.size(), err) == text.size() && std::fflush(err) == 0;
}

bool IsTerminal(std::FILE* stream) {
    return ConsoleOf(stream) != nullptr;
}

void UseBinaryMode(std::FILE* stream) {
    std::fflush(stream);
    ::_setmode(::_fileno(stream), _O_BINARY);
}

}  // namespace korvel::cli
