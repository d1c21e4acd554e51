/*
 * Describes the link traps laid for the tests, checks that they are in place and gives tests
 * changes to the environment and shell folders that undo themselves. TrapsLaid and BystanderFiles
 * build their paths on kTraps, the profile folder and the native Program Files. RestoreBystanders
 * recreates the bystander folders before their files. ScopedVariable and ScopedShellFolder read
 * the current setting in their constructor, set the new one, and in their destructor put the old
 * one back or remove it.
 */
#include "support/traps.h"

#include <shlobj.h>

#include "files/folders.h"
#include "users/user_hives.h"

const std::wstring kTraps = L"C:\\zarvex-traps";
const char kTrapsNotLaid[] = "traps not laid: run tests/traps/make_traps.sh for this build";

namespace {

const wchar_t kShellFolders[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";

// Relative to kTraps, each laid as "kept\n".
const wchar_t* const kBystanders[] = {
    L"\\bystander\\kept.txt", L"\\bystander\\kept.exe", L"\\bystander-file.txt", L"\\bystander-file.exe",
    L"\\bystander-parent\\product\\kept.txt", L"\\data-elsewhere\\Logs\\kept.txt",
};

// True only when the attributes can be read and carry the reparse-point bit. The failure value
// INVALID_FILE_ATTRIBUTES has every bit set, so it is tested first, or a missing path would count
// as a link.
bool IsLink(const std::wstring& path) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

}  // namespace

std::wstring DocumentsLinkInProfile() {
    return GetSpecialFolderW(CSIDL_PROFILE) + L"\\AppData\\Local\\zarvex-documents-link";
}

std::wstring FileLinksInProfile() {
    return GetSpecialFolderW(CSIDL_PROFILE) + L"\\AppData\\Local\\Temp\\zarvex-links";
}

bool TrapsLaid() {
    for (const wchar_t* link : {L"\\links\\dir-link", L"\\links\\parent-link", L"\\links\\empty-link",
                                L"\\windows-link-holder\\windows-link", L"\\swapped\\Antispyware PRO XP\\Data"}) {
        if (!IsLink(kTraps + link)) return false;
    }
    // Laid in the native Program Files, which a 32-bit program names "Program Files (x86)".
    const std::wstring programFiles = ProgramFilesFolder(MachineViews().front());
    // The Program Files entry zarvex-file-link-product and the profile's file-link.txt are checked
    // only for existence, not as links.
    return IsLink(DocumentsLinkInProfile()) && WideFolderExists(kTraps + L"\\data-elsewhere\\Logs") &&
           WideFileExists(FileLinksInProfile() + L"\\file-link.txt") &&
           IsLink(programFiles + L"\\zarvex-linked-product") &&
           WideFolderExists(programFiles + L"\\zarvex-file-link-product");
}

std::vector<std::wstring> BystanderFiles() {
    std::vector<std::wstring> files;
    for (const wchar_t* name : kBystanders) files.push_back(kTraps + name);
    return files;
}

void RestoreBystanders() {
    for (const wchar_t* folder : {L"\\bystander", L"\\bystander-parent", L"\\bystander-parent\\product",
                                  L"\\data-elsewhere", L"\\data-elsewhere\\Logs"}) {
        // Parents come before their children in the list, so each folder's parent already exists.
        // The failure CreateDirectoryW gives for a folder that is already there is ignored.
        CreateDirectoryW((kTraps + folder).c_str(), nullptr);
    }
    for (const std::wstring& file : BystanderFiles()) {
        // Resets the attributes of a bystander that a run left read-only or hidden. Only a missing
        // file is written again, so an existing file keeps its contents.
        SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (!WideFileExists(file)) WriteWideFile(file, "kept\n");
    }
}

ScopedVariable::ScopedVariable(const wchar_t* name, const wchar_t* value) : name_(name) {
    wchar_t buffer[32768];
    DWORD n = GetEnvironmentVariableW(name, buffer, 32768);
    // The call returns 0 when the variable is absent, and a size of 32768 or more when it did not
    // fit. An empty variable also gives 0, so it is removed afterwards rather than restored empty.
    hadValue_ = n > 0 && n < 32768;
    if (hadValue_) previous_.assign(buffer, n);
    SetEnvironmentVariableW(name, value);
}

// A null value deletes the variable, which undoes a variable that did not exist before.
ScopedVariable::~ScopedVariable() { SetEnvironmentVariableW(name_.c_str(), hadValue_ ? previous_.c_str() : nullptr); }

ScopedShellFolder::ScopedShellFolder(const wchar_t* name, const std::wstring& path) : name_(name) {
    HKEY raw = nullptr;
    RegCreateKeyExW(HKEY_CURRENT_USER, kShellFolders, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &raw, nullptr);
    key_.reset(raw);
    wchar_t buffer[MAX_PATH] = {};
    // Leaves the last character of the zeroed buffer out of the read, so previous_ always finds a
    // terminator even when the stored data has none.
    DWORD size = sizeof(buffer) - sizeof(wchar_t);
    // Keeps the value's own type, so REG_SZ or REG_EXPAND_SZ is written back as it was.
    had_ = RegQueryValueExW(raw, name, nullptr, &type_, reinterpret_cast<BYTE*>(buffer), &size) == ERROR_SUCCESS;
    previous_ = buffer;
    // The size counts the terminating null.
    RegSetValueExW(raw, name, 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                   static_cast<DWORD>((path.size() + 1) * sizeof(wchar_t)));
}

ScopedShellFolder::~ScopedShellFolder() {
    if (had_) {
        RegSetValueExW(key_.get(), name_, 0, type_, reinterpret_cast<const BYTE*>(previous_.c_str()),
                       static_cast<DWORD>((previous_.size() + 1) * sizeof(wchar_t)));
    } else {
        RegDeleteValueW(key_.get(), name_);
    }
}
