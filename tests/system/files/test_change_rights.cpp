// Who may change a program the scan would start elevated, judged on security descriptors built
// here: Wine keeps little of Windows' file security (every file is its running account's, with
// full access), so real files cannot show most of these cases.
#include <gtest/gtest.h>

#include <windows.h>
#include <sddl.h>

#include <string>

#include "files/change_rights.h"

namespace {

const wchar_t kInstaller[] = L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";
const wchar_t kAlice[] = L"S-1-5-21-1-2-3-1001";

std::string Judged(const std::wstring& sddl, bool folder, const wchar_t* runningAdministrator = nullptr) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor, nullptr))
        return "<sddl not converted>";
    PSID administrator = nullptr;
    if (runningAdministrator) ConvertStringSidToSidW(runningAdministrator, &administrator);
    std::string who = OthersWhoMayChange(descriptor, folder, administrator);
    LocalFree(administrator);
    LocalFree(descriptor);
    return who;
}

}  // namespace

TEST(ChangeRights, OnlyTheAdministratorsOwnAndMayChange) {
    const std::wstring installer = kInstaller;
    struct Case {
        const char* name;
        std::wstring sddl;
        bool folder;
        const char* who;  // empty: no one else may change it
    };
    const Case cases[] = {
        {"Program Files as Windows sets it", L"O:" + installer + L"D:PAI(A;;FA;;;" + installer +
             L")(A;OICIIO;GA;;;" + installer + L")(A;;0x1301bf;;;SY)(A;OICIIO;GA;;;SY)(A;;0x1301bf;;;BA)(A;OICIIO;GA;;;BA)"
             L"(A;;0x1200a9;;;BU)(A;OICIIO;GXGR;;;BU)(A;OICIIO;GA;;;CO)",
         true, ""},
        {"a product's folder an elevated installer made", L"O:BAD:AI(A;ID;FA;;;SY)(A;ID;FA;;;BA)(A;ID;0x1200a9;;;BU)", true, ""},
        {"its uninstaller", L"O:SYD:AI(A;ID;FA;;;SY)(A;ID;FA;;;BA)(A;ID;0x1200a9;;;BU)", false, ""},
        {"owned by the users", L"O:BUD:(A;;FA;;;BA)", false, "S-1-5-32-545 owns it"},
        {"owned by an account", L"O:" + std::wstring(kAlice) + L"D:(A;;FA;;;BA)", false, "S-1-5-21-1-2-3-1001 owns it"},
        {"users may modify the folder", L"O:BAD:(A;;FA;;;BA)(A;OICI;0x1301bf;;;BU)", true, "S-1-5-32-545 may change it"},
        {"anyone signed in may add files", L"O:BAD:(A;;FA;;;BA)(A;;0x100002;;;AU)", true, "S-1-5-11 may change it"},
        {"everyone may add folders", L"O:BAD:(A;;FA;;;BA)(A;;0x100004;;;WD)", true, "S-1-1-0 may change it"},
        {"users may delete what the folder holds", L"O:BAD:(A;;FA;;;BA)(A;;0x100040;;;BU)", true,
         "S-1-5-32-545 may change it"},
        {"the same right means nothing on a file", L"O:BAD:(A;;FA;;;BA)(A;;0x100040;;;BU)", false, ""},
        {"users may change its rights", L"O:BAD:(A;;FA;;;BA)(A;;WD;;;BU)", false, "S-1-5-32-545 may change it"},
        {"users may take it over", L"O:BAD:(A;;FA;;;BA)(A;;WO;;;BU)", false, "S-1-5-32-545 may change it"},
        {"users may write it, generically", L"O:BAD:(A;;FA;;;BA)(A;;GW;;;BU)", false, "S-1-5-32-545 may change it"},
        {"users may delete it", L"O:BAD:(A;;FA;;;BA)(A;;SD;;;BU)", false, "S-1-5-32-545 may change it"},
        {"a write for what is made inside only", L"O:BAD:(A;;FA;;;BA)(A;OICIIO;FA;;;BU)", true, ""},
        {"a denial takes away only", L"O:BAD:(D;;FA;;;BU)(A;;FA;;;BA)", true, ""},
        {"users may read and run it", L"O:BAD:(A;;FA;;;BA)(A;;FRFX;;;BU)", false, ""},
        {"no owner", L"D:(A;;FA;;;BA)", false, "it has no owner"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Judged(c.sddl, c.folder), c.who);
    }
}

// A null access list lets anyone do anything (Wine's SDDL reads "NO_ACCESS_CONTROL" as an empty
// one, which lets no one: so built by hand).
TEST(ChangeRights, NoAccessListLetsAnyone) {
    BYTE administrators[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof(administrators);
    ASSERT_TRUE(CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, administrators, &size));
    SECURITY_DESCRIPTOR descriptor;
    ASSERT_TRUE(InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION));
    ASSERT_TRUE(SetSecurityDescriptorOwner(&descriptor, administrators, FALSE));
    ASSERT_TRUE(SetSecurityDescriptorDacl(&descriptor, TRUE, nullptr, FALSE));
    EXPECT_EQ(OthersWhoMayChange(&descriptor, false), "it has no access list, so anyone may");
    EXPECT_EQ(OthersWhoMayChange(nullptr, false), "its security cannot be read");
}

// The account that runs the scan elevated is an administrator's own: a file only it and the
// administrators may change passes, one that another account may change does not.
TEST(ChangeRights, TheRunningAdministratorIsOneOfThem) {
    const std::wstring alice = kAlice;
    const std::wstring own = L"O:" + alice + L"D:(A;;FA;;;SY)(A;;FA;;;" + alice + L")(A;;0x1200a9;;;WD)";
    EXPECT_EQ(Judged(own, true, kAlice), "");
    EXPECT_EQ(Judged(own, true), "S-1-5-21-1-2-3-1001 owns it");
    EXPECT_EQ(Judged(own, true, L"S-1-5-21-1-2-3-1002"), "S-1-5-21-1-2-3-1001 owns it");
    EXPECT_EQ(Judged(L"O:BAD:(A;;FA;;;BA)(A;;FA;;;" + alice + L")", false, L"S-1-5-21-1-2-3-1002"),
              "S-1-5-21-1-2-3-1001 may change it");
}
