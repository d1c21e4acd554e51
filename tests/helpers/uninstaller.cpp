// Stands in for a product's uninstaller in the removal tests. Started bare, as an uninstaller is,
// it writes the privileges its token holds to "<its own path>.privileges", one name a line, then
// hands its work to a second process of its own, as many uninstallers do, and ends at once. That
// one takes a while over its work (its only argument, in milliseconds), and writes
// "<its own path>.done" just before it ends.
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::wstring OwnPath() {
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    return self;
}

bool WriteText(const std::wstring& path, const std::string& text) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const BOOL ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
    return ok != FALSE;
}

std::string PrivilegeNames() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return "unreadable\r\n";
    DWORD size = 0;
    GetTokenInformation(token, TokenPrivileges, nullptr, 0, &size);
    std::vector<BYTE> buffer(size ? size : 1);
    std::string names;
    if (GetTokenInformation(token, TokenPrivileges, buffer.data(), size, &size)) {
        const auto* privileges = reinterpret_cast<const TOKEN_PRIVILEGES*>(buffer.data());
        for (DWORD i = 0; i < privileges->PrivilegeCount; ++i) {
            char name[128] = {};
            DWORD length = sizeof(name);
            LUID luid = privileges->Privileges[i].Luid;
            if (LookupPrivilegeNameA(nullptr, &luid, name, &length)) names += std::string(name) + "\r\n";
        }
    } else {
        names = "unreadable\r\n";
    }
    CloseHandle(token);
    return names;
}

}  // namespace

int main(int argc, char** argv) {
    const std::wstring self = OwnPath();
    if (argc > 1) {
        Sleep(static_cast<DWORD>(std::strtoul(argv[1], nullptr, 10)));
        return WriteText(self + L".done", "done") ? 0 : 1;
    }
    if (!WriteText(self + L".privileges", PrivilegeNames())) return 1;
    std::wstring command = L"\"" + self + L"\" 2500";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(self.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started))
        return 1;
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    return 0;
}
