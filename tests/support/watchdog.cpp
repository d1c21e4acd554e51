/*
 * Ends a hung or crashed test program with a report instead of leaving it silent.
 * StartCaseWatchdog installs ReportCrash, then, for a positive bound, adds a gtest listener and
 * starts a detached thread. The listener records the running case and its start time in the shared
 * Watch, and WaitNote objects add and remove lines in the same Watch. All of it is guarded by one
 * mutex. Every 250 ms the thread checks the running case against the bound and calls EndOverdue,
 * which prints the case and every live note and ends the program with code 3.
 */
#include "support/watchdog.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

namespace {
using Clock = std::chrono::steady_clock;

struct Watch {
    std::mutex lock;
    std::string runningCase;  // empty between cases
    Clock::time_point started;
    // Ids only grow, so walking the map prints the notes in the order they were made, and erasing
    // one id leaves the others in place.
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
        // An empty name makes the watchdog thread skip its check until the next case starts.
        watch.runningCase.clear();
    }
    // The program's own end is watched too: a thread left behind can hold its exit.
    void OnTestProgramEnd(const testing::UnitTest&) override {
        Watch& watch = TheWatch();
        std::lock_guard<std::mutex> hold(watch.lock);
        watch.runningCase = "the program's end after its last case";
        // Restarting the clock gives the program's exit a full bound of its own.
        watch.started = Clock::now();
    }
};

[[noreturn]] void EndOverdue(const std::string& name, long long seconds, const std::string& notes) {
    std::fprintf(stderr, "\nwatchdog: %s has run for %lld s, past its bound; ending the test program.\n%s",
                 name.c_str(), seconds, notes.empty() ? "watchdog: it noted nothing it waits for\n" : notes.c_str());
    // Flushed by hand because TerminateProcess runs none of the C runtime's clean-up.
    std::fflush(stdout);
    std::fflush(stderr);
    // Not ExitProcess: the hung thread may hold a lock that the exit's own clean-up needs.
    TerminateProcess(GetCurrentProcess(), 3);
    // Reached only if TerminateProcess returns, which keeps the [[noreturn]] promise.
    std::abort();
}
// Where an address lies: its module and the offset in it, or the address alone.
std::string Located(const void* address) {
    char text[MAX_PATH + 40];
    HMODULE module = nullptr;
    char path[MAX_PATH] = {};
    // The unchanged reference count means there is no module reference to release. For example, an
    // address 0x1234 bytes into C:\x\app.exe prints as "app.exe+0x1234".
    if (GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           static_cast<const char*>(address), &module) &&
        GetModuleFileNameA(module, path, MAX_PATH)) {
        const char* name = std::strrchr(path, '\\');
        std::snprintf(text, sizeof(text), "%s+0x%llx", name ? name + 1 : path,
                      static_cast<unsigned long long>(static_cast<const char*>(address) -
                                                      reinterpret_cast<const char*>(module)));
    } else {
        std::snprintf(text, sizeof(text), "%p", address);
    }
    return text;
}

// A crash names its case and where it happened, and ends the program at once: left to the
// system, Wine starts its debugger, which can wait for ever, and the entry ends in silence.
LONG WINAPI ReportCrash(EXCEPTION_POINTERS* pointers) {
    std::string name;
    {
        Watch& watch = TheWatch();
        // try_lock, because the crashing thread may itself hold the lock, and waiting for it would
        // hang the filter. When the lock is busy, the case is printed as "(between cases)".
        if (watch.lock.try_lock()) {
            name = watch.runningCase;
            watch.lock.unlock();
        }
    }
    const EXCEPTION_RECORD& record = *pointers->ExceptionRecord;
    std::fprintf(stderr, "\ncrash: %s: exception 0x%08lx at %s on thread %lu\n",
                 name.empty() ? "(between cases)" : name.c_str(), static_cast<unsigned long>(record.ExceptionCode),
                 Located(record.ExceptionAddress).c_str(), static_cast<unsigned long>(GetCurrentThreadId()));
    if (record.ExceptionCode == EXCEPTION_ACCESS_VIOLATION && record.NumberParameters >= 2)
        std::fprintf(stderr, "crash: %s access to %p\n",
                     record.ExceptionInformation[0] == 8 ? "execute" : record.ExceptionInformation[0] ? "write" : "read",
                     reinterpret_cast<void*>(record.ExceptionInformation[1]));
    void* frames[32];
    // Captured from inside the filter, so the top frames are the filter's own, and at most 32
    // frames are taken.
    const USHORT count = RtlCaptureStackBackTrace(0, 32, frames, nullptr);
    for (USHORT i = 0; i < count; ++i) std::fprintf(stderr, "crash:   %s\n", Located(frames[i]).c_str());
    std::fflush(stdout);
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), 4);
    return EXCEPTION_EXECUTE_HANDLER;
}
}  // namespace

WaitNote::WaitNote(std::string what) {
    Watch& watch = TheWatch();
    std::lock_guard<std::mutex> hold(watch.lock);
    // Taken under the lock, so two threads never get the same id.
    id_ = watch.nextNote++;
    watch.notes[id_] = "watchdog: thread " + std::to_string(GetCurrentThreadId()) + " waits for " + what + "\n";
}

WaitNote::~WaitNote() {
    Watch& watch = TheWatch();
    std::lock_guard<std::mutex> hold(watch.lock);
    watch.notes.erase(id_);
}

void StartCaseWatchdog(int boundSeconds) {
    SetUnhandledExceptionFilter(ReportCrash);
    // The crash filter is installed even when there is no bound.
    if (boundSeconds <= 0) return;
    // gtest owns the listener. StartCaseWatchdog has to run before the tests start, or OnTestStart
    // misses the cases.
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
                // Whole seconds, truncated. With a bound of 60, a case at 59.9 s reads as 59 and
                // is left running, so the watchdog ends it within about 250 ms after the bound.
                seconds = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - watch.started).count();
                if (seconds < boundSeconds) continue;
                name = watch.runningCase;
                // The name and the notes are copied while the lock is held, and the report is
                // printed only after it is released.
                for (const auto& [id, note] : watch.notes) notes += note;
            }
            EndOverdue(name, seconds, notes);
        }
    }).detach();
}
