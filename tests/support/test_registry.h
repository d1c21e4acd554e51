#pragma once
#include <windows.h>
#include <string>

// view: KEY_WOW64_64KEY to reach a key as itself from a 32-bit test program, which Wine would
// otherwise take into the key's Wow6432Node wherever it has one (a hive built for a test, say).
// Creates root\path (and its parents); true on success.
bool CreateKey(HKEY root, const std::string& path, REGSAM view = 0);
// Sets a string value (empty name = default value) on root\path, creating the key.
bool SetStringValue(HKEY root, const std::string& path, const std::string& name, const std::string& data,
                    REGSAM view = 0);
bool KeyExists(HKEY root, const std::string& path, REGSAM view = 0);
bool ValueExists(HKEY root, const std::string& path, const std::string& name);
// Deletes root\path with its subkeys; refuses paths with fewer than two components.
void DeleteKeyTree(HKEY root, const std::string& path, REGSAM view = 0);
// The system's full name of the existing HKEY_LOCAL_MACHINE key machinePath as this program
// reaches it ("\REGISTRY\MACHINE\SOFTWARE\WOW6432Node\..." for a 32-bit program on 64-bit
// Windows); empty when it cannot be opened.
std::wstring MachineKeyName(const std::string& machinePath);
// A volatile registry link at root\path (its parents created) to the HKEY_LOCAL_MACHINE key
// machinePath as this program reaches it, which must exist; true on success.
bool CreateMachineLinkKey(HKEY root, const std::string& path, const std::string& machinePath);
// root\path made, then closed to reading by its own security (Everyone denied KEY_READ), as a
// user can close his own keys to Administrators and SYSTEM. Opened again and deleted at the end.
class UnreadableKey {
public:
    UnreadableKey(HKEY root, std::string path);
    ~UnreadableKey();
    UnreadableKey(const UnreadableKey&) = delete;
    UnreadableKey& operator=(const UnreadableKey&) = delete;
    // False when the key could not be made or closed.
    bool Closed() const { return closed_; }

private:
    bool SetSecurity(const wchar_t* sddl);
    HKEY root_;
    std::string path_;
    bool closed_ = false;
};
