// Folder look-ups and the deletion of the files lying directly in a folder.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/text_codes.h"
#include "files/exact_deletion.h"
#include "files/folders.h"
#include "support/test_paths.h"

namespace {

// Each look-up must give a drive path (a letter, then ':' at index 1) to a folder that exists, and
// must end in a backslash only where the case says so: the app and temp folders do, the others do
// not.
TEST(Folders, TrailingSeparatorsFollowEachLookUp) {
    struct Case {
        const char* name;
        std::string folder;
        bool endsInSeparator;
    } cases[] = {
        {"app", GetAppFolder(), true},
        {"windows", GetWindowsFolder(), false},
        {"system", GetSystemFolder(), false},
        {"temp", GetTempFolder(), true},
        {"program files", GetSpecialFolder(CSIDL_PROGRAM_FILES), false},
        {"appdata", GetSpecialFolder(CSIDL_APPDATA), false},
        {"desktop", GetSpecialFolder(CSIDL_DESKTOP), false},
    };
    for (const Case& c : cases) {
        // At least three characters keeps index 1 in range and allows for a bare root such as
        // "C:\".
        ASSERT_GE(c.folder.size(), 3u) << c.name;
        EXPECT_EQ(c.folder[1], ':') << c.name << ": " << c.folder;
        // Comparing the two bools fails both on a missing backslash and on one too many.
        EXPECT_EQ(c.folder.back() == '\\', c.endsInSeparator) << c.name << ": " << c.folder;
        EXPECT_TRUE(FolderExists(c.folder)) << c.name << ": " << c.folder;
    }
    // The test set-up runs the program from this folder, so the whole text can be compared.
    EXPECT_EQ(GetAppFolder(), "C:\\zarvex\\bin\\");
}

TEST(Folders, SpecialFolderWithoutAPathIsEmpty) {
    // A folder with no place on disk gives the empty text, as does the number on the next line.
    EXPECT_EQ(GetSpecialFolder(CSIDL_DRIVES), "");  // "My Computer" is no folder on disk
    EXPECT_EQ(GetSpecialFolder(0x7F), "");
}

// The shell's other route, from the number to an item list and from that to a path.
std::wstring ThroughItemList(int csidl) {
    // An empty answer comes back when the shell gives no item list or the list has no disk path,
    // as for CSIDL_DRIVES, so both routes agree on empty.
    LPITEMIDLIST items = nullptr;
    if (FAILED(SHGetSpecialFolderLocation(nullptr, csidl, &items)) || !items) return {};
    wchar_t buffer[MAX_PATH] = {};
    BOOL ok = SHGetPathFromIDListW(items, buffer);
    // The item list is freed whether or not it could be turned into a path; the path text is
    // already in the buffer.
    CoTaskMemFree(items);
    return ok ? std::wstring(buffer) : std::wstring();
}

TEST(Folders, EachNumberInUseGivesTheItemListsPath) {
    for (int csidl : {CSIDL_DESKTOP, CSIDL_PROGRAMS, CSIDL_STARTMENU, CSIDL_COMMON_PROGRAMS, CSIDL_APPDATA,
                      CSIDL_INTERNET_CACHE, CSIDL_COOKIES, CSIDL_COMMON_APPDATA, CSIDL_PROGRAM_FILES, CSIDL_PROFILE,
                      CSIDL_WINDOWS, CSIDL_SYSTEM, CSIDL_PROGRAM_FILESX86, CSIDL_DRIVES}) {
        // CSIDL_DRIVES is in the list so that both routes are seen to give the empty text.
        EXPECT_EQ(GetSpecialFolderW(csidl), ThroughItemList(csidl)) << csidl;
    }
}

// A folder holding every kind of entry the deletion must tell apart.
class FolderFixture : public testing::Test {
protected:
    FolderFixture() : scratch_("folders") {
        Put("ordinary.txt");
        Put("program.exe");
        Put("other.exe.bak");
        Put("readonly.txt", FILE_ATTRIBUTE_READONLY);
        Put("hidden.txt", FILE_ATTRIBUTE_HIDDEN);
        Put("system.txt", FILE_ATTRIBUTE_SYSTEM);
        CreateDirectoryA(Path("sub").c_str(), nullptr);
        Put("sub\\inner.txt");
        Put("sub\\inner.exe");
    }
    // The destructor body runs before scratch_ is destroyed, so these three files are set back to
    // normal attributes first.
    ~FolderFixture() override {
        for (const char* name : {"readonly.txt", "hidden.txt", "system.txt"})
            SetFileAttributesA(Path(name).c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    std::string Path(const std::string& name) const { return scratch_.Path() + "\\" + name; }
    // On a failed write, ASSERT_TRUE only leaves Put; the constructor goes on and the test is
    // marked failed.
    void Put(const std::string& name, DWORD attributes = FILE_ATTRIBUTE_NORMAL) {
        ASSERT_TRUE(WriteFileBytes(Path(name), "x"));
        SetFileAttributesA(Path(name).c_str(), attributes);
    }
    // Names keep this fixed order and only those still present are kept, so tests can compare the
    // whole vector.
    std::vector<std::string> Remaining() const {
        std::vector<std::string> names;
        for (const char* name : {"ordinary.txt", "program.exe", "other.exe.bak", "readonly.txt", "hidden.txt",
                                 "system.txt", "sub\\inner.txt", "sub\\inner.exe"}) {
            if (FileExists(Path(name))) names.push_back(name);
        }
        return names;
    }
    const std::string& Folder() const { return scratch_.Path(); }

private:
    ScratchFolder scratch_;
};

using Names = std::vector<std::string>;

// Only plain files lying directly in the folder go; read-only, hidden and system files, the
// subfolder's files and the folder itself stay.
TEST_F(FolderFixture, DeleteFilesLeavesReadOnlyHiddenSystemFilesAndSubfolders) {
    DeleteFilesInFolder(FromAnsi(Folder()));
    EXPECT_EQ(Remaining(), (Names{"readonly.txt", "hidden.txt", "system.txt", "sub\\inner.txt", "sub\\inner.exe"}));
    EXPECT_TRUE(FolderExists(Folder()));
}

TEST_F(FolderFixture, TrailingSeparatorIsTheSameFolder) {
    DeleteFilesInFolder(FromAnsi(Folder() + "\\"));
    EXPECT_EQ(Remaining(), (Names{"readonly.txt", "hidden.txt", "system.txt", "sub\\inner.txt", "sub\\inner.exe"}));
}

// other.exe.bak stays because its name does not end in ".exe".
TEST_F(FolderFixture, DeleteExeFilesTakesOnlyProgramFilesDirectlyInTheFolder) {
    DeleteExeFilesInFolder(FromAnsi(Folder()));
    EXPECT_EQ(Remaining(), (Names{"ordinary.txt", "other.exe.bak", "readonly.txt", "hidden.txt", "system.txt",
                                  "sub\\inner.txt", "sub\\inner.exe"}));
}

// Sharing mode 0 holds ordinary.txt against deletion; the failure must not stop the other plain
// files from going.
TEST_F(FolderFixture, FileInUseStaysAndTheRestGoes) {
    HANDLE held = CreateFileA(Path("ordinary.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    DeleteFilesInFolder(FromAnsi(Folder()));
    CloseHandle(held);
    EXPECT_EQ(Remaining(), (Names{"ordinary.txt", "readonly.txt", "hidden.txt", "system.txt", "sub\\inner.txt",
                                  "sub\\inner.exe"}));
}

TEST(Folders, MissingFolderChangesNothing) {
    ScratchFolder scratch("missing");
    DeleteFilesInFolder(FromAnsi(scratch.Path() + "\\does-not-exist"));
    DeleteExeFilesInFolder(FromAnsi(scratch.Path() + "\\does-not-exist"));
    EXPECT_TRUE(FolderExists(scratch.Path()));
}

// An empty or relative folder would list the current drive's root or folder: nothing may go.
TEST(Folders, EmptyOrRelativeFolderDeletesNothing) {
    ScratchFolder scratch("relative");
    const std::string victim = scratch.Path() + "\\victim.txt";
    const std::string victimExe = scratch.Path() + "\\victim.exe";
    // This file lies at the root of drive C, so a deletion that took "" or "\" as the root would
    // reach it.
    const std::string rootVictim = "C:\\zarvex-root-victim.exe";  // what an empty folder text would reach
    ASSERT_TRUE(WriteFileBytes(victim, "x"));
    ASSERT_TRUE(WriteFileBytes(rootVictim, "x"));
    ASSERT_TRUE(WriteFileBytes(victimExe, "x"));
    char previous[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, previous);
    // With the scratch folder current, "." and "relative" would resolve to it if either were
    // accepted.
    ASSERT_TRUE(SetCurrentDirectoryA(scratch.Path().c_str()));
    // "C:" with no backslash names the current folder on drive C, so it is relative too.
    for (const char* folder : {"", ".", "\\", "relative", "C:"}) {
        DeleteFilesInFolder(FromAnsi(folder));
        DeleteExeFilesInFolder(FromAnsi(folder));
    }
    // The earlier folder is restored before any check, so a failed expectation cannot leave the
    // rest of the program in the scratch folder.
    SetCurrentDirectoryA(previous);
    EXPECT_TRUE(FileExists(victim));
    EXPECT_TRUE(FileExists(victimExe));
    EXPECT_TRUE(FileExists(rootVictim));
    DeleteFileA(rootVictim.c_str());
}

}  // namespace
