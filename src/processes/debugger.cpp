/*
 * True when either the local or the remote check finds a debugger.
 */
#include "processes/debugger.h"

#include <windows.h>

bool DebuggerAttached() {
    if (IsDebuggerPresent()) return true;
    BOOL remote = FALSE;
    return CheckRemoteDebuggerPresent(GetCurrentProcess(), &remote) && remote;
}
