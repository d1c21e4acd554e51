// Another user's hive, held for an elevated scan: the backup and restore privileges are on only
// while it loads or unloads; a plan reads a copy, so the user's own files are only ever read; each
// unload is checked; and a hive that an ended run left loaded is unloaded by the next.
//
// Wine answers RegLoadAppKeyW with success and a key that is none, so there the hive is loaded
// under HKEY_USERS by a name of ours (the fallback), never privately to the process; and Wine never
// writes a hive it loaded back to its file, so that the user's NTUSER.DAT stays as it was cannot
// fail here whatever the load.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "base/handles.h"
#include "base/text_codes.h"
#include "base/wide_paths.h"
#include "files/folders.h"
#include "support/second_user.h"
#include "support/test_paths.h"
#include "support/test_process.h"
#include "support/test_registry.h"
#include "users/user_hives.h"

namespace {

const std::wstring kSid = FromAnsi(SecondUser::kSid);

const ScanUser* FindUser(const std::wstring& sid) {
    for (const ScanUser& user : EveryUserScope::Users())
        if (user.sid == sid) return &user;
    return nullptr;
}

// The second user with a value of his own in his NTUSER.DAT.
void SaveHive(SecondUser& user) {
    ASSERT_TRUE(user.Value("Software\\zarvex-own", "kept", "his"));
    ASSERT_TRUE(user.Save());
}

bool EitherPrivilegeEnabled() { return PrivilegeEnabled(SE_BACKUP_NAME) || PrivilegeEnabled(SE_RESTORE_NAME); }

// The folders of this run's private copies in the Windows folder's Temp.
std::vector<std::wstring> OwnCopyFolders() {
    const std::wstring temp = JoinPath(WithoutTrailingSeparators(GetWindowsFolderW()), L"Temp");
    const std::wstring prefix = L"Zarvex-" + std::to_wstring(GetCurrentProcessId()) + L"-";
    std::vector<std::wstring> folders;
    for (const std::wstring& name : FilesIn(temp))
        if (name.rfind(prefix, 0) == 0) folders.push_back(name);
    return folders;
}

}  // namespace

TEST(HiveLoading, ThePrivilegesAreOnlyOnWhileAHiveLoads) {
    SecondUser user;
    SaveHive(user);
    ASSERT_FALSE(EitherPrivilegeEnabled()) << "enabled before the scope";
    EveryUserScope users(true);
    ASSERT_NE(FindUser(kSid), nullptr);
    ASSERT_TRUE(FindUser(kSid)->hive->LoadedByUs());
    EXPECT_FALSE(EitherPrivilegeEnabled()) << "left on for the rest of the scan";
    EXPECT_TRUE(users.Close().empty());
    EXPECT_FALSE(EitherPrivilegeEnabled());
}

// /detect changes nothing: the plan reads the user's hive through a private copy, which goes with
// the scope, and his file stays byte for byte as it was.
TEST(HiveLoading, APlanReadsTheHiveAndLeavesHisFileAsItWas) {
    SecondUser user;
    SaveHive(user);
    const std::wstring file = FromAnsi(user.Profile()) + L"\\NTUSER.DAT";
    const std::string before = WideFileBytes(file);
    ASSERT_FALSE(before.empty());
    {
        EveryUserScope users(true, true);
        EXPECT_TRUE(users.Failures().empty());
        const ScanUser* second = FindUser(kSid);
        ASSERT_NE(second, nullptr);
        EXPECT_TRUE(ValueExists(second->hive->Root(), "Software\\zarvex-own", "kept")) << "his hive is read";
        EXPECT_EQ(OwnCopyFolders().size(), 1u) << "his hive is read from a copy of ours";
        EXPECT_TRUE(users.Close().empty());
    }
    EXPECT_EQ(WideFileBytes(file), before);
    EXPECT_TRUE(OwnCopyFolders().empty()) << "the copy stays behind";
    EXPECT_EQ(LoadedHiveOfOurs(kSid), L"");
}

// An unload that fails is said, never passed over: here another program holds the hive's root
// key open, as Windows and Wine both refuse the unload then.
TEST(HiveLoading, AnUnloadThatFailsIsSaid) {
    SecondUser user;
    SaveHive(user);
    EveryUserScope users(true);
    ASSERT_NE(FindUser(kSid), nullptr);
    const std::wstring loaded = LoadedHiveOfOurs(kSid);
    if (loaded.empty()) GTEST_SKIP() << "loaded privately to the process: nothing else can open it";
    HKEY raw = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_USERS, loaded.c_str(), 0, KEY_READ, &raw), ERROR_SUCCESS);
    UniqueKey held(raw);
    const std::vector<std::wstring> failures = users.Close();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures.front().find(kSid + L"), NTUSER.DAT: "), std::wstring::npos) << ToAnsi(failures.front());
    EXPECT_EQ(LoadedHiveOfOurs(kSid), loaded);
    held.reset();
    PrivilegesForHives privileges;
    EXPECT_EQ(RegUnLoadKeyW(HKEY_USERS, loaded.c_str()), ERROR_SUCCESS);
}

// A run ended by a fleet tool's time-out left a user's hive loaded under its own name: the next
// run unloads it, and says so. Hives of runs still going, this one's among them, stay.
TEST(HiveLoading, LeftoversOfAnEndedRunAreUnloaded) {
    SecondUser user;
    SaveHive(user);
    DWORD endedRun = 0;
    {
        ScratchFolder scratch("ended-run");
        WaiterProcess run(scratch.Path(), "zarvex-ended-run.exe");
        ASSERT_TRUE(run.Started());
        endedRun = run.Id();
    }
    const std::wstring file = FromAnsi(user.Profile()) + L"\\NTUSER.DAT";
    const std::wstring leftover = L"Zarvex-" + std::to_wstring(endedRun) + L"-" + kSid;
    const std::wstring ours = L"Zarvex-" + std::to_wstring(GetCurrentProcessId()) + L"-" + kSid + L"_Classes";
    {
        PrivilegesForHives privileges;
        ASSERT_EQ(RegLoadKeyW(HKEY_USERS, leftover.c_str(), file.c_str()), ERROR_SUCCESS);
        ASSERT_EQ(RegLoadKeyW(HKEY_USERS, ours.c_str(), file.c_str()), ERROR_SUCCESS);
    }
    const LeftoverHives leftovers = UnloadLeftoverHives();
    EXPECT_TRUE(leftovers.failures.empty());
    ASSERT_EQ(leftovers.unloaded.size(), 1u);
    EXPECT_EQ(leftovers.unloaded.front(), L"HKU\\" + leftover);
    EXPECT_FALSE(KeyExists(HKEY_USERS, ToAnsi(leftover) + "\\Software"));
    EXPECT_TRUE(KeyExists(HKEY_USERS, ToAnsi(ours) + "\\Software")) << "a run still going lost its hive";
    PrivilegesForHives privileges;
    RegUnLoadKeyW(HKEY_USERS, ours.c_str());
}
