#pragma once
// registry: looking for and deleting keys and values by their exact names, in a chosen view, never
// through a registry link, each act recorded.
#include <windows.h>
#include <string>
#include <vector>

#include "base/acting.h"

// 1-based position of the last occurrence of c in text; 0 when absent.
int LastCharPos(char c, const std::string& text);
bool RegKeyExists(HKEY root, const std::string& keyPath);
// A key check that says why it found nothing: ERROR_SUCCESS when the key is there; a missing-key
// error when it is not; any other error is a key that could not be looked at.
LONG LookForKey(HKEY root, const std::string& keyPath);
// valuePath is "key\value"; split at the last backslash; "key\" names the default value.
bool RegValueExists(HKEY root, const std::string& valuePath);
// Refuses a key directly under the root (no backslash in keyPath).
bool RegDeleteKeyTree(HKEY root, const std::string& keyPath, bool recursive);
bool RegDeleteValuePath(HKEY root, const std::string& valuePath);

// Why a registry deletion was refused, as the scan shows it.
extern const char kRefusedKeyLinkInPath[];  // "a registry link stands in its path"
extern const char kRefusedKeyUnderRoot[];   // "a key straight under a root"
extern const char kRefusedNoKey[];          // "no key named": a value path without a key

// What a deletion did: refused (nothing tried) with why, or tried and whether it worked.
struct RegistryDeletion {
    bool deleted = false;
    std::string refusal;
};
// The two deletions above. The key path is opened a part at a time, each part itself, so a
// registry link before the last part refuses the deletion instead of being followed; a link at the
// last part, or below the key, goes as the link.
RegistryDeletion DeleteRegistryKey(HKEY root, const std::string& keyPath, bool recursive);
RegistryDeletion DeleteRegistryValue(HKEY root, const std::string& valuePath);

// The removal steps: the key with all its subkeys, or the value, when it is there, by the
// deletions above; carried out or planned by acting (base/acting.h) and recorded as
// "HKCU\..." and the like.
RegistryDeletion RemoveKeyTree(HKEY root, const std::string& keyPath, const Acting& acting = kRemoveUnrecorded);
RegistryDeletion RemoveValuePath(HKEY root, const std::string& valuePath, const Acting& acting = kRemoveUnrecorded);
// The same for a value that starts a program (a Run value): deleted only while its data, read
// through the key it is deleted from, names one of these (a program's file name, a folder's name,
// a file's name, each as a whole name of the path: "av.exe" is not in "myav.exe"); otherwise
// refused.
extern const char kRefusedOtherProgram[];  // "its data does not name the product's program, folder or files"
RegistryDeletion RemoveValueNaming(HKEY root, const std::string& valuePath, const std::vector<std::wstring>& names,
                                   const Acting& acting = kRemoveUnrecorded);
// True when the text holds one of the names as a whole name, letters compared without case.
bool TextNamesAny(const std::wstring& text, const std::vector<std::wstring>& names);
// While one lives on this thread, every key the functions here open is opened in that registry view
// (KEY_WOW64_64KEY or KEY_WOW64_32KEY; 0 for the program's own), and `root`, a user's hive held
// open, is named `name` in what they record ("HKU\S-1-5-21-..."). With `hidden`, a path's first
// part under root that name stands for: a hive loaded under HKEY_USERS by a name of ours is
// recorded by what it is ("OFFLINE\HKLM\SOFTWARE\..."), never by our loading name.
class RegistryPlaceScope {
public:
    explicit RegistryPlaceScope(REGSAM view, HKEY root = nullptr, std::wstring name = {}, std::wstring hidden = {});
    ~RegistryPlaceScope();
    RegistryPlaceScope(const RegistryPlaceScope&) = delete;
    RegistryPlaceScope& operator=(const RegistryPlaceScope&) = delete;
    // The view flag to add to every open.
    static REGSAM View();

private:
    friend std::wstring RegistryPathText(HKEY root, const std::wstring& path);
    REGSAM view_;
    HKEY root_;
    std::wstring name_;
    std::wstring hidden_;
    RegistryPlaceScope* outer_;
};
// "HKCU", "HKLM", "HKCR" or "HKU" (or the scope's name for its root) and the path after it.
std::wstring RegistryPathText(HKEY root, const std::wstring& path);

// For setting Windows' own data back (scan/repairs.h): by exact wide names, in the scope's view.
// A value's type and bytes as they are.
struct RegistryValueData {
    DWORD type = REG_NONE;
    std::vector<BYTE> bytes;
};
// ERROR_SUCCESS, or not there, or the system's error.
LONG ReadRegistryValue(HKEY root, const std::wstring& keyPath, const std::wstring& name, RegistryValueData& data);
// A string value's text up to its first NUL (REG_SZ, REG_EXPAND_SZ, unexpanded); a REG_DWORD as its
// number in decimal; empty for anything else.
std::wstring RegistryDataText(const RegistryValueData& data);
// The names of the key's subkeys; ERROR_SUCCESS, not there, or the system's error.
LONG RegistrySubkeyNames(HKEY root, const std::wstring& keyPath, std::vector<std::wstring>& names);
// The key as the system knows it ("\REGISTRY\MACHINE\SOFTWARE\..."), so that one key reached by two
// roads (a view that shares it, say) is acted on once; empty when it cannot be opened.
std::wstring RegistryKeyIdentity(HKEY root, const std::wstring& keyPath);
// The value set to data (or deleted, with data null), the key opened a part at a time as for a
// deletion: a registry link on the way refuses it. Carried out or planned by acting and recorded
// as object, whose path and name the caller fills in.
RegistryDeletion ChangeRegistryValue(HKEY root, const std::wstring& keyPath, const std::wstring& name,
                                     const RegistryValueData* data, const ActedObject& object, const Acting& acting);
// The key with its subkeys, as RemoveKeyTree, by its exact wide path (one straight under a user's
// Classes too: his own .exe key); object as above.
RegistryDeletion RemoveRegistryKeyW(HKEY root, const std::wstring& keyPath, const ActedObject& object,
                                    const Acting& acting);
