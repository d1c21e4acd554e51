#pragma once
// A name for the native open calls, which take a folder's or key's handle and a name in it: the
// name is counted, so one that holds a NUL (the system allows it; the Win32 calls end names there)
// is passed whole, never cut to another object's name.
#include <windows.h>
#include <winternl.h>

#include <string>

class CountedName {
public:
    CountedName(HANDLE parent, const std::wstring& name, ULONG attributes) : text_(name) {
        counted_.Length = counted_.MaximumLength = static_cast<USHORT>(text_.size() * sizeof(wchar_t));
        counted_.Buffer = text_.data();
        attributes_.Length = sizeof(attributes_);
        attributes_.RootDirectory = parent;
        attributes_.ObjectName = &counted_;
        attributes_.Attributes = attributes;
    }
    CountedName(const CountedName&) = delete;
    CountedName& operator=(const CountedName&) = delete;

    // False for an empty name and for one longer than a counted name can hold.
    bool Valid() const { return !text_.empty() && text_.size() * sizeof(wchar_t) <= 0xFFFE; }
    OBJECT_ATTRIBUTES* Attributes() { return &attributes_; }

private:
    std::wstring text_;
    UNICODE_STRING counted_{};
    OBJECT_ATTRIBUTES attributes_{};
};
