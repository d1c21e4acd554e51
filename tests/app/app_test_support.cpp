/*
 * Helpers for window tests that drive the program and its children. They pump this thread's
 * messages and find top-level windows by process and class. A watcher thread answers message
 * boxes. Files beside the program and shell open commands in HKEY_CLASSES_ROOT are changed for a
 * test, and each owner's destructor puts back what it saved. StartedProgram starts a program,
 * optionally suspended inside a job so that every descendant is counted. RunQuiet combines
 * StartedProgram, the job's accounting and the report file into one QuietRun.
 */
#include "app_test_support.h"

#include <commctrl.h>

#include <algorithm>
#include <chrono>

#include <gtest/gtest.h>

#include "base/handles.h"
#include "base/text_codes.h"
#include "base/wide_paths.h"
#include "files/files.h"
#include "files/folders.h"
#include "support/test_paths.h"
#include "ui/main_form.h"

namespace {

// Sets *present before returning; an absent file also gives an empty string, so only the flag
// tells it from an empty file.
std::string ReadIfPresent(const std::string& path, bool* present) {
    *present = IsExistingFile(path);
    return *present ? ReadWholeFile(path) : std::string();
}

// Reads the key's default (unnamed) value into a 1024-byte buffer; any failure, including a value
// too long for the buffer, gives false and leaves *value untouched.
bool ReadDefaultValue(HKEY root, const std::string& key, std::string* value) {
    char data[1024];
    DWORD size = sizeof(data);
    if (RegGetValueA(root, key.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, data, &size) != ERROR_SUCCESS) return false;
    *value = data;
    return true;
}

// Creates the key when missing. The size counts the terminating null, e.g. "txtfile" is written as
// 8 bytes, and UniqueKey closes the key on both return paths.
bool WriteDefaultValue(HKEY root, const std::string& key, const std::string& value) {
    HKEY opened = nullptr;
    if (RegCreateKeyExA(root, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &opened, nullptr) != ERROR_SUCCESS)
        return false;
    UniqueKey owner(opened);
    return RegSetValueExA(opened, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>(value.size() + 1)) == ERROR_SUCCESS;
}

}  // namespace

// The function-local static runs its initialiser once per process, so repeated calls from many
// tests register the classes only the first time.
void InitControlsOnce() {
    static const bool done = [] {
        INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_WIN95_CLASSES | ICC_TAB_CLASSES | ICC_LISTVIEW_CLASSES};
        return InitCommonControlsEx(&controls) != FALSE;
    }();
    (void)done;
}

