// korvel-list: makes the list page of a chart folder without a window.
#include <string>
#include <vector>

#include "list_command.h"

#ifdef _WIN32
// The arguments as the system has them, in UTF-16: names in any script arrive
// whole, whatever the console's code page.
int wmain(int argc, wchar_t** argv) {
    const std::vector<std::wstring> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    return korvel::cli::Main(args, korvel::cli::Streams{});
}
#else
int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    return korvel::cli::Main(args, korvel::cli::Streams{});
}
#endif
