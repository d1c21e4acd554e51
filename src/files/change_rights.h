#pragma once
// Who may change a file or folder: a program that the scan starts elevated must be one that only
// administrators could have put there, or any user could run his own code with our rights.
#include <windows.h>

#include <string>
#include <vector>

#include "base/handles.h"

// "someone other than the administrators may change it"; the refusal goes on with who and where.
extern const char kRefusedOthersMayChange[];

// Empty when no one but Administrators, SYSTEM and TrustedInstaller (and runningAdministrator,
// when given) may change what the security descriptor guards: its owner is one of them, and every
// entry of its DACL that applies to the object itself and lets anyone write, add, delete, or
// change its rights or owner, is one of theirs. Otherwise who else may: "S-1-5-32-545 may change
// it". A folder also lets its entries be added to and deleted. A missing owner or DACL lets
// anyone; an entry the program cannot read is counted as anyone's.
std::string OthersWhoMayChange(PSECURITY_DESCRIPTOR descriptor, bool folder, PSID runningAdministrator = nullptr);

// The account that runs the program when it runs elevated, an administrator's own, who may change
// whatever the Administrators may; null otherwise. Wine names this account as every file's owner.
std::vector<BYTE> RunningAdministratorSid();

// The folders from `top` down to the file held (its real path, below top), each opened itself and
// held so that none can be renamed or swapped until this goes, and each, with the file, judged
// through its own handle by OthersWhoMayChange. A refusal names the first one others may change;
// an error, one that could not be opened or read.
struct HeldChain {
    std::vector<UniqueHandle> folders;
    std::string refusal;
    DWORD error = ERROR_SUCCESS;
    bool Trusted() const { return refusal.empty() && error == ERROR_SUCCESS; }
};
HeldChain HoldChangedByAdministratorsOnly(const std::wstring& top, const std::wstring& path, HANDLE file);
