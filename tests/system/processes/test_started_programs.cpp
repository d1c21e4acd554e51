// A product's uninstaller, started elevated: only one that no one but the administrators could
// have changed, without the privileges that pass over files' security, in a job of its own, and
// waited for with every process it starts, up to a bound past which what is left is ended.
//
// Wine names the running (administrator) account as the owner of every file, with full access,
// unless a test sets a file's security itself; whether Wine keeps such a setting depends on the
// file system under the prefix, so the refusal through real folders is skipped where it does not.
// The decision itself is tested on security descriptors built in the test (files/change_rights).
#include <gtest/gtest.h>

#include <windows.h>
#include <sddl.h>

#include <string>

#include "base/acting.h"
#include "base/text_codes.h"
#include "files/change_rights.h"
#include "files/exact_deletion.h"
#include "files/folders.h"
#include "processes/processes.h"
#include "support/test_paths.h"
#include "users/user_hives.h"

namespace {

// A program laid as "<scratch>\Product\<name>", started from the scratch folder down.
class LaidProgram {
public:
    LaidProgram(const char* scratch, const char* program, const wchar_t* name) : scratch_(scratch) {
        top_ = RealPath(FromAnsi(scratch_.Path()));
        folder_ = top_ + L"\\Product";
        path_ = folder_ + L"\\" + name;
        CreateDirectoryW(folder_.c_str(), nullptr);
        laid_ = CopyFileW((FromAnsi(GetAppFolder()) + FromAnsi(program)).c_str(), path_.c_str(), FALSE) != FALSE;
    }
    bool Laid() const { return laid_ && !top_.empty(); }
    const std::wstring& Top() const { return top_; }
    const std::wstring& Folder() const { return folder_; }
    const std::wstring& Path() const { return path_; }

private:
    ScratchFolder scratch_;
    std::wstring top_, folder_, path_;
    bool laid_ = false;
};

std::vector<ActedObject> OfKind(const ObjectList& list, ObjectKind kind) {
    std::vector<ActedObject> found;
    for (const ActedObject& object : list.Objects())
        if (object.kind == kind) found.push_back(object);
    return found;
}

// A bound that two starts stay well within even where 32-bit programs run emulated, some 50 s
// each: the cases that take it are about what is waited for, not about the bound.
constexpr DWORD kRoomyBoundMs = 10 * 60 * 1000;

}  // namespace

// The uninstaller hands its work to a second process and ends at once; the removal's next steps
// wait until that one has ended too, so its file is no longer in use.
TEST(StartedProgram, IsWaitedForWithEveryProcessItStarts) {
    LaidProgram uninstaller("started-waited", "zarvex-uninstaller.exe", L"uninstall.exe");
    ASSERT_TRUE(uninstaller.Laid());
    ObjectList record;
    EXPECT_EQ(StartProgramExactly(uninstaller.Path(), uninstaller.Top(), {Carry::Remove, &record}, kRoomyBoundMs), "");
    EXPECT_TRUE(WideFileExists(uninstaller.Path() + L".done")) << "returned before its second process ended";
    EXPECT_TRUE(DeleteFileW(uninstaller.Path().c_str())) << "still in use: " << GetLastError();
    const std::vector<ActedObject> programs = OfKind(record, ObjectKind::Program);
    ASSERT_EQ(programs.size(), 1u);
    EXPECT_EQ(programs.front().outcome, Outcome::Done) << ToAnsi(programs.front().reason);
    EXPECT_TRUE(OfKind(record, ObjectKind::Process).empty()) << "nothing was left to end";
}