// Returns as soon as the queue is empty, without blocking; PumpUntil does the waiting between
// calls.
void PumpMessages() {
    MSG message{};
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

// False both when the check could not start and when PumpUntil's default five-minute limit passed
// with it still running.
bool CheckForUpdateAndWait(TForm1& form) {
    if (!form.StartUpdateCheck()) return false;
    return PumpUntil([&] { return !form.UpdateCheckRunning(); });
}

RECT RectInParent(HWND window) {
    RECT rect{};
    GetWindowRect(window, &rect);
    // A RECT is laid out as two POINTs, so a count of 2 maps both corners from screen coordinates
    // into the parent's client coordinates.
    MapWindowPoints(nullptr, GetParent(window), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

std::string WindowText(HWND window) {
    int length = GetWindowTextLengthA(window);
    std::string text(static_cast<size_t>(length) + 1, '\0');
    int copied = GetWindowTextA(window, text.data(), length + 1);
    // Trims to the characters actually copied, which may be fewer than the reported length; the
    // extra byte held only the terminator.
    text.resize(static_cast<size_t>(copied));
    return text;
}

std::string ClassOf(HWND window) {
    char name[256] = {};
    // Class names longer than 255 characters come back truncated.
    GetClassNameA(window, name, sizeof(name));
    return name;
}

UniqueHandle OpenExclusively(const std::string& path) {
    return UniqueHandle(
        ValidOrNull(CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr)));
}

namespace {

// Passed through EnumWindows' LPARAM; found stays null when no window matches.
struct WindowSearch {
    DWORD processId;
    const char* className;
    bool visibleOnly;
    HWND found;
};

BOOL CALLBACK MatchWindow(HWND window, LPARAM parameter) {
    auto* search = reinterpret_cast<WindowSearch*>(parameter);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    // Returning TRUE goes on to the next window, and FALSE below stops the enumeration at the
    // first match in EnumWindows' order.
    if (owner != search->processId || ClassOf(window) != search->className) return TRUE;
    if (search->visibleOnly && !IsWindowVisible(window)) return TRUE;
    search->found = window;
    return FALSE;
}

}  // namespace

HWND FindProcessWindow(DWORD processId, const char* className, bool visibleOnly) {
    WindowSearch search{processId, className, visibleOnly, nullptr};
    EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// thread_ is declared last, so every other member already exists when Watch starts running on it.
BoxAnswerer::BoxAnswerer(const std::string& caption, int answer)
    : caption_(caption), answer_(answer), thread_([this] { Watch(); }) {}

BoxAnswerer::~BoxAnswerer() {
    stop_ = true;
    // stop_ is set before the join so the watcher leaves both its outer loop and its wait loop
    // within about 20 ms.
    thread_.join();
}

std::vector<SeenBox> BoxAnswerer::Seen() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Returns a copy taken under the lock because the watcher may be appending at the same time.
    return seen_;
}

void BoxAnswerer::Watch() {
    while (!stop_) {
        // Polls every 20 ms for a visible "#32770" window of this process whose caption matches
        // exactly.
        HWND box = FindProcessWindow(GetCurrentProcessId(), "#32770", true);
        if (box && WindowText(box) == caption_) {
            SeenBox seen;
            // Records the texts of the visible buttons, and from each static control either its
            // icon or its nonempty text; the last such text wins.
            for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
                std::string kind = ClassOf(child);
                if (!lstrcmpiA(kind.c_str(), "Button") && IsWindowVisible(child)) {
                    seen.buttons.push_back(WindowText(child));
                } else if (!lstrcmpiA(kind.c_str(), "Static")) {
                    HICON icon = reinterpret_cast<HICON>(SendMessageA(child, STM_GETICON, 0, 0));
                    if (icon) seen.icon = icon;
                    else if (!WindowText(child).empty()) seen.text = WindowText(child);
                }
            }
            {
                std::lock_guard<std::mutex> lock(mutex_);
                seen_.push_back(seen);
            }
            // Posting WM_COMMAND with the button id answers the box as that button would, without
            // the watcher blocking on the box's thread. Waiting until the box is gone keeps it
            // from being recorded twice.
            PostMessageA(box, WM_COMMAND, static_cast<WPARAM>(answer_), 0);
            while (!stop_ && IsWindow(box) && IsWindowVisible(box)) Sleep(20);
        }
        Sleep(20);
    }
}

FileBesideProgram::FileBesideProgram(const std::string& name) : path_(GetAppFolder() + name) {
    // Any earlier file is saved and removed, so the test starts with no file of that name.
    original_ = ReadIfPresent(path_, &hadOriginal_);
    DeleteFileA(path_.c_str());
}

FileBesideProgram::FileBesideProgram(const std::string& name, const std::string& bytes) : FileBesideProgram(name) {
    WriteFileBytes(path_, bytes);
}

FileBesideProgram::~FileBesideProgram() {
    // Clears attributes first because a test may leave the file read-only, which would make
    // DeleteFileA fail; the saved bytes are then written back.
    SetFileAttributesA(path_.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(path_.c_str());
    if (hadOriginal_) WriteFileBytes(path_, original_);
}

ShellOpenRecorder::ShellOpenRecorder() {
    recordPath_ = GetTempFolder() + "zarvex-shell-record.txt";
    // Removed first so WaitForTargets reads only what this recorder's redirected commands write;
    // "%1" is the shell's target.
    DeleteFileA(recordPath_.c_str());
    const std::string command = "\"" + GetAppFolder() + "zarvex-recorder.exe\" \"" + recordPath_ + "\" \"%1\"";
    // A fresh prefix may have no association for .txt at all: give it one for the test.
    std::string textClass;
    bool associated = ReadDefaultValue(HKEY_CLASSES_ROOT, ".txt", &textClass) && !textClass.empty();
    // The class that .txt already names is used; without one, .txt is pointed at "txtfile" as
    // well.
    if (!associated) textClass = "txtfile";
    // Each Redirect saves the old value before writing, and the && chain stops at the first
    // failure, so the destructor undoes exactly the keys that were touched.
    ready_ = (associated || Redirect(".txt", textClass)) && Redirect("http\\shell\\open\\command", command) &&
             Redirect(textClass + "\\shell\\open\\command", command);
}

ShellOpenRecorder::~ShellOpenRecorder() {
    // Restores in reverse order, so a key redirected twice ends with the value saved first; keys
    // that did not exist are deleted.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
        if (it->existed) WriteDefaultValue(HKEY_CLASSES_ROOT, it->key, it->value);
        else RegDeleteKeyA(HKEY_CLASSES_ROOT, it->key.c_str());
    }
    DeleteFileA(recordPath_.c_str());
}

bool ShellOpenRecorder::Redirect(const std::string& key, const std::string& command) {
    Saved saved;
    saved.key = key;
    saved.existed = ReadDefaultValue(HKEY_CLASSES_ROOT, key, &saved.value);
    saved_.push_back(saved);
    return WriteDefaultValue(HKEY_CLASSES_ROOT, key, command);
}

// Rereads the whole file each round and keeps only lines ending in CR LF, so a half-written last
// line is not counted. After 600 rounds of 50 ms (about 30 s) it returns what it has, even when
// that is fewer than count.
std::vector<std::string> ShellOpenRecorder::WaitForTargets(size_t count) {
    std::vector<std::string> targets;
    for (int round = 0; round < 600; ++round) {  // a generous limit, not a speed check
        targets.clear();
        if (IsExistingFile(recordPath_)) {
            std::string text = ReadWholeFile(recordPath_);
            size_t start = 0;
            for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
                targets.push_back(text.substr(start, end - start));
        }
        if (targets.size() >= count) break;
        Sleep(50);
    }
    return targets;
}

StartedProgram::StartedProgram(const std::string& exeName, DWORD creationFlags)
    : StartedProgram(exeName, std::wstring(), creationFlags) {}

StartedProgram::StartedProgram(const std::string& exeName, const std::wstring& arguments, DWORD creationFlags) {
    std::wstring command = L"\"" + FromAnsi(GetAppFolder() + exeName) + L"\"";
    if (!arguments.empty()) command += L" " + arguments;
    Start(nullptr, std::move(command), creationFlags, nullptr);
}

StartedProgram StartedProgram::At(const std::wstring& path, const std::wstring& arguments) {
    StartedProgram program;
    const std::wstring folder = PathBeforeLastPart(path);
    // The path goes in as the application name, and the program's own folder becomes its working
    // folder.
    program.Start(path.c_str(), L"\"" + path + L"\" " + arguments, 0, folder.c_str());
    return program;
}

StartedProgram StartedProgram::InJob(const std::string& exeName, const std::wstring& arguments, HANDLE job) {
    StartedProgram program;
    const std::wstring command = L"\"" + FromAnsi(GetAppFolder() + exeName) + L"\" " + arguments;
    program.Start(nullptr, command, 0, nullptr, job);
    return program;
}

void StartedProgram::Start(const wchar_t* path, std::wstring command, DWORD creationFlags, const wchar_t* folder,
                           HANDLE job) {
    STARTUPINFOW startup{sizeof(startup)};
    PROCESS_INFORMATION info{};
    // Suspended so that the process cannot run, or start anything, before it is in the job.
    if (job) creationFlags |= CREATE_SUSPENDED;
    if (!CreateProcessW(path, command.data(), nullptr, nullptr, FALSE, creationFlags, nullptr, folder, &startup,
                        &info))
        return;
    // The thread handle is closed when Start returns; only the process handle and id are kept.
    UniqueHandle thread(info.hThread);
    process_.reset(info.hProcess);
    id_ = info.dwProcessId;
    if (!job) return;
    // Not one line runs outside the job, nor does a program it starts.
    if (!AssignProcessToJobObject(job, info.hProcess)) {
        // The suspended process is ended and process_ cleared, so Started() is false and no
        // program runs outside the job.
        TerminateProcess(info.hProcess, 1);
        WaitForSingleObject(info.hProcess, 30000);
        process_.reset();
        return;
    }
    ResumeThread(thread.get());
}

StartedProgram::~StartedProgram() {
    // Only the process this owner started, by its own handle.
    if (process_ && WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT) {
        TerminateProcess(process_.get(), 1);
        WaitForSingleObject(process_.get(), 30000);
    }
}

HWND StartedProgram::WaitForWindow(const char* className, const char* caption, DWORD limitMs) const {
    const ULONGLONG end = GetTickCount64() + limitMs;  // a generous limit, not a speed check
    while (process_) {
        HWND window = FindProcessWindow(id_, className, true);
        if (window && (!caption || WindowText(window) == caption)) {
            // The program builds what the first sight does not need right after showing; it is
            // all there once the program waits for input.
            WaitForInputIdle(process_.get(), 10000);
            return window;
        }
        // The 50 ms wait on the process handle both paces the polling and notices an exit, which
        // ends the search with null.
        if (WaitForSingleObject(process_.get(), 50) != WAIT_TIMEOUT || GetTickCount64() > end) break;
    }
    return nullptr;
}

DWORD StartedProgram::WaitExit(DWORD limitMs) const {
    // Stays STILL_ACTIVE when there is no process or the wait timed out.
    DWORD code = STILL_ACTIVE;
    if (process_ && WaitForSingleObject(process_.get(), limitMs) == WAIT_OBJECT_0)
        GetExitCodeProcess(process_.get(), &code);
    return code;
}

// Waits up to 30 s.
bool StartedProgram::WaitEnded() const { return WaitExit(30000) != STILL_ACTIVE; }

// Text after the last CR LF is dropped, e.g. "a\r\nb" gives {"a"}.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

namespace {

// The programs started in the job besides the first, once every one of them has ended (waited for
// up to a generous limit: an uninstaller left running is a program started all the same).
DWORD ProgramsStartedIn(HANDLE job) {
    // TotalProcesses counts every process ever in the job, the first one included, hence the minus
    // one: Zarvex.exe plus two uninstallers gives 2. After 60 s the count so far is returned even
    // if some are still running.
    JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting{};
    const ULONGLONG end = GetTickCount64() + 60000;
    for (;;) {
        if (!QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &accounting, sizeof(accounting),
                                       nullptr) ||
            accounting.TotalProcesses == 0)
            return QuietRun::kNotCounted;
        if (accounting.ActiveProcesses == 0 || GetTickCount64() > end) return accounting.TotalProcesses - 1;
        Sleep(50);
    }
}

}  // namespace

