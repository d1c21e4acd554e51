#include "files/change_rights.h"

#include <sddl.h>

#include "base/text_codes.h"
#include "base/wide_paths.h"
#include "files/exact_deletion.h"

const char kRefusedOthersMayChange[] = "someone other than the administrators may change it";

namespace {

// NT SERVICE\TrustedInstaller, which owns the system's own files.
const wchar_t kTrustedInstaller[] = L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";

bool IsWellKnown(PSID sid, WELL_KNOWN_SID_TYPE type) {
    BYTE buffer[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof(buffer);
    return CreateWellKnownSid(type, nullptr, buffer, &size) && EqualSid(sid, buffer);
}

bool IsTrustedInstaller(PSID sid) {
    PSID installer = nullptr;
    if (!ConvertStringSidToSidW(kTrustedInstaller, &installer)) return false;
    const bool same = EqualSid(sid, installer) != FALSE;
    LocalFree(installer);
    return same;
}

bool IsAdministration(PSID sid, PSID runningAdministrator) {
    return sid && IsValidSid(sid) &&
           (IsWellKnown(sid, WinBuiltinAdministratorsSid) || IsWellKnown(sid, WinLocalSystemSid) ||
            IsTrustedInstaller(sid) || (runningAdministrator && EqualSid(sid, runningAdministrator)));
}

std::string SidText(PSID sid) {
    LPWSTR text = nullptr;
    if (!sid || !IsValidSid(sid) || !ConvertSidToStringSidW(sid, &text)) return "an unreadable account";
    std::string result = ToAnsi(text);
    LocalFree(text);
    return result;
}

// The rights that change a file, or what a folder holds: write or append (for a folder, add files
// or folders, a DLL or ".local" beside the program among them), delete, and the rights and owner.
ACCESS_MASK ChangingRights(bool folder) {
    ACCESS_MASK rights = FILE_WRITE_DATA | FILE_APPEND_DATA | DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE |
                         GENERIC_ALL;
    if (folder) rights |= FILE_DELETE_CHILD;
    return rights;
}

}  // namespace

std::string OthersWhoMayChange(PSECURITY_DESCRIPTOR descriptor, bool folder, PSID runningAdministrator) {
    if (!descriptor || !IsValidSecurityDescriptor(descriptor)) return "its security cannot be read";
    PSID owner = nullptr;
    BOOL defaulted = FALSE;
    if (!GetSecurityDescriptorOwner(descriptor, &owner, &defaulted) || !owner) return "it has no owner";
    // The owner may always change the rights, and so everything else.
    if (!IsAdministration(owner, runningAdministrator)) return SidText(owner) + " owns it";
    BOOL present = FALSE;
    PACL dacl = nullptr;
    if (!GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted)) return "its security cannot be read";
    if (!present || !dacl) return "it has no access list, so anyone may";
    ACL_SIZE_INFORMATION size{};
    if (!GetAclInformation(dacl, &size, sizeof(size), AclSizeInformation)) return "its security cannot be read";
    const ACCESS_MASK changing = ChangingRights(folder);
    for (DWORD i = 0; i < size.AceCount; ++i) {
        void* raw = nullptr;
        if (!GetAce(dacl, i, &raw)) return "its security cannot be read";
        const auto* header = static_cast<const ACE_HEADER*>(raw);
        // Denials only take away; an entry only for what is created inside does not apply here.
        if (header->AceType == ACCESS_DENIED_ACE_TYPE || header->AceType == ACCESS_DENIED_CALLBACK_ACE_TYPE ||
            header->AceType == ACCESS_DENIED_OBJECT_ACE_TYPE || header->AceType == ACCESS_DENIED_CALLBACK_OBJECT_ACE_TYPE ||
            header->AceType == SYSTEM_AUDIT_ACE_TYPE || header->AceType == SYSTEM_MANDATORY_LABEL_ACE_TYPE)
            continue;
        if (header->AceFlags & INHERIT_ONLY_ACE) continue;
        // Allowing entries with a SID right after the mask; any other kind is read as anyone's.
        const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(raw);
        if ((allowed->Mask & changing) == 0) continue;
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE && header->AceType != ACCESS_ALLOWED_CALLBACK_ACE_TYPE)
            return "an access entry it cannot read may let anyone";
        const PSID sid = const_cast<DWORD*>(&allowed->SidStart);
        if (!IsAdministration(sid, runningAdministrator)) return SidText(sid) + " may change it";
    }
    return {};
}

