// A client in the middle of a refresh, for the tests of what a killed one
// leaves: makes a private copy of the index given (an index of SHA-1 ids),
// prints the copy's path and holds it until the process is killed.

#include "desktop/loader/privateIndexCopy.h"

#include <unistd.h>

#include <iostream>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: vantor-index-copy-holder <index>\n";
        return 2;
    }
    auto copy = vantor::desktop::PrivateIndexCopy::make(argv[1], 20);
    if (!copy) {
        std::cerr << copy.error() << '\n';
        return 1;
    }
    std::cout << copy->path().string() << std::endl;
    for (;;)
        ::pause();
}
