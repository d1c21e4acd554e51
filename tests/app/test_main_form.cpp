// The main window as built: controls, geometry, captions, fonts, initial state, page switching.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app_test_support.h"
#include "scan/settings_items.h"
#include "ui/about_form.h"
#include "ui/check_list.h"
#include "ui/controls.h"
#include "ui/main_form.h"
#include "ui/result_rows.h"

namespace {

// Builds a new main window for every test. The FileBesideProgram member is constructed before
// SetUp runs, so it is in place while the form is built.
class MainFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitControlsOnce();
        form = std::make_unique<TForm1>();
        // A fatal assertion in SetUp skips the test body, so no test runs against a window that
        // failed to be created.
        ASSERT_TRUE(IsWindow(form->Handle()));
    }
    // Destroys the window inside the test's own span, so anything that goes wrong while it is torn
    // down is reported against this test.
    void TearDown() override { form.reset(); }

    FileBesideProgram noReadMe{"ReadMe.txt"};
    std::unique_ptr<TForm1> form;
};

// Each edge is scaled on its own, so the expected width is Scaled(left + width) - Scaled(left) and
// can differ by a pixel from Scaled(width). For example, Table(0, 112, 505, 329) gives the right
// edge Scaled(505) and the bottom edge Scaled(441).
RECT Table(int left, int top, int width, int height) {
    return RECT{Scaled(left), Scaled(top), Scaled(left + width), Scaled(top + height)};
}

// Writes the rectangle as "left,top WxH", so a failed EXPECT_EQ shows all four numbers in one
// message. For example, {0, 112, 505, 441} becomes "0,112 505x329".
std::string Describe(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.right - r.left) + "x" +
           std::to_string(r.bottom - r.top);
}

// Returns the font the control reports through WM_GETFONT. A control that reports none yields a
// zeroed LOGFONTA, so its face name is empty and the callers' comparisons fail instead of reading
// from a null handle.
LOGFONTA FontOf(HWND control) {
    LOGFONTA font{};
    auto handle = reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0));
    if (handle) GetObjectA(handle, sizeof(font), &font);
    return font;
}

TEST_F(MainFormTest, WindowIsCentredWithItsCaptionAndClientSize) {
    EXPECT_EQ(WindowText(form->Handle()), "Zarvex");
    EXPECT_EQ(ClassOf(form->Handle()), "TForm1");
    RECT client{};
    GetClientRect(form->Handle(), &client);
    // The client size is given in design units and scaled, so the same expectation holds at any
    // DPI.
    EXPECT_EQ(client.right, Scaled(505));
    EXPECT_EQ(client.bottom, Scaled(462));
    RECT outer{};
    GetWindowRect(form->Handle(), &outer);
    // The window's midpoint is compared to the screen's midpoint with a tolerance of one pixel,
    // because halving an odd size with integer division can be off by one.
    EXPECT_NEAR((outer.left + outer.right) / 2, GetSystemMetrics(SM_CXSCREEN) / 2, 1);
    EXPECT_NEAR((outer.top + outer.bottom) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 1);
    EXPECT_FALSE(IsWindowVisible(form->Handle())) << "shown only by the program entry, after FormCreate";
}

// Both windows have a sizing frame around their client areas, and keep their size when the
// frame is dragged.
TEST(FormFrame, OuterSizesAtNinetySixDpiAndNoResizing) {
    // The session sets 96 DPI at its start, whatever a killed run left: a skip would hide the case.
    ASSERT_EQ(ScreenDpi(), 96) << "the outer sizes are those of a 96-DPI screen";
    // This test builds its own windows outside the fixture, so it calls the same setup the
    // fixture's SetUp calls.
    InitControlsOnce();
    FileBesideProgram noReadMe("ReadMe.txt");
    TForm1 form;
    TForm2 about(form.Handle());
    struct Row {
        const char* name;
        HWND window;
        int width, height;
    };
    // At 96 DPI the main window's frame adds 513 - 505 = 8 pixels across and 508 - 462 = 46 pixels
    // down to the client size checked in the first test.
    for (const Row& row : {Row{"TForm1", form.Handle(), 513, 508}, Row{"TForm2", about.Handle(), 457, 356}}) {
        SCOPED_TRACE(row.name);
        RECT outer{};
        GetWindowRect(row.window, &outer);
        EXPECT_EQ(outer.right - outer.left, row.width);
        EXPECT_EQ(outer.bottom - outer.top, row.height);
        MINMAXINFO limits{};
        // The message is sent directly with a zeroed MINMAXINFO, so only the window procedure
        // fills in the track sizes. When the minimum and maximum both equal the outer size,
        // dragging the frame cannot change it.
        SendMessageA(row.window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
        EXPECT_EQ(limits.ptMinTrackSize.x, row.width);
        EXPECT_EQ(limits.ptMinTrackSize.y, row.height);
        EXPECT_EQ(limits.ptMaxTrackSize.x, row.width);
        EXPECT_EQ(limits.ptMaxTrackSize.y, row.height);
    }
}

// The icon drawn at its own size on a white ground, pixel by pixel.
std::vector<DWORD> DrawnIcon(HICON icon, int size) {
    BITMAPINFO info{};
    // A negative height makes the DIB top-down, so pixel row 0 is the top of the icon and the
    // vector reads in screen order.
    info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), size, -size, 1, 32, BI_RGB};
    void* bits = nullptr;
    HBITMAP canvas = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    // Returns an empty vector when the bitmap cannot be made; the caller asserts against that.
    if (!canvas) return {};
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, canvas);
    auto* pixels = static_cast<DWORD*>(bits);
    // The ground is filled white first, so the icon's transparent pixels stay white and two
    // drawings of the same image compare equal.
    std::fill(pixels, pixels + size * size, 0x00FFFFFFu);
    DrawIconEx(dc, 0, 0, icon, size, size, 0, nullptr, DI_NORMAL);
    // Flushes GDI's queued drawing so that it has reached the bits before they are read through
    // the raw pointer.
    GdiFlush();
    std::vector<DWORD> drawn(pixels, pixels + size * size);
    // The original bitmap is selected back in before the DC and the canvas are deleted, because a
    // bitmap still selected into a DC cannot be deleted.
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(canvas);
    return drawn;
}

