#pragma once
// Whether the program is a 32-bit one on 64-bit Windows, where the system redirects System32 and
// the registry: files, the registry and users all ask.
#include <windows.h>

inline bool RunsUnderWow64() {
    BOOL wow64 = FALSE;
    return IsWow64Process(GetCurrentProcess(), &wow64) && wow64;
}
