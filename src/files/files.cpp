/*
 * Reads whole files and tests paths. ReadWholeFile opens the file shared for reading and writing,
 * then appends 64 KB reads until one returns zero bytes, throwing on a failed open or read; the
 * existence tests take the path's attributes and split them on the folder flag, the 8-bit form
 * going through FromAnsi to UTF-16 first.
 */
#include "files/files.h"

#include <windows.h>

#include "base/exception.h"
#include "base/handles.h"
#include "base/text_codes.h"

std::string ReadWholeFile(const std::string& path) {
    UniqueHandle file(ValidOrNull(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)));
    if (!file) throw Exception("Cannot open file " + path);
    std::string text;
    char buffer[64 * 1024];
    // Read to the end rather than trusting the size: another writer may change it meanwhile.
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(file.get(), buffer, sizeof(buffer), &read, nullptr)) throw Exception("Cannot read file " + path);
        // Zero bytes read marks the end of the file; only then is the text whole.
        if (read == 0) return text;
        text.append(buffer, read);
    }
}

bool IsExistingFile(const std::string& path) { return IsExistingFile(FromAnsi(path)); }

bool IsExistingFile(const std::wstring& path) {
    if (path.empty()) return false;
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsExistingFolder(const std::wstring& path) {
    if (path.empty()) return false;
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}