// Both windows' captions show the program icon's own small image: the one the class would have
// made from the icon resource had it been given none.
TEST(FormIcon, CaptionShowsTheIconResourcesSmallImage) {
    InitControlsOnce();
    FileBesideProgram noReadMe("ReadMe.txt");
    TForm1 form;
    TForm2 about(form.Handle());
    const int size = GetSystemMetrics(SM_CXSMICON);
    for (HWND window : {form.Handle(), about.Handle()}) {
        SCOPED_TRACE(ClassOf(window));
        auto small = reinterpret_cast<HICON>(GetClassLongPtrA(window, GCLP_HICONSM));
        auto large = reinterpret_cast<HICON>(GetClassLongPtrA(window, GCLP_HICON));
        ASSERT_NE(small, nullptr);
        ASSERT_NE(large, nullptr);
        ICONINFO parts{};
        // GetIconInfo hands back its own copies of the mask and colour bitmaps. They are deleted
        // as soon as the mask's width has been read, and the colour bitmap is deleted only if
        // there is one.
        ASSERT_TRUE(GetIconInfo(small, &parts));
        BITMAP mask{};
        GetObjectA(parts.hbmMask, sizeof(mask), &mask);
        if (parts.hbmColor) DeleteObject(parts.hbmColor);
        DeleteObject(parts.hbmMask);
        EXPECT_EQ(mask.bmWidth, size) << "made at the small size, not shrunk when drawn";
        // LR_COPYFROMRESOURCE makes CopyImage go back to the icon resource and take the image that
        // best fits the small size, instead of stretching the large bitmap. The result is the
        // reference image the class icon is compared against.
        auto made = static_cast<HICON>(CopyImage(large, IMAGE_ICON, size, GetSystemMetrics(SM_CYSMICON), LR_COPYFROMRESOURCE));
        ASSERT_NE(made, nullptr);
        const std::vector<DWORD> expected = DrawnIcon(made, size);
        DestroyIcon(made);
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(DrawnIcon(small, size), expected);
        // This guards against both drawings being blank, which would also make them equal.
        EXPECT_NE(DrawnIcon(small, size), std::vector<DWORD>(expected.size(), 0x00FFFFFFu)) << "it draws something";
    }
}

