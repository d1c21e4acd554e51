// main of every test program: GoogleTest with the case watchdog.
//   --case-bound=<seconds>  how long one case may run before the watchdog ends the program
//                           (default 150; 0: no bound)
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "support/watchdog.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    int bound = 150;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--case-bound=", 13) == 0) bound = std::atoi(argv[i] + 13);
    StartCaseWatchdog(bound);
    return RUN_ALL_TESTS();
}
