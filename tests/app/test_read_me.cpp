// ReadWholeFile and the read-me text loaded into the About page at start.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>

#include "app_test_support.h"
#include "base/exception.h"
#include "files/files.h"
#include "support/test_paths.h"
#include "ui/main_form.h"

namespace {

// Each row is written and then read back unchanged. The rows cover an empty file, mixed line ends,
// an embedded NUL (the length 15 keeps the string from stopping at it), bytes above 0x7F, and
// 200004 bytes.
TEST(ReadWholeFile, ReturnsTheBytesAsTheyAre) {
    ScratchFolder folder("zarvex-read-whole-file");
    const std::string rows[] = {
        "",
        "one line",
        "CR LF\r\nlone LF\nlone CR\rend",
        std::string("with\0NUL inside", 15),
        std::string("\xE9t\xE9 \xFF\x80"),
        std::string(200000, 'x') + "tail",
    };
    for (const std::string& bytes : rows) {
        // Every row reuses one path, so each write replaces the previous row's bytes.
        std::string path = folder.Path() + "\\file.txt";
        ASSERT_TRUE(WriteFileBytes(path, bytes));
        // The streamed size names the row that failed.
        EXPECT_EQ(ReadWholeFile(path), bytes) << bytes.size();
    }
}

TEST(ReadWholeFile, ReadsAFileAnotherProgramHasOpenForWriting) {
    ScratchFolder folder("zarvex-read-shared");
    std::string path = folder.Path() + "\\open.txt";
    ASSERT_TRUE(WriteFileBytes(path, "shared"));
    // The writer holds write access while sharing read and write, so this read passes only if
    // ReadWholeFile's open also lets a writer share the file.
    UniqueHandle writer(ValidOrNull(CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                                nullptr, OPEN_EXISTING, 0, nullptr)));
    ASSERT_TRUE(writer);
    EXPECT_EQ(ReadWholeFile(path), "shared");
}

TEST(ReadWholeFile, AFileThatCannotBeOpenedRaisesCannotOpenFile) {
    ScratchFolder folder("zarvex-read-missing");
    const std::string missing = folder.Path() + "\\missing.txt";
    const std::string locked = folder.Path() + "\\locked.txt";
    ASSERT_TRUE(WriteFileBytes(locked, "x"));
    UniqueHandle lock = OpenExclusively(locked);
    ASSERT_TRUE(lock);
    // A missing path, an exclusively held file and the folder itself must each throw Exception
    // with the same message, which names the path.
    for (const std::string& path : {missing, locked, folder.Path()}) {
        try {
            ReadWholeFile(path);
            // Reached only when no exception was thrown.
            ADD_FAILURE() << "no error for " << path;
        } catch (const Exception& error) {
            EXPECT_EQ(std::string(error.what()), "Cannot open file " + path);
        }
    }
}

TEST(ReadMe, LoadedIntoTheMemoWhenPresent) {
    InitControlsOnce();
    // The text has CR LF line ends and a 70000-character line, longer than an edit control's
    // default text limit, and must appear in the memo unchanged.
    const std::string text = "Zarvex read-me\r\n\r\nLine two\r\n" + std::string(70000, 'r') + "\r\nlast";
    FileBesideProgram readMe("ReadMe.txt", text);
    TForm1 form;
    EXPECT_EQ(WindowText(form.Memo1), text);
}

TEST(ReadMe, MemoEmptyAndNothingShownWhenAbsent) {
    InitControlsOnce();
    FileBesideProgram noReadMe("ReadMe.txt");
    // Any message box raised while the form is built is recorded, and this test expects none.
    BoxAnswerer answerer("Zarvex");
    TForm1 form;
    EXPECT_EQ(WindowText(form.Memo1), "");
    EXPECT_TRUE(answerer.Seen().empty());
    // The last product still gets ticked, so a missing read-me does not cut the form's setup
    // short.
    EXPECT_TRUE(form.ProductTicked(kProductCount - 1));
}

TEST(ReadMe, AFolderNamedReadMeIsNotAFile) {
    InitControlsOnce();
    FileBesideProgram noReadMe("ReadMe.txt");
    // A directory under the read-me's name cannot be opened as a file, yet the form must stay
    // silent.
    ASSERT_TRUE(CreateDirectoryA(noReadMe.Path().c_str(), nullptr));
    BoxAnswerer answerer("Zarvex");
    {
        // The form is scoped so it is destroyed before the directory is removed.
        TForm1 form;
        EXPECT_EQ(WindowText(form.Memo1), "");
    }
    RemoveDirectoryA(noReadMe.Path().c_str());
    EXPECT_TRUE(answerer.Seen().empty());
}

}  // namespace
