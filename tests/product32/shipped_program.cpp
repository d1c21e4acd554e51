/*
 * Starts the shipped program from its fixed path and judges one run: whether it is still alive
 * with a window that answers, and whether Wine's crash box is up.
 */
#include "product32/shipped_program.h"

#include <tlhelp32.h>

#include "base/handles.h"

std::wstring ShippedProgramPath() { return L"C:\\zarvex\\product32\\Zarvex.exe"; }

StartedProgram StartShipped(const std::wstring& arguments) {
    return StartedProgram::At(ShippedProgramPath(), arguments);
}

bool RunsAndAnswers(const StartedProgram& run, HWND window) {
    DWORD_PTR result = 0;
    // WaitExit(0) gives STILL_ACTIVE only while the process lives. SMTO_ABORTIFHUNG fails at once
    // on a hung thread and otherwise waits up to 30 s for WM_NULL to be handled.
    return run.WaitExit(0) == STILL_ACTIVE && IsWindow(window) &&
           SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 30000, &result) != 0;
}

bool CrashBoxShown() {
    if (FindWindowW(nullptr, L"Program Error")) return true;
    UniqueHandle snapshot(ValidOrNull(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0)));
    if (!snapshot) return false;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    // Any process named winedbg.exe counts, in any letter case. A failed snapshot counts as no
    // crash box.
    for (BOOL more = Process32FirstW(snapshot.get(), &entry); more; more = Process32NextW(snapshot.get(), &entry)) {
        if (lstrcmpiW(entry.szExeFile, L"winedbg.exe") == 0) return true;
    }
    return false;
}
