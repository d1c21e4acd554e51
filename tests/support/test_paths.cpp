/*
 * File and folder helpers for tests, built on the Win32 API. Each narrow-name function converts
 * its path with FromAnsi and hands it to its wide counterpart, which does the work. ScratchFolder
 * and RemoveTree work together to give a test an emptied folder under Temp and to sweep it away
 * afterwards. Handles are held in UniqueHandle and UniqueFind, so the early returns close them.
 */
#include "support/test_paths.h"

#include <windows.h>

#include "base/handles.h"
#include "base/text_codes.h"
#include "files/folders.h"

// Anything left by an earlier run under the same name is removed first, so the folder starts
// empty.
ScratchFolder::ScratchFolder(const std::string& name) {
    path_ = GetTempFolder() + "zarvex-test-" + name;
    RemoveTree(path_);
    CreateDirectoryA(path_.c_str(), nullptr);
}

ScratchFolder::~ScratchFolder() { RemoveTree(path_); }

// CREATE_ALWAYS replaces any existing file and sharing 0 holds it exclusively while writing.
// Success needs every byte written by the single WriteFile call.
bool WriteWideFile(const std::wstring& path, const std::string& bytes) {
    UniqueHandle file(
        ValidOrNull(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)));
    DWORD written = 0;
    return file && WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
           written == bytes.size();
}

// INVALID_FILE_ATTRIBUTES means the name reaches nothing; a folder is rejected by its directory
// bit.
bool WideFileExists(const std::wstring& path) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool WideFolderExists(const std::wstring& path) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Reads once, at most 256 bytes. Sharing write access lets the file be read while another process
// still has it open for writing. The two angle-bracket strings mark "could not open" and "could
// not read".
std::string WideFileText(const std::wstring& path) {
    UniqueHandle file(ValidOrNull(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                              OPEN_EXISTING, 0, nullptr)));
    if (!file) return "<missing>";
    char buffer[256];
    DWORD read = 0;
    if (!ReadFile(file.get(), buffer, sizeof(buffer), &read, nullptr)) return "<unreadable>";
    return std::string(buffer, read);
}

// Reads 64 KiB at a time until ReadFile reports 0 bytes, which is end of file. A read that fails
// midway returns the bytes gathered so far.
std::string WideFileBytes(const std::wstring& path, bool* present) {
    UniqueHandle file(ValidOrNull(
        CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr)));
    if (present) *present = file != nullptr;
    std::string text;
    char buffer[65536];
    DWORD read = 0;
    while (file && ReadFile(file.get(), buffer, sizeof(buffer), &read, nullptr) && read > 0) text.append(buffer, read);
    return text;
}

bool WriteFileBytes(const std::string& path, const std::string& bytes) {
    return WriteWideFile(FromAnsi(path), bytes);
}

bool FileExists(const std::string& path) { return WideFileExists(FromAnsi(path)); }

bool FolderExists(const std::string& path) { return WideFolderExists(FromAnsi(path)); }

// Depth first: files have their attributes reset to normal before deletion because DeleteFileA
// fails on read-only files. Failures are ignored, so a folder that keeps a file is left in place.
void RemoveTree(const std::string& path) {
    // Guard: only absolute paths on C: and deeper than the drive root.
    if (path.size() < 4 || !(path[0] == 'C' || path[0] == 'c') || path[1] != ':' || path[2] != '\\') return;
    WIN32_FIND_DATAA entry{};
    UniqueFind listing(ValidOrNull(FindFirstFileA((path + "\\*").c_str(), &entry)));
    if (listing) {
        do {
            std::string name = entry.cFileName;
            if (name == "." || name == "..") continue;
            std::string child = path + "\\" + name;
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveTree(child);
            } else {
                SetFileAttributesA(child.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileA(child.c_str());
            }
        } while (FindNextFileA(listing.get(), &entry));
    }
    // The find handle is closed before RemoveDirectoryA, because an open search keeps the folder
    // in use.
    listing.reset();
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    RemoveDirectoryA(path.c_str());
}

// Entries are returned in the order FindNextFileW gives them, subfolders included. A folder that
// cannot be listed gives an empty vector.
std::vector<std::wstring> FilesIn(const std::wstring& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found{};
    UniqueFind find(ValidOrNull(FindFirstFileW((folder + L"\\*").c_str(), &found)));
    for (bool more = find != nullptr; more; more = FindNextFileW(find.get(), &found)) {
        std::wstring name = found.cFileName;
        if (name != L"." && name != L"..") names.push_back(name);
    }
    return names;
}

// FILE_FLAG_BACKUP_SEMANTICS is needed to open a folder. Full sharing lets names that other
// handles hold open still be resolved.
std::wstring FinalPathOf(const std::wstring& path) {
    UniqueHandle handle(ValidOrNull(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr)));
    if (!handle) return {};
    wchar_t buffer[MAX_PATH * 2] = {};
    const DWORD n = GetFinalPathNameByHandleW(handle.get(), buffer, MAX_PATH * 2, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    // A result of 0 is failure, and n at or beyond the buffer size means the buffer was too small
    // and n is the size needed.
    if (n == 0 || n >= MAX_PATH * 2) return {};
    std::wstring real(buffer, n);
    // Drops the "\\?\" prefix, so "\\?\C:\Windows\SysWOW64" becomes "C:\Windows\SysWOW64" and
    // compares against ordinary paths.
    if (real.rfind(L"\\\\?\\", 0) == 0) real = real.substr(4);
    return real;
}

// The length check runs first, so CompareStringA only sees candidates of equal size. Case is
// ignored under the invariant locale.
bool HasLineFolded(const std::vector<std::string>& lines, const std::string& line) {
    for (const std::string& candidate : lines) {
        if (candidate.size() == line.size() &&
            CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, candidate.data(), static_cast<int>(candidate.size()),
                           line.data(), static_cast<int>(line.size())) == CSTR_EQUAL)
            return true;
    }
    return false;
}
