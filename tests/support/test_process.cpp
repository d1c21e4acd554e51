/*
 * Runs a copy of the waiter program under a chosen folder and file name, so tests get a live
 * process with exactly that image path. The constructor makes the folder, copies the program,
 * starts it and waits briefly. Running and WaitEnded query the kept handle, and the destructor
 * terminates the process, waits up to five seconds, closes the handle and deletes the copy. When a
 * step fails, construction returns early without storing a handle.
 */
#include "support/test_process.h"

#include <sddl.h>

#include "files/folders.h"

namespace {

// Starts at index 3, which passes over a "C:\" drive root, then makes each prefix that ends before
// a backslash and finally the whole path.
void CreateFolders(const std::string& folder) {
    for (std::size_t i = 3; i <= folder.size(); ++i) {
        if (i == folder.size() || folder[i] == '\\') CreateDirectoryA(folder.substr(0, i).c_str(), nullptr);
    }
}

}  // namespace

WaiterProcess::WaiterProcess(const std::string& folder, const std::string& exeName)
    : WaiterProcess(folder, exeName, 0, std::string()) {}

WaiterProcess::WaiterProcess(const std::string& folder, const std::string& exeName, DWORD creationFlags,
                             const std::string& processSddl) {
    CreateFolders(folder);
    path_ = folder + "\\" + exeName;
    std::string waiter = GetAppFolder() + "zarvex-waiter.exe";
    // A program of this name that a test before ended may hold its file a moment longer.
    for (int tries = 0; !CopyFileA(waiter.c_str(), path_.c_str(), FALSE); ++tries) {
        const DWORD error = GetLastError();
        if ((error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED) || tries == 50) return;
        Sleep(100);
    }
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    std::string command = "\"" + path_ + "\"";
    SECURITY_ATTRIBUTES security{};
    security.nLength = sizeof(security);
    // The SDDL is optional, and an invalid one stops construction before any process starts. The
    // converted descriptor is freed once CreateProcessA has used it.
    if (!processSddl.empty() &&
        !ConvertStringSecurityDescriptorToSecurityDescriptorA(processSddl.c_str(), SDDL_REVISION_1,
                                                              &security.lpSecurityDescriptor, nullptr)) {
        return;
    }
    // CreateProcessA may write into the command-line buffer, so it gets the writable data of a
    // local string. The process starts in its own folder.
    BOOL created = CreateProcessA(path_.c_str(), command.data(), processSddl.empty() ? nullptr : &security, nullptr,
                                  FALSE, creationFlags, nullptr, folder.c_str(), &startup, &info);
    if (security.lpSecurityDescriptor) LocalFree(security.lpSecurityDescriptor);
    if (!created) return;
    CloseHandle(info.hThread);
    process_ = info.hProcess;
    id_ = info.dwProcessId;
    // A suspended process cannot reach input idle, so the wait and pause are skipped for it.
    if (creationFlags & CREATE_SUSPENDED) return;
    // Let the new process appear in snapshots with its image path readable.
    WaitForInputIdle(process_, 2000);
    Sleep(50);
}

WaiterProcess::~WaiterProcess() {
    if (process_) {
        if (Running()) TerminateProcess(process_, 0);
        WaitForSingleObject(process_, 5000);
        CloseHandle(process_);
    }
    if (!path_.empty()) DeleteFileA(path_.c_str());
}

// A zero-timeout wait that times out means the process is still alive; with no handle the result
// is false.
bool WaiterProcess::Running() const {
    return process_ && WaitForSingleObject(process_, 0) == WAIT_TIMEOUT;
}

// Without a process handle this counts as ended and returns true at once.
bool WaiterProcess::WaitEnded(DWORD timeoutMs) const {
    return !process_ || WaitForSingleObject(process_, timeoutMs) == WAIT_OBJECT_0;
}
