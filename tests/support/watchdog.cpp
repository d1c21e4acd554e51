#include "support/watchdog.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>

namespace {
using Clock = std::chrono::steady_clock;

struct Watch {
    std::mutex lock;
    std::string runningCase;  // empty between cases
    Clock::time_point started;
    std::map<unsigned long, std::string> notes;  // by note id, in the order taken
    unsigned long nextNote = 1;
};

Watch& TheWatch() {
    static Watch* watch = new Watch;  // never destroyed: the watchdog thread outlives main
    return *watch;
}

class CaseListener : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo& info) override {
        Watch& watch = TheWatch();
        std::lock_guard<std::mutex> hold(watch.lock);
        watch.runningCase = std::string(info.test_suite_name()) + "." + info.name();
        watch.started = Clock::now();
    }
    void OnTestEnd(const testing::TestInfo&) override {
        Watch& watch = TheWatch();
        std::lock_guard<std::mutex> hold(watch.lock);
        watch.runningCase.clear();
    }
    // The program's own end is watched too: a thread left behind can hold its exit.
    void OnTestProgramEnd(const testing::UnitTest&) override {
        Watch& watch = TheWatch();
        std::lock_guard<std::mutex> hold(watch.lock);
        watch.runningCase = "the program's end after its last case";
        watch.started = Clock::now();
    }
};

[[noreturn]] void EndOverdue(const std::string& name, long long seconds, const std::string& notes) {
    std::fprintf(stderr, "\nwatchdog: %s has run for %lld s, past its bound; ending the test program.\n%s",
                 name.c_str(), seconds, notes.empty() ? "watchdog: it noted nothing it waits for\n" : notes.c_str());
    std::fflush(stdout);
    std::fflush(stderr);
    // Not ExitProcess: the hung thread may hold a lock that the exit's own clean-up needs.
    TerminateProcess(GetCurrentProcess(), 3);
    std::abort();
}
}  // namespace

WaitNote::WaitNote(std::string what) {
    Watch& watch = TheWatch();
    std::lock_guard<std::mutex> hold(watch.lock);
    id_ = watch.nextNote++;
    watch.notes[id_] = "watchdog: thread " + std::to_string(GetCurrentThreadId()) + " waits for " + what + "\n";
}

WaitNote::~WaitNote() {
    Watch& watch = TheWatch();
    std::lock_guard<std::mutex> hold(watch.lock);
    watch.notes.erase(id_);
}

void StartCaseWatchdog(int boundSeconds) {
    if (boundSeconds <= 0) return;
    testing::UnitTest::GetInstance()->listeners().Append(new CaseListener);
    std::thread([boundSeconds] {
        for (;;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
            Watch& watch = TheWatch();
            std::string name, notes;
            long long seconds = 0;
            {
                std::lock_guard<std::mutex> hold(watch.lock);
                if (watch.runningCase.empty()) continue;
                seconds = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - watch.started).count();
                if (seconds < boundSeconds) continue;
                name = watch.runningCase;
                for (const auto& [id, note] : watch.notes) notes += note;
            }
            EndOverdue(name, seconds, notes);
        }
    }).detach();
}