TEST_F(MainFormTest, EveryControlHasItsKindParentAndRectangle) {
    struct Row {
        const char* name;
        HWND control;
        HWND parent;
        const char* kind;
        RECT rect;
    };
    // The option boxes are listed from top to bottom, so sCheckBox1 comes last, at top 206.
    const Row rows[] = {
        {"Image1", form->Image1, form->Handle(), "TImage", Table(0, 0, 505, 105)},
        {"Image3", form->Image3, form->Image1, "TImage", Table(416, 0, 73, 65)},
        {"PageControl1", form->PageControl1, form->Handle(), WC_TABCONTROLA, Table(0, 112, 505, 329)},
        {"StatusBar1", form->StatusBar1, form->Handle(), STATUSCLASSNAMEA, Table(0, 443, 505, 19)},
        {"Bevel2", form->Bevel2, form->TabSheet1, "Static", Table(0, 8, 497, 9)},
        {"ListView1", form->ListView1, form->TabSheet1, WC_LISTVIEWA, Table(0, 32, 497, 209)},
        {"Image2", form->Image2, form->TabSheet1, "TImage", Table(0, 248, 201, 41)},
        {"Bevel1", form->Bevel1, form->TabSheet2, "Static", Table(0, 8, 497, 9)},
        {"CheckListBox1", form->CheckListBox1, form->TabSheet2, WC_LISTVIEWA, Table(264, 64, 201, 225)},
        // Each option box carries its caption, up to the check list, which stands to the right for it.
        {"sCheckBox2", form->sCheckBox[2], form->TabSheet2, "Button", Table(24, 60, 238, 16)},
        {"sCheckBox3", form->sCheckBox[3], form->TabSheet2, "Button", Table(24, 84, 238, 16)},
        {"sCheckBox4", form->sCheckBox[4], form->TabSheet2, "Button", Table(24, 108, 238, 16)},
        {"sCheckBox5", form->sCheckBox[5], form->TabSheet2, "Button", Table(24, 132, 238, 16)},
        {"sCheckBox6", form->sCheckBox[6], form->TabSheet2, "Button", Table(24, 156, 238, 16)},
        {"sCheckBox7", form->sCheckBox[7], form->TabSheet2, "Button", Table(24, 182, 238, 16)},
        {"sCheckBox1", form->sCheckBox[1], form->TabSheet2, "Button", Table(24, 206, 238, 16)},
        {"Bevel3", form->Bevel3, form->TabSheet3, "Static", Table(0, 8, 497, 9)},
        {"Memo1", form->Memo1, form->TabSheet3, "Edit", Table(0, 56, 497, 249)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // An ASSERT inside the loop ends the whole test at the first missing control, since the
        // later checks on a null handle would mean nothing.
        ASSERT_TRUE(IsWindow(row.control));
        EXPECT_EQ(GetParent(row.control), row.parent);
        // System class names are compared without regard to case, and the actual class is printed
        // when they differ.
        EXPECT_EQ(lstrcmpiA(ClassOf(row.control).c_str(), row.kind), 0) << ClassOf(row.control);
        EXPECT_EQ(Describe(RectInParent(row.control)), Describe(row.rect));
    }
}

TEST_F(MainFormTest, PagesSitBelowTheTabsAndHoldTheirControls) {
    RECT tabs = RectInParent(form->PageControl1);
    // Each page must start 4 units in, be 497 units wide and end no lower than the tab control.
    for (HWND page : {form->TabSheet1, form->TabSheet2, form->TabSheet3}) {
        RECT rect = RectInParent(page);
        EXPECT_EQ(rect.left, Scaled(4));
        EXPECT_EQ(rect.right - rect.left, Scaled(497));
        EXPECT_LE(rect.bottom, tabs.bottom);
        for (int tab = 0; tab < 3; ++tab) {
            RECT button{};
            SendMessageA(form->PageControl1, TCM_GETITEMRECT, static_cast<WPARAM>(tab), reinterpret_cast<LPARAM>(&button));
            // Each tab button's bottom, offset by the tab control's top, must lie at or above the
            // page's top for all three tabs.
            EXPECT_LE(tabs.top + button.bottom, rect.top) << "tab " << tab << " lies above the pages";
        }
        RECT pageClient{};
        GetClientRect(page, &pageClient);
        // Every child of the page must end within the page's client height, so no control is cut
        // off at the bottom.
        for (HWND child = GetWindow(page, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            RECT childRect = RectInParent(child);
            EXPECT_LE(childRect.bottom, pageClient.bottom) << ClassOf(child) << " " << Describe(childRect);
        }
    }
}

TEST_F(MainFormTest, LabelsHaveTheirCaptionsPositionsAndFonts) {
    struct Row {
        const char* name;
        HWND label;
        const char* caption;
        int left, top;
        const char* face;
        int height;
        bool bold, underline;
    };
    const Row rows[] = {
        {"Label2", form->Label2, "Disk cleaning options:", 16, 32, "Verdana", 11, true, true},
        {"Label1", form->Label1, "Software to remove:", 264, 32, "Verdana", 11, true, true},
        {"Label3", form->Label3, "zarvex-av.example", 160, 32, "Verdana", 13, false, true},
        {"sCheckBox2", form->sCheckBox[2], "Clear Cookies Folder", 24, 60, "MS Sans Serif", 11, false, false},
        {"sCheckBox3", form->sCheckBox[3], "Clear Temporary Internet Files Folder", 24, 84, "MS Sans Serif", 11, false, false},
        {"sCheckBox4", form->sCheckBox[4], "Clear Temp Folder", 24, 108, "MS Sans Serif", 11, false, false},
        {"sCheckBox5", form->sCheckBox[5], "Clear Windows Temp Folder", 24, 132, "MS Sans Serif", 11, false, false},
        {"sCheckBox6", form->sCheckBox[6], "Clear MUICache", 24, 156, "MS Sans Serif", 11, false, false},
        {"sCheckBox7", form->sCheckBox[7], "Empty RecycleBin", 24, 182, "MS Sans Serif", 11, false, false},
        {"sCheckBox1", form->sCheckBox[1], "Clear BHO (Browser Helper Objects)", 24, 206, "MS Sans Serif", 11, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(WindowText(row.label), row.caption);
        RECT rect = RectInParent(row.label);
        EXPECT_EQ(rect.left, Scaled(row.left));
        EXPECT_EQ(rect.top, Scaled(row.top));
        EXPECT_GT(rect.right - rect.left, 0);
        LOGFONTA font = FontOf(row.label);
        EXPECT_STREQ(font.lfFaceName, row.face);
        // A negative lfHeight is a character height in pixels, scaled from the design value. For
        // example, 11 becomes -11 at 96 DPI.
        EXPECT_EQ(font.lfHeight, -Scaled(row.height));
        // A label counts as bold when its weight is FW_BOLD (700) or more.
        EXPECT_EQ(font.lfWeight >= FW_BOLD, row.bold);
        EXPECT_EQ(font.lfUnderline != 0, row.underline);
    }
    // Every option box must end at or left of the check list's left edge, so no caption runs under
    // the list.
    for (int n = 1; n <= kOptionCount; ++n)
        EXPECT_LE(RectInParent(form->sCheckBox[n]).right, RectInParent(form->CheckListBox1).left) << "sCheckBox" << n;
}

// The caption is the box's own: a click on it ticks the box, as on any check box.
TEST_F(MainFormTest, AClickOnAnOptionsCaptionTicksIt) {
    // Page 1 is the Settings page, which holds the option boxes.
    form->ShowPage(1);
    RECT box{};
    GetClientRect(form->sCheckBox[7], &box);
    // The click point is the middle of the box's client area. With the box 238 units wide, that
    // point lies on the caption text rather than on the tick square.
    const LPARAM onCaption = MAKELPARAM(box.right / 2, box.bottom / 2);
    // Option 7 starts unticked, as the test of the default ticks also expects, so a tick can only
    // come from the click.
    ASSERT_FALSE(form->OptionTicked(7));
    SendMessageA(form->sCheckBox[7], WM_LBUTTONDOWN, MK_LBUTTON, onCaption);
    SendMessageA(form->sCheckBox[7], WM_LBUTTONUP, 0, onCaption);
    // Lets any posted follow-up of the click run before the tick is read.
    PumpMessages();
    EXPECT_TRUE(form->OptionTicked(7));
}

TEST_F(MainFormTest, LinkLabelIsBlue) {
    UniqueMemoryDc dc(CreateCompatibleDC(nullptr));
    // The colour message is sent to the form, as a static control's parent would receive it. The
    // handler sets the text colour on the DC it is given.
    SendMessageA(form->Handle(), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc.get()),
                 reinterpret_cast<LPARAM>(form->Label3));
    EXPECT_EQ(GetTextColor(dc.get()), RGB(0, 0, 255));
}

TEST_F(MainFormTest, OtherControlsUseTheDefaultFont) {
    for (HWND control : {form->ListView1, form->CheckListBox1, form->Memo1, form->StatusBar1, form->PageControl1}) {
        SCOPED_TRACE(ClassOf(control));
        LOGFONTA font = FontOf(control);
        EXPECT_STREQ(font.lfFaceName, "MS Sans Serif");
        EXPECT_EQ(font.lfHeight, -Scaled(11));
    }
}

TEST_F(MainFormTest, AllProductsAreTickedInTheirOrder) {
    // Sized by kProductCount: a longer list will not compile, and a shorter one leaves null
    // entries that EXPECT_STREQ reports.
    const char* products[kProductCount] = {
        "System Antivirus 2008", "Micro Antivirus 2009", "Antivirus 2009", "SpyProtector",
        "Pro Antispyware 2009", "Ultra Antivirus 2009", "MS Antivirus", "Antispyware PRO XP",
        "XP Antispyware 2009", "VirusTrigger", "XP SecurityCenter", "Spyware Guard 2008",
        "WinDefender 2009", "AntispyKnight", "Antivirus Pro 2009", "Internet Antivirus Pro",
        "AntiSpyware BOT", "Total Secure 2009", "SpywareSTOP", "PC Protection Center 2008",
        "Winweb Security", "Antispyware Guard", "Rapid Antivirus", "Antispyware 2008",
        "Perfect Defender 2009", "XP Protection Center", "Virus Response Lab 2009", "AntivirusPro",
        "Privacy Commander", "Virus Remover 2008", "Secure Expert Cleaner", "XLG Privacy Control Center",
        "Antivirus 360",
    };
    // An ASSERT here stops the test if the count differs, so the loop below never asks for an item
    // that does not exist.
    ASSERT_EQ(CheckListCount(form->CheckListBox1), kProductCount);
    for (int i = 0; i < kProductCount; ++i) {
        char text[64] = {};
        LVITEMA item{};
        item.pszText = text;
        item.cchTextMax = sizeof(text);
        // The zeroed iSubItem reads each item's main text into the 64-byte buffer.
        SendMessageA(form->CheckListBox1, LVM_GETITEMTEXTA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
        EXPECT_STREQ(text, products[i]) << i;
        EXPECT_TRUE(form->ProductTicked(i)) << i;
    }
}

TEST_F(MainFormTest, TickAllProductsTicksAgainWhatTheUserUnticked) {
    form->ShowPage(1);
    // A click on the tick box of item 5 unticks it; a click on its text does not.
    RECT label{};
    // On input, LVM_GETITEMRECT takes the part wanted in left; LVIR_LABEL asks for the rectangle
    // of the item's text.
    label.left = LVIR_LABEL;
    SendMessageA(form->CheckListBox1, LVM_GETITEMRECT, 5, reinterpret_cast<LPARAM>(&label));
    const int middle = (label.top + label.bottom) / 2;
    LVHITTESTINFO hit{};
    // Walks right along the item's middle row, from x = 0 up to the text's left edge. The first
    // point that LVM_HITTEST reports as item 5's state icon is taken as the tick box.
    for (hit.pt = POINT{0, middle}; hit.pt.x < label.left; ++hit.pt.x) {
        SendMessageA(form->CheckListBox1, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
        if (hit.iItem == 5 && (hit.flags & LVHT_ONITEMSTATEICON)) break;
    }
    // If the walk reached the text's left edge, no point on the row hit the tick box.
    ASSERT_LT(hit.pt.x, label.left) << "no tick box found";
    // Makes two clicks: one 2 pixels inside the tick box and one 20 scaled units into the text.
    // Only the first should toggle item 5, so the item ends unticked.
    for (LPARAM at : {MAKELPARAM(hit.pt.x + 2, middle), MAKELPARAM(label.left + Scaled(20), middle)}) {
        // The button comes up already: the list view waits for it after a press.
        PostMessageA(form->CheckListBox1, WM_LBUTTONUP, 0, at);
        SendMessageA(form->CheckListBox1, WM_LBUTTONDOWN, MK_LBUTTON, at);
        PumpMessages();
    }
    EXPECT_FALSE(form->ProductTicked(5));
    // Item 4 must still be ticked, which shows the click hit item 5 and no neighbouring item.
    EXPECT_TRUE(form->ProductTicked(4));
    // Every product must be ticked again afterwards, including item 5, which the click unticked.
    form->TickAllProducts();
    for (int i = 0; i < kProductCount; ++i) EXPECT_TRUE(form->ProductTicked(i)) << i;
}

TEST_F(MainFormTest, FiveDiskOptionsTickedRecycleBinAndBhoNot) {
    // Index 0 is unused, so expected[n] belongs to sCheckBox n. Options 2 to 6 start ticked, while
    // 1 and 7 start unticked.
    const bool expected[kOptionCount + 1] = {false, false, true, true, true, true, true, false};
    for (int n = 1; n <= kOptionCount; ++n) {
        EXPECT_EQ(form->OptionTicked(n), expected[n]) << "sCheckBox" << n;
        EXPECT_EQ(WindowText(form->sCheckBox[n]), OptionCaption(n)) << "its caption is its own";
    }
}

// Down the options, then the list beside them.
TEST_F(MainFormTest, SettingsTabOrderFollowsThePage) {
    form->ShowPage(1);
    // The first option is repeated at the end, so the last pair checks that Tab wraps from the
    // check list back to the top option.
    const HWND order[] = {form->sCheckBox[2], form->sCheckBox[3], form->sCheckBox[4], form->sCheckBox[5],
                          form->sCheckBox[6], form->sCheckBox[7], form->sCheckBox[1], form->CheckListBox1,
                          form->sCheckBox[2]};
    // Checks each neighbouring pair of the list, so the nine entries give eight checks.
    for (size_t i = 0; i + 1 < std::size(order); ++i)
        EXPECT_EQ(GetNextDlgTabItem(form->TabSheet2, order[i], FALSE), order[i + 1]) << "after position " << i;
}

TEST_F(MainFormTest, ResultListIsEmptyWithItsColumnsAndGridLines) {
    EXPECT_EQ(SendMessageA(form->ListView1, LVM_GETITEMCOUNT, 0, 0), 0);
    // The result list the scan writes to must be this form's list view.
    EXPECT_EQ(GetResultList(), form->ListView1);
    const char* captions[] = {"Objects Found", "Status"};
    const int widths[] = {336, 156};
    for (int i = 0; i < 2; ++i) {
        char text[64] = {};
        LVCOLUMNA column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH;
        column.pszText = text;
        column.cchTextMax = sizeof(text);
        ASSERT_TRUE(SendMessageA(form->ListView1, LVM_GETCOLUMNA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&column)));
        EXPECT_STREQ(text, captions[i]);
        // The two columns take 336 + 156 = 492 design units, which fits inside the list's width of
        // 497.
        EXPECT_EQ(column.cx, Scaled(widths[i]));
    }
    DWORD extended = static_cast<DWORD>(SendMessageA(form->ListView1, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0));
    EXPECT_TRUE(extended & LVS_EX_GRIDLINES);
    DWORD style = static_cast<DWORD>(GetWindowLongA(form->ListView1, GWL_STYLE));
    // Only the bits under LVS_TYPEMASK are compared, because the view type is a value held in
    // those bits and not a separate flag.
    EXPECT_EQ(style & LVS_TYPEMASK, static_cast<DWORD>(LVS_REPORT));
    EXPECT_TRUE(style & LVS_NOSORTHEADER) << "clicking a heading does nothing";
}

TEST_F(MainFormTest, TabsHaveCaptionsIconsAndScanIsActive) {
    const char* captions[] = {"Scan", "Settings", "About"};
    ASSERT_EQ(SendMessageA(form->PageControl1, TCM_GETITEMCOUNT, 0, 0), 3);
    auto images = reinterpret_cast<HIMAGELIST>(SendMessageA(form->PageControl1, TCM_GETIMAGELIST, 0, 0));
    ASSERT_NE(images, nullptr);
    EXPECT_EQ(ImageList_GetImageCount(images), 3);
    // Each icon draws its picture on a white ground and leaves the ground around it.
    for (int i = 0; i < 3; ++i) {
        // Each image is drawn onto a new canvas of 16 scaled units that starts white, so the
        // earlier images leave no trace on it.
        const int size = Scaled(16);
        BITMAPINFO info{};
        info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), size, -size, 1, 32, BI_RGB};
        void* bits = nullptr;
        HBITMAP canvas = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        ASSERT_NE(canvas, nullptr);
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, canvas);
        auto* pixels = static_cast<DWORD*>(bits);
        std::fill(pixels, pixels + size * size, 0x00FFFFFFu);
        ImageList_Draw(images, i, dc, 0, 0, ILD_NORMAL);
        GdiFlush();
        // Counts the pixels that are no longer white. The top byte is masked off because it is
        // unused in a BI_RGB bitmap.
        const auto drawn = std::count_if(pixels, pixels + size * size, [](DWORD p) { return (p & 0xFFFFFF) != 0xFFFFFF; });
        // At least an eighth of the canvas must be drawn and at least an eighth must stay white.
        // For example, at 16 pixels there are 256 pixels, so both counts must exceed 32.
        EXPECT_GT(drawn, size * size / 8) << "icon " << i;
        EXPECT_GT(size * size - drawn, size * size / 8) << "icon " << i << " keeps its transparent ground";
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(canvas);
    }
    for (int i = 0; i < 3; ++i) {
        char text[32] = {};
        TCITEMA item{};
        item.mask = TCIF_TEXT | TCIF_IMAGE;
        item.pszText = text;
        item.cchTextMax = sizeof(text);
        ASSERT_TRUE(SendMessageA(form->PageControl1, TCM_GETITEMA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item)));
        EXPECT_STREQ(text, captions[i]);
        // Tab i must use image i of the image list.
        EXPECT_EQ(item.iImage, i);
    }
    DWORD style = static_cast<DWORD>(GetWindowLongA(form->PageControl1, GWL_STYLE));
    EXPECT_TRUE(style & TCS_BUTTONS);
    EXPECT_TRUE(style & TCS_FLATBUTTONS);
    EXPECT_TRUE(style & TCS_MULTILINE);
    EXPECT_EQ(form->ActivePage(), 0);
    // The WS_VISIBLE style bit is read instead of calling IsWindowVisible, because the form is
    // still hidden and IsWindowVisible would report every page as hidden.
    EXPECT_TRUE(GetWindowLongA(form->TabSheet1, GWL_STYLE) & WS_VISIBLE);
    EXPECT_FALSE(GetWindowLongA(form->TabSheet2, GWL_STYLE) & WS_VISIBLE);
    EXPECT_FALSE(GetWindowLongA(form->TabSheet3, GWL_STYLE) & WS_VISIBLE);
}

