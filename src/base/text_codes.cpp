/*
 * Converts between UTF-16 and either the ANSI code page or UTF-8 by first measuring and then
 * filling, and folds ASCII case by shifting only the 26 letters of one range.
 */
#include "base/text_codes.h"

#include <windows.h>

#include <utility>

namespace {

std::string FromWide(const std::wstring& text, UINT codePage) {
    if (text.empty()) return {};
    const int length = static_cast<int>(text.size());
    // Passing the explicit length rather than -1 converts the whole text, embedded NULs included,
    // and leaves no terminator in the count.
    const int size = WideCharToMultiByte(codePage, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    // A size of 0 means the conversion failed; the result is then empty rather than partial.
    if (size <= 0) return {};
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(codePage, 0, text.data(), length, out.data(), size, nullptr, nullptr);
    return out;
}

std::wstring ToWide(const std::string& text, UINT codePage) {
    if (text.empty()) return {};
    const int length = static_cast<int>(text.size());
    const int size = MultiByteToWideChar(codePage, 0, text.data(), length, nullptr, 0);
    if (size <= 0) return {};
    std::wstring out(static_cast<std::size_t>(size), L'\0');
    // The second call fills exactly the size the first call measured.
    MultiByteToWideChar(codePage, 0, text.data(), length, out.data(), size);
    return out;
}

template <class Text>
Text Folded(Text text, typename Text::value_type from, typename Text::value_type to) {
    for (auto& c : text) {
        // Only from to from+25 moves: with 'A' to 'a', 'Z' (A+25) becomes 'z', while accented
        // letters and digits stay unchanged.
        if (c >= from && c <= from + 25) c = static_cast<typename Text::value_type>(c - from + to);
    }
    return text;
}

}  // namespace

std::string ToAnsi(const std::wstring& text) { return FromWide(text, CP_ACP); }
std::wstring FromAnsi(const std::string& text) { return ToWide(text, CP_ACP); }
std::string ToUtf8(const std::wstring& text) { return FromWide(text, CP_UTF8); }
std::wstring FromUtf8(const std::string& text) { return ToWide(text, CP_UTF8); }

std::string LowerAscii(std::string text) { return Folded(std::move(text), 'A', 'a'); }
std::wstring LowerAscii(std::wstring text) { return Folded(std::move(text), L'A', L'a'); }
std::string UpperAscii(std::string text) { return Folded(std::move(text), 'a', 'A'); }
std::wstring UpperAscii(std::wstring text) { return Folded(std::move(text), L'a', L'A'); }
