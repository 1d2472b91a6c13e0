// korvel-list: makes the list page of a chart folder without a window.
#include <string>
#include <vector>

#include "list_command.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    return korvel::cli::Main(args, korvel::cli::Streams{});
}
