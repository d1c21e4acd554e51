// The home page address and the shell opening it and the read-me, observed through a
// recording program registered as the browser and the text viewer.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>

#include "app_test_support.h"
#include "files/folders.h"
#include "ui/about_form.h"
#include "ui/links.h"
#include "ui/main_form.h"

namespace {

// Each value must become exactly four bytes, low byte first: 0x000000FF gives "\xFF" then three
// zero bytes, and 0 gives four zero bytes that must survive inside the string rather than end it.
TEST(IntToChars, BytesLeastSignificantFirst) {
    struct Row {
        std::uint32_t value;
        std::string text;
    };
    const Row rows[] = {
        {0x64636261, "abcd"},
        {0, std::string(4, '\0')},
        {0x70747468, "http"},
        {0x000000FF, std::string("\xFF\0\0\0", 4)},
        {0xFFFFFFFF, "\xFF\xFF\xFF\xFF"},
        {0x20202041, "A   "},
    };
    for (const Row& row : rows) {
        std::string text = IntToChars(row.value);
        // The size check catches results that stop early at a zero byte or grow past four.
        EXPECT_EQ(text.size(), 4u);
        // std::hex prints the failing value in the same form as the table.
        EXPECT_EQ(text, row.text) << std::hex << row.value;
    }
}

TEST(HomePage, A24CharacterHttpAddressUnderAReservedDomainWithoutPath) {
    const std::string address = HomePageAddress();
    EXPECT_EQ(address, "http://zarvex-av.example");
    EXPECT_EQ(address.size(), 24u);
    EXPECT_EQ(HomePageHost(), "zarvex-av.example");
}

// Each test builds a fresh main form and About form. The global Form2 is pointed at the new About
// form, and it is cleared before that form is destroyed so it never refers to a dead window.
class ShellOpenTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitControlsOnce();
        ASSERT_TRUE(recorder.Ready());
        form = std::make_unique<TForm1>();
        about = std::make_unique<TForm2>(form->Handle());
        Form2 = about.get();
    }
    void TearDown() override {
        Form2 = nullptr;
        about.reset();
        form.reset();
    }
    // A press and a release inside the bar together make the click that opens the home page.
    void ClickStatusBar() {
        SendMessageA(form->StatusBar1, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
        SendMessageA(form->StatusBar1, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    }
    void ClickMenu(int id) { SendMessageA(form->Handle(), WM_COMMAND, MAKEWPARAM(id, 0), 0); }

    // The read-me tests rely on the program's folder having no ReadMe.txt unless a test writes
    // one.
    FileBesideProgram noReadMe{"ReadMe.txt"};
    ShellOpenRecorder recorder;
    std::unique_ptr<TForm1> form;
    std::unique_ptr<TForm2> about;
};

TEST_F(ShellOpenTest, StatusBarLinkLabelAndAboutClickAreaOpenTheSameAddress) {
    ClickStatusBar();
    SendMessageA(form->Label3, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
    SendMessageA(form->Label3, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
    SendMessageA(about->Image2, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
    SendMessageA(about->Image2, WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
    // Three clicks must give three opens, all of the same address.
    auto targets = recorder.WaitForTargets(3);
    ASSERT_EQ(targets.size(), 3u);
    for (const std::string& target : targets) EXPECT_EQ(target, "http://zarvex-av.example");
}

// The status bar click is the last step. Waiting for one target then proves that neither the
// release outside the picture nor the missing read-me opened anything first.
TEST_F(ShellOpenTest, AboutClickAreaReleasedOutsideOpensNothing) {
    SendMessageA(about->Image2, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
    SendMessageA(about->Image2, WM_LBUTTONUP, 0, MAKELPARAM(-5, 200));
    ClickMenu(kOpenReadMe1Id);  // no read-me: nothing either
    ClickStatusBar();           // the marker that ends the wait
    auto targets = recorder.WaitForTargets(1);
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_EQ(targets[0], "http://zarvex-av.example");
}

TEST_F(ShellOpenTest, OpenReadMeOpensTheFileBesideTheProgram) {
    FileBesideProgram readMe("Readme.txt", "read me");
    ClickMenu(kOpenReadMe1Id);
    auto targets = recorder.WaitForTargets(1);
    ASSERT_EQ(targets.size(), 1u);
    // lstrcmpiA ignores case, as Windows paths do.
    EXPECT_EQ(lstrcmpiA(targets[0].c_str(), (GetAppFolder() + "Readme.txt").c_str()), 0) << targets[0];
}

// If the read-me had opened, its path would be the first target instead of the address.
TEST_F(ShellOpenTest, OpenReadMeWithoutTheFileDoesNothing) {
    ClickMenu(kOpenReadMe1Id);
    ClickStatusBar();
    auto targets = recorder.WaitForTargets(1);
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_EQ(targets[0], "http://zarvex-av.example") << "the read-me was not opened first";
}

}  // namespace