namespace {

// Every JSON report a test makes is kept, named by the test, in the prefix's C:\zarvex\reports:
// the schema check after the tests (tools/check-report.py) reads real reports of every kind.
void KeepJsonReport(const std::string& bytes, const std::string& reportName) {
    // Only nonempty reports whose name ends in ".json" are kept.
    if (bytes.empty() || !reportName.ends_with(".json")) return;
    const std::string folder = "C:\\zarvex\\reports";
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // For example "Suite.Test-report.json"; outside a test, the report's own name.
    std::string name = test ? std::string(test->test_suite_name()) + "." + test->name() + "-" + reportName : reportName;
    std::replace(name.begin(), name.end(), '/', '-');  // a parameterised test's name
    CreateDirectoryA(folder.c_str(), nullptr);
    WriteFileBytes(folder + "\\" + name, bytes);
}

}  // namespace

QuietRun RunQuiet(const ScratchFolder& scratch, const std::wstring& switches, const char* reportName) {
    const std::wstring report = FromAnsi(scratch.Path()) + L"\\" + FromAnsi(reportName);
    // Deleted first so a report left by an earlier run cannot pass for this one.
    DeleteFileW(report.c_str());
    const UniqueHandle job(CreateJobObjectW(nullptr, nullptr));
    QuietRun run;
    // Every early return gives the defaults: STILL_ACTIVE, an empty report and kNotCounted.
    if (!job) return run;
    StartedProgram program =
        StartedProgram::InJob("Zarvex.exe", L"/scan /quiet /noupdate " + switches + L" /report \"" + report + L"\"",
                              job.get());
    // Generous: a removal of all 33 products waits two seconds for each, by design.
    if (!program.Started() || WaitForSingleObject(program.Process(), 300000) != WAIT_OBJECT_0) return run;
    run.exitCode = program.ExitCode();
    run.report = WideFileBytes(report);
    KeepJsonReport(run.report, reportName);
    // Counted after the main process ended, because programs it started may still be running.
    run.programsStarted = ProgramsStartedIn(job.get());
    return run;
}
