// A shell library whose Recycle Bin calls answer as a shell that cannot empty the bin: emptying
// fails, and the query tells what ZARVEX_FAKE_BIN_ITEMS says is left ("fail": the query fails too).
#include <windows.h>
#include <shellapi.h>

#include <cstdlib>

extern "C" HRESULT WINAPI FakeEmptyRecycleBin(HWND, LPCSTR, DWORD) { return HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED); }

extern "C" HRESULT WINAPI FakeQueryRecycleBin(LPCSTR, SHQUERYRBINFO* info) {
    char items[32] = {};
    const DWORD n = GetEnvironmentVariableA("ZARVEX_FAKE_BIN_ITEMS", items, sizeof items);
    if (n == 0 || n >= sizeof items || lstrcmpA(items, "fail") == 0) return E_FAIL;
    info->i64NumItems = std::atoll(items);
    info->i64Size = info->i64NumItems * 100;
    return S_OK;
}
