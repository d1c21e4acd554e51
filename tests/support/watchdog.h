#pragma once
// The test programs' watchdog: a case that runs past its bound is named, with what it waits for,
// and the program ends, well before its CTest entry's time-out would end it without a word.
#include <string>

// Says what the calling thread waits for while it lives; the watchdog prints every live note.
class WaitNote {
public:
    explicit WaitNote(std::string what);
    ~WaitNote();
    WaitNote(const WaitNote&) = delete;
    WaitNote& operator=(const WaitNote&) = delete;

private:
    unsigned long id_;
};

// Starts the watchdog for this program: boundSeconds per case, 0 for none.
void StartCaseWatchdog(int boundSeconds);
