// The test programs' watchdog, seen from outside by the watchdog CTest entry: this case runs only
// there, with a bound of two seconds, and must be named with what it waits for.
#include <gtest/gtest.h>

#include <windows.h>

#include "support/watchdog.h"

TEST(Watchdog, DISABLED_CaseThatNeverEnds) {
    WaitNote note("a reply that never comes");
    Sleep(60000);
}