// One that never ends is ended when the bound passes, and the record says so.
TEST(StartedProgram, WhatOutlivesTheBoundIsEndedAndRecorded) {
    LaidProgram stuck("started-stuck", "zarvex-waiter.exe", L"zarvex-stuck-uninstall.exe");
    ASSERT_TRUE(stuck.Laid());
    ObjectList record;
    StartProgramExactly(stuck.Path(), stuck.Top(), {Carry::Remove, &record}, 1000);
    EXPECT_FALSE(ProcessIsRunning("zarvex-stuck-uninstall.exe"));
    const std::vector<ActedObject> ended = OfKind(record, ObjectKind::Process);
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended.front().outcome, Outcome::Done);
    EXPECT_EQ(ToAnsi(ended.front().name), "zarvex-stuck-uninstall.exe");
    EXPECT_NE(ended.front().processId, 0u);
    EXPECT_NE(ended.front().reason.find(L"still running"), std::wstring::npos) << ToAnsi(ended.front().reason);
    EXPECT_TRUE(DeleteFileW(stuck.Path().c_str())) << "still in use: " << GetLastError();
}

// Even while a hive's load has them enabled, the program started holds neither the backup and
// restore privileges nor the others that pass over security.
TEST(StartedProgram, HoldsNoneOfThePrivilegesThatPassOverSecurity) {
    LaidProgram uninstaller("started-privileges", "zarvex-uninstaller.exe", L"uninstall.exe");
    ASSERT_TRUE(uninstaller.Laid());
    {
        PrivilegesForHives enabled;
        ASSERT_TRUE(PrivilegeEnabled(SE_RESTORE_NAME)) << "the test runs as an administrator";
        StartProgramExactly(uninstaller.Path(), uninstaller.Top(), {Carry::Remove, nullptr}, kRoomyBoundMs);
    }
    const std::string privileges = WideFileText(uninstaller.Path() + L".privileges");
    ASSERT_NE(privileges, "<missing>");
    EXPECT_NE(privileges.find("SeChangeNotifyPrivilege"), std::string::npos) << privileges;
    for (const char* dropped : {"SeBackupPrivilege", "SeRestorePrivilege", "SeTakeOwnershipPrivilege", "SeDebugPrivilege"})
        EXPECT_EQ(privileges.find(dropped), std::string::npos) << dropped;
}

// A product folder that ordinary users may write to: its uninstaller could be anyone's program.
TEST(StartedProgram, OneInAFolderUsersMayChangeIsRefusedAndNeverStarts) {
    LaidProgram uninstaller("started-writable", "zarvex-uninstaller.exe", L"uninstall.exe");
    ASSERT_TRUE(uninstaller.Laid());
    PSECURITY_DESCRIPTOR writable = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1301bf;;;BU)",
                                                                     SDDL_REVISION_1, &writable, nullptr));
    const BOOL set = SetFileSecurityW(uninstaller.Folder().c_str(), DACL_SECURITY_INFORMATION, writable);
    LocalFree(writable);
    ASSERT_TRUE(set);
    {
        const HeldFile file = HoldFileExactly(uninstaller.Path());
        ASSERT_TRUE(file.handle);
        if (HoldChangedByAdministratorsOnly(uninstaller.Top(), uninstaller.Path(), file.handle.get()).refusal.empty())
            GTEST_SKIP() << "Wine keeps no file security on this file system";
    }

    ObjectList plan, record;
    const std::string planned = StartProgramExactly(uninstaller.Path(), uninstaller.Top(), {Carry::Plan, &plan});
    const std::string refusal = StartProgramExactly(uninstaller.Path(), uninstaller.Top(), {Carry::Remove, &record});
    EXPECT_EQ(refusal.rfind(kRefusedOthersMayChange, 0), 0u) << refusal;
    EXPECT_EQ(planned, refusal);
    EXPECT_NE(refusal.find(ToAnsi(uninstaller.Folder())), std::string::npos) << "names the folder: " << refusal;
    const std::vector<ActedObject> programs = OfKind(record, ObjectKind::Program);
    ASSERT_EQ(programs.size(), 1u);
    EXPECT_EQ(programs.front().outcome, Outcome::Refused);
    EXPECT_FALSE(WideFileExists(uninstaller.Path() + L".privileges")) << "it started";
}
