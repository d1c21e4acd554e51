/*
 * Works on path text alone, never the file system. It treats both '\' and '/' as separators,
 * recognizes drive and UNC absolute forms, trims and joins paths, and tests case-insensitive
 * prefixes. It also splits a path at its last separator and fills in %NAME% through a lookup that
 * the caller supplies.
 */
#include "base/wide_paths.h"

#include <windows.h>

namespace {

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

bool IsDriveLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

// Where the last part begins: just after the last separator, or 0.
template <class Text>
std::size_t LastPartStart(const Text& path) {
    // Scanning from the end, the first separator met is the last one; the returned i is one past
    // it, so "C:\x" gives 3 and "x" gives 0.
    for (std::size_t i = path.size(); i > 0; --i) {
        if (path[i - 1] == '\\' || path[i - 1] == '/') return i;
    }
    return 0;
}

}  // namespace

bool IsAbsoluteFolder(const std::wstring& folder) {
    if (folder.size() >= 3 && IsDriveLetter(folder[0]) && folder[1] == L':' && IsSeparator(folder[2])) return true;
    // Rejects the "\\?\" and "\\.\" device forms and a third leading separator; "\\server\share"
    // passes.
    return folder.size() >= 3 && folder[0] == L'\\' && folder[1] == L'\\' && !IsSeparator(folder[2]) &&
           folder[2] != L'?' && folder[2] != L'.';
}

std::wstring WithoutTrailingSeparators(const std::wstring& folder) {
    std::size_t end = folder.size();
    while (end > 0 && IsSeparator(folder[end - 1])) --end;
    // "C:" alone would mean the current folder of drive C.
    if (end == 2 && folder.size() > 2 && folder[1] == L':') return folder.substr(0, 3);
    // Otherwise "C:\A\\" becomes "C:\A", and a text made only of separators becomes empty.
    return folder.substr(0, end);
}

std::wstring JoinPath(const std::wstring& folder, const std::wstring& rest) {
    std::size_t start = 0;
    while (start < rest.size() && IsSeparator(rest[start])) ++start;
    // Both failures give an empty path, so a relative folder such as "Temp" or an empty rest names
    // nothing.
    if (!IsAbsoluteFolder(folder) || start == rest.size()) return {};
    std::size_t end = folder.size();
    while (end > 0 && IsSeparator(folder[end - 1])) --end;
    return folder.substr(0, end) + L"\\" + rest.substr(start);
}

bool SamePathText(const std::wstring& a, const std::wstring& b) {
    // TRUE asks for ordinal comparison ignoring case, without locale rules; texts of different
    // lengths never match.
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

bool IsInsideFolder(const std::wstring& path, const std::wstring& folder) {
    const std::wstring prefix = WithoutTrailingSeparators(folder);
    if (prefix.empty()) return false;
    // A trailing separator ensures "C:\AB" does not count as inside "C:\A"; a drive root such as
    // "C:\" already ends in one.
    const std::wstring within = prefix.back() == L'\\' ? prefix : prefix + L"\\";
    const std::wstring candidate = WithoutTrailingSeparators(path);
    // The path must be strictly longer than the prefix, so the folder itself is not inside.
    return candidate.size() > within.size() && SamePathText(candidate.substr(0, within.size()), within);
}

std::wstring LastPathPart(const std::wstring& path) { return path.substr(LastPartStart(path)); }
std::string LastPathPart(const std::string& path) { return path.substr(LastPartStart(path)); }
std::wstring PathUpToLastPart(const std::wstring& path) { return path.substr(0, LastPartStart(path)); }
std::string PathUpToLastPart(const std::string& path) { return path.substr(0, LastPartStart(path)); }

std::wstring PathBeforeLastPart(const std::wstring& path) {
    const std::size_t start = LastPartStart(path);
    // start-1 is the separator, which is dropped: "A\B\x" gives "A\B".
    return start == 0 ? std::wstring() : path.substr(0, start - 1);
}

std::wstring ExpandedBy(const std::wstring& text, const std::function<std::wstring(const std::wstring&)>& value) {
    std::wstring result;
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] != L'%') {
            result += text[i++];
            continue;
        }
        const std::size_t end = text.find(L'%', i + 1);
        // An unclosed % ends the whole expansion with an empty result, as does a name the lookup
        // leaves empty; "%%" asks value("").
        if (end == std::wstring::npos) return {};
        const std::wstring filled = value(text.substr(i + 1, end - i - 1));
        if (filled.empty()) return {};
        result += filled;
        i = end + 1;
    }
    return result;
}
