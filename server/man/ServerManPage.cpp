// Prints vidora-server's manual page, made from the same option table as its --help.
#include "ServerConfig.h"

#include <iostream>

int main() {
    std::cout << ServerConfig::manPage(VIDORA_VERSION);
    return std::cout.good() ? 0 : 1;
}