std::vector<BYTE> RunningAdministratorSid() {
    HANDLE raw = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw)) return {};
    const UniqueHandle token(raw);
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    if (!GetTokenInformation(token.get(), TokenElevation, &elevation, sizeof(elevation), &size) ||
        !elevation.TokenIsElevated)
        return {};
    GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
    std::vector<BYTE> user(size);
    if (size == 0 || !GetTokenInformation(token.get(), TokenUser, user.data(), size, &size)) return {};
    const PSID sid = reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid;
    return std::vector<BYTE>(static_cast<BYTE*>(sid), static_cast<BYTE*>(sid) + GetLengthSid(sid));
}

namespace {

constexpr DWORD kOpenEntryItself = FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS;

// Its owner and DACL, read through the handle; the system's error when they cannot be.
std::string JudgedThrough(HANDLE handle, bool folder, PSID runningAdministrator, DWORD& error) {
    const SECURITY_INFORMATION wanted = OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
    DWORD needed = 0;
    GetKernelObjectSecurity(handle, wanted, nullptr, 0, &needed);
    if (needed == 0) {
        error = GetLastError();
        return {};
    }
    std::vector<BYTE> buffer(needed);
    if (!GetKernelObjectSecurity(handle, wanted, buffer.data(), needed, &needed)) {
        error = GetLastError();
        return {};
    }
    return OthersWhoMayChange(buffer.data(), folder, runningAdministrator);
}

}  // namespace

HeldChain HoldChangedByAdministratorsOnly(const std::wstring& top, const std::wstring& path, HANDLE file) {
    HeldChain chain;
    const std::wstring topFolder = WithoutTrailingSeparators(top);
    if (topFolder.empty() || !IsInsideFolder(path, topFolder) || SamePathText(path, topFolder)) {
        chain.refusal = std::string(kRefusedOthersMayChange) + " (it lies outside " + ToAnsi(topFolder) + ")";
        return chain;
    }
    std::vector<BYTE> running = RunningAdministratorSid();
    const PSID administrator = running.empty() ? nullptr : running.data();
    auto refuse = [&](const std::wstring& where, const std::string& who) {
        chain.refusal = std::string(kRefusedOthersMayChange) + " (" + ToAnsi(where) + ": " + who + ")";
    };
    // Each folder from the top down, opened itself: shared for reading and writing but not for
    // deleting, so that it cannot be renamed away while the program starts.
    std::wstring folder = topFolder;
    for (std::size_t at = topFolder.size();;) {
        UniqueHandle held(ValidOrNull(CreateFileW(folder.c_str(), READ_CONTROL | FILE_READ_ATTRIBUTES,
                                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                                  kOpenEntryItself, nullptr)));
        if (!held) {
            chain.error = GetLastError();
            return chain;
        }
        if (!SamePathText(RealPathOfHandle(held.get()), folder)) {
            refuse(folder, kRefusedLinkInPath);
            return chain;
        }
        const std::string who = JudgedThrough(held.get(), true, administrator, chain.error);
        if (chain.error != ERROR_SUCCESS) return chain;
        if (!who.empty()) {
            refuse(folder, who);
            return chain;
        }
        chain.folders.push_back(std::move(held));
        const std::size_t next = path.find(L'\\', at + 1);
        if (next == std::wstring::npos) break;
        folder = path.substr(0, next);
        at = next;
    }
    const std::string who = JudgedThrough(file, false, administrator, chain.error);
    if (chain.error == ERROR_SUCCESS && !who.empty()) refuse(path, who);
    return chain;
}