TEST_F(MainFormTest, ClickingATabShowsOnlyItsPage) {
    // IsWindowVisible is true only when every ancestor is visible too, so the form is shown before
    // the pages are checked.
    ShowWindow(form->Handle(), SW_SHOW);
    const HWND pages[] = {form->TabSheet1, form->TabSheet2, form->TabSheet3};
    // Clicks tabs 1, 2 and then 0, so each click changes the page and the last one returns to the
    // first.
    for (int tab : {1, 2, 0}) {
        SCOPED_TRACE(tab);
        RECT item{};
        SendMessageA(form->PageControl1, TCM_GETITEMRECT, static_cast<WPARAM>(tab), reinterpret_cast<LPARAM>(&item));
        // The click lands in the middle of the tab's button, taken from TCM_GETITEMRECT in the tab
        // control's own coordinates, which is where its mouse messages are read.
        LPARAM at = MAKELPARAM((item.left + item.right) / 2, (item.top + item.bottom) / 2);
        SendMessageA(form->PageControl1, WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageA(form->PageControl1, WM_LBUTTONUP, 0, at);
        PumpMessages();
        EXPECT_EQ(form->ActivePage(), tab);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(IsWindowVisible(pages[i]) != FALSE, i == tab) << "page " << i;
    }
}

TEST_F(MainFormTest, StatusBarHasOnePanelWithANotice) {
    // SB_GETPARTS with a count of 0 returns only the number of parts.
    EXPECT_EQ(SendMessageA(form->StatusBar1, SB_GETPARTS, 0, 0), 1);
    char text[256] = {};
    SendMessageA(form->StatusBar1, SB_GETTEXTA, 0, reinterpret_cast<LPARAM>(text));
    // The panel's text must contain the word that is also the window's caption.
    EXPECT_NE(std::string(text).find("Zarvex"), std::string::npos) << text;
}

TEST_F(MainFormTest, MenuHasOpenReadMeHomePageAboutSeparatorAndExit) {
    HMENU bar = GetMenu(form->Handle());
    ASSERT_EQ(bar, form->MainMenu1);
    ASSERT_EQ(GetMenuItemCount(bar), 1);
    char text[64] = {};
    GetMenuStringA(bar, 0, text, sizeof(text), MF_BYPOSITION);
    EXPECT_STREQ(text, "Menu");
    HMENU menu = GetSubMenu(bar, 0);
    ASSERT_EQ(GetMenuItemCount(menu), 5);
    struct Item {
        const char* text;
        int id;
    };
    // An entry with a null text marks the separator, which must sit at position 3.
    const Item items[] = {{"Open ReadMe", kOpenReadMe1Id}, {"Zarvex Home Page", kHomePage1Id},
                          {"About Zarvex", kAbout1Id}, {nullptr, 0}, {"Exit", kExit1Id}};
    for (UINT i = 0; i < std::size(items); ++i) {
        SCOPED_TRACE(i);
        if (!items[i].text) {
            EXPECT_TRUE(GetMenuState(menu, i, MF_BYPOSITION) & MF_SEPARATOR);
            continue;
        }
        GetMenuStringA(menu, i, text, sizeof(text), MF_BYPOSITION);
        EXPECT_STREQ(text, items[i].text);
        EXPECT_EQ(GetMenuItemID(menu, static_cast<int>(i)), static_cast<UINT>(items[i].id));
    }
}

TEST_F(MainFormTest, PicturesAreDecodedAtTheirSizes) {
    struct Row {
        HWND picture;
        int width, height;
    };
    // A row with a width of 0 marks a control that must hold no bitmap.
    for (const Row& row : {Row{form->Image1, 505, 105}, Row{form->Image2, 201, 41}, Row{form->Image3, 0, 0}}) {
        // A picture's decoded bitmap is read from the window's GWLP_USERDATA slot.
        auto bitmap = reinterpret_cast<HBITMAP>(GetWindowLongPtrA(row.picture, GWLP_USERDATA));
        BITMAP info{};
        if (row.width == 0) {
            EXPECT_EQ(bitmap, nullptr) << "a click area has no picture";
            continue;
        }
        ASSERT_TRUE(bitmap && GetObjectA(bitmap, sizeof(info), &info));
        EXPECT_EQ(info.bmWidth, row.width);
        EXPECT_EQ(info.bmHeight, row.height);
    }
}

TEST_F(MainFormTest, HandCursorOverTheClickableControlsOnly) {
    const HCURSOR hand = LoadCursor(nullptr, IDC_HAND);
    struct Row {
        const char* name;
        HWND control;
        bool hand;
    };
    for (const Row& row : {Row{"Image2", form->Image2, true}, Row{"Image3", form->Image3, true},
                           Row{"Label3", form->Label3, true}, Row{"Image1", form->Image1, false},
                           Row{"Label2", form->Label2, false}}) {
        SCOPED_TRACE(row.name);
        // The wait cursor is set first, so a control that does not handle WM_SETCURSOR leaves a
        // cursor that cannot be mistaken for the hand.
        SetCursor(LoadCursor(nullptr, IDC_WAIT));
        // The message is sent as the system sends it for a mouse move over the client area.
        SendMessageA(row.control, WM_SETCURSOR, reinterpret_cast<WPARAM>(row.control), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        EXPECT_EQ(GetCursor() == hand, row.hand);
    }
}

TEST_F(MainFormTest, TabReachesTheScanPictureAfterTheResultList) {
    EXPECT_TRUE(GetWindowLongA(form->Image2, GWL_STYLE) & WS_TABSTOP);
    // The Scan page has just these two tab stops, so Tab goes from the list to the picture and
    // back to the list.
    EXPECT_EQ(GetNextDlgTabItem(form->TabSheet1, form->ListView1, FALSE), form->Image2);
    EXPECT_EQ(GetNextDlgTabItem(form->TabSheet1, form->Image2, FALSE), form->ListView1);
}

int gPictureClicks = 0;

// A lambda has no stdcall form, which a 32-bit window procedure needs.
LRESULT CALLBACK CountPictureClicks(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Counts STN_CLICKED notifications from control 77, the id given to CreatePicture below. Every
    // message still goes on to DefWindowProcA.
    if (message == WM_COMMAND && HIWORD(wParam) == STN_CLICKED && LOWORD(wParam) == 77) ++gPictureClicks;
    return DefWindowProcA(window, message, wParam, lParam);
}

// Enter and Space press a picture reached with Tab, once per press; other keys do not.
TEST(PictureKeys, EnterAndSpacePressAPictureOncePerPress) {
    int& clicks = gPictureClicks;
    WNDCLASSA parentClass{};
    parentClass.lpfnWndProc = CountPictureClicks;
    parentClass.hInstance = GetModuleHandleA(nullptr);
    parentClass.lpszClassName = "ZarvexPictureKeysParent";
    // Registering the class again fails if the test runs twice in one process, but the class is
    // then already there, so creating the window still works.
    RegisterClassA(&parentClass);
    HWND parent = CreateWindowExA(0, parentClass.lpszClassName, "", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr,
                                  parentClass.hInstance, nullptr);
    ASSERT_NE(parent, nullptr);
    HWND picture = CreatePicture(parent, 77, 0, 0, 50, 20, nullptr);
    // The picture has to be a tab stop, because the keys under test are those for a picture
    // reached with Tab.
    MakeTabStop(picture);

    struct Case { WPARAM key; LPARAM flags; bool wanted; int clicks; };
    // Bit 30 of a WM_KEYDOWN lParam is the key's previous state. When it is set, the press is an
    // auto-repeat, so a held Space must not click again.
    const LPARAM repeat = 1 << 30;
    for (const Case& c : {Case{VK_RETURN, 0, true, 1}, Case{VK_SPACE, 0, true, 1}, Case{VK_SPACE, repeat, true, 0},
                          Case{VK_TAB, 0, false, 0}, Case{VK_DOWN, 0, false, 0}, Case{'A', 0, false, 0}}) {
        MSG key{picture, WM_KEYDOWN, c.key, c.flags};
        // WM_GETDLGCODE is asked first with the key's MSG. DLGC_WANTMESSAGE claims the key from
        // the dialog manager, which must happen for Enter and Space but not for Tab, arrows or
        // letters.
        const LRESULT code = SendMessageA(picture, WM_GETDLGCODE, c.key, reinterpret_cast<LPARAM>(&key));
        EXPECT_EQ((code & DLGC_WANTMESSAGE) != 0, c.wanted) << "key " << c.key;
        // The counter is reset for each case, so the count belongs to one key press only.
        clicks = 0;
        SendMessageA(picture, WM_KEYDOWN, c.key, c.flags);
        EXPECT_EQ(clicks, c.clicks) << "key " << c.key;
    }
    // Destroying the parent destroys the picture with it.
    DestroyWindow(parent);
}

BOOL CALLBACK DescribeControl(HWND control, LPARAM parameter) {
    auto& out = *reinterpret_cast<std::string*>(parameter);
    RECT rect{};
    GetWindowRect(control, &rect);
    // The screen rectangle is mapped into the client coordinates of the top-level window, so
    // controls on different pages are described in one frame.
    MapWindowPoints(nullptr, GetAncestor(control, GA_ROOT), reinterpret_cast<POINT*>(&rect), 2);
    out += ClassOf(control) + " #" + std::to_string(GetDlgCtrlID(control)) + " " + Describe(rect) + " \"" +
           WindowText(control) + "\" style " + std::to_string(GetWindowLongA(control, GWL_STYLE)) + " check " +
           std::to_string(SendMessageA(control, BM_GETCHECK, 0, 0));
    if (GetDlgCtrlID(control) == kCheckListBox1Id) {
        // The check list's line also gets one 0 or 1 for each item, so a difference in ticks shows
        // up when the two descriptions are compared.
        for (int i = 0; i < CheckListCount(control); ++i) out += CheckListTicked(control, i) ? " 1" : " 0";
    }
    out += "\n";
    // Returning TRUE keeps the enumeration going through every control.
    return TRUE;
}

// Every control of a window, in creation (tab) order, as the user and the scan see it.
std::string DescribeControls(HWND form) {
    std::string text;
    // EnumChildWindows visits descendants as well as direct children, so the controls on the tab
    // pages are described too.
    EnumChildWindows(form, DescribeControl, reinterpret_cast<LPARAM>(&text));
    return text;
}

// The program shows the Scan page first and makes the rest once the window has painted; the
// finished window must be the one created whole, ticked and filled by FormCreate.
TEST(MainFormCreation, ScanPageFirstThenFinishedIsTheWindowCreatedWhole) {
    InitControlsOnce();
    // The ReadMe text has a CRLF line break, which the memo must show exactly as written.
    FileBesideProgram readMe("ReadMe.txt", "Read me first\r\nsecond line");
    std::string whole;
    {
        TForm1 form;
        whole = DescribeControls(form.Handle());
    }
    TForm1 form(TForm1::Build::ScanPageFirst);
    EXPECT_NE(form.ListView1, nullptr);
    EXPECT_NE(form.Image2, nullptr);
    // The Settings list, the memo and the update component are not built yet, while the Scan
    // page's controls are.
    EXPECT_EQ(form.CheckListBox1, nullptr);
    EXPECT_EQ(form.Memo1, nullptr);
    EXPECT_EQ(form.IEHTTP1, nullptr);
    // StartUpdateCheck reports false while IEHTTP1 is still null.
    EXPECT_FALSE(form.StartUpdateCheck()) << "no component to ask with yet";

    form.FinishCreation();
    // After FinishCreation, the description must match the whole build exactly, including
    // positions, styles, captions and ticks.
    EXPECT_EQ(DescribeControls(form.Handle()), whole);
    EXPECT_EQ(WindowText(form.Memo1), "Read me first\r\nsecond line");
    for (int i = 0; i < kProductCount; ++i) EXPECT_TRUE(form.ProductTicked(i)) << i;
    ASSERT_NE(form.IEHTTP1, nullptr);
    EXPECT_EQ(form.IEHTTP1->Timeout, 90);
    EXPECT_EQ(form.IEHTTP1->TotalTimeout, 90);
    EXPECT_TRUE(form.IEHTTP1->BlockingMode);
}

}  // namespace
