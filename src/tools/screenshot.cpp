// zarvex-screenshot <window title> <out.png> [wait seconds] [scan]
// Waits for a visible top-level window with that title and saves what it shows on screen as a PNG.
// With "scan" it first clicks the main window's scan picture and waits for the scan to end.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tools/window_png.h"
#include "ui/main_form.h"

namespace {

HWND ChildWithId(HWND window, int id) {
    std::pair<int, HWND> search{id, nullptr};
    EnumChildWindows(
        window,
        [](HWND child, LPARAM found) -> BOOL {
            auto* search = reinterpret_cast<std::pair<int, HWND>*>(found);
            if (GetDlgCtrlID(child) != search->first) return TRUE;
            search->second = child;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.second;
}

// Clicks the scan picture as a user does, and waits until the scan has ended: the Settings page's
// product list is locked while a scan runs and free again after it. False after the limit.
bool ScanAndWait(HWND window, int limitSeconds) {
    HWND picture = ChildWithId(window, kImage2Id);
    if (!picture) return false;
    const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(limitSeconds) * 1000;
    auto scanning = [window] {
        HWND products = ChildWithId(window, kCheckListBox1Id);  // built once the window has painted
        return products && !IsWindowEnabled(products);
    };
    bool started = false;
    while (!started && GetTickCount64() < end) {
        // The window takes no scan before its Settings page is built: click again until one starts.
        SendMessageA(picture, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 10));
        SendMessageA(picture, WM_LBUTTONUP, 0, MAKELPARAM(20, 10));
        for (int i = 0; i < 20 && !started; ++i) {
            Sleep(100);
            started = scanning();
        }
    }
    while (started && GetTickCount64() < end) {
        Sleep(200);
        if (!scanning()) return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: zarvex-screenshot <window title> <out.png> [wait seconds]\n");
        return 2;
    }
    int waitSeconds = argc > 3 ? std::atoi(argv[3]) : 30;
    HWND window = nullptr;
    for (int i = 0; i < waitSeconds * 10 && !window; ++i) {
        window = FindWindowA(nullptr, argv[1]);
        if (!window || !IsWindowVisible(window)) {
            window = nullptr;
            Sleep(100);
        }
    }
    if (!window) {
        std::fprintf(stderr, "no visible window \"%s\"\n", argv[1]);
        return 1;
    }
    if (argc > 4 && std::strcmp(argv[4], "scan") == 0 && !ScanAndWait(window, waitSeconds)) {
        std::fprintf(stderr, "the scan did not end within %d s\n", waitSeconds);
        return 1;
    }
    SetForegroundWindow(window);
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_FRAME);
    Sleep(700);

    if (!SaveWindowPng(window, argv[2])) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    RECT rect{};
    GetWindowRect(window, &rect);
    int width = rect.right - rect.left, height = rect.bottom - rect.top;
    std::printf("%s %dx%d\n", argv[2], width, height);
    return 0;
}
