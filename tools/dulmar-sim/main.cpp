// dulmar-sim: plays the game rules headless from a script on standard input.
#include <iostream>

#include "script.h"

int main() {
    std::ios::sync_with_stdio(false);
    return dulmar::runScript(std::cin, std::cout, std::cerr);
}
