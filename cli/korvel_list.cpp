// korvel-list: makes the list page of a chart folder without a window.
#include "list_command.h"

int main(int argc, char** argv) {
    return korvel::cli::Main(argc, argv);
}
