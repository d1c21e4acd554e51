#pragma once
// What the user ticked, taken from the window when a scan starts; the scan reads only this.
#include <string>

#include "scan/choice_counts.h"

struct ScanChoices {
    bool options[kOptionCount + 1] = {};  // [N] is option box N (1 to 7); [0] unused
    bool products[kProductCount] = {};    // by check-list index (0 to 32)
    bool detectOnly = false;              // look and plan, change nothing
    // The options that clean a user's own folders and MUICache clean every user's (where the scan
    // reaches every user: elevated); otherwise the running user's only.
    bool cleanEveryUser = false;
    // The root of a Windows that is not running (/offline): the scan reaches that installation
    // alone (users/offline_installation.h). Empty: the running Windows.
    std::wstring offlineRoot;
    // /repair: the settings that name no program (policy locks, a loopback proxy) are set back
    // too, where no policy sets them and the machine is joined to no domain; otherwise reported.
    bool repairSettings = false;
};
