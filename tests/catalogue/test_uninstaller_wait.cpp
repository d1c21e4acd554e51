// A product whose uninstaller hands its work to a second process that takes a few seconds: the
// removal waits for both before it deletes the product's folder, so the folder goes and nothing
// fails ("Access denied" on the uninstaller, "Sharing violation" on its folder, when it did not).
// Wine lets a running program's file go, and our job ends what is left of it when the start
// returns: there the wait shows in the second process's mark, written just before it ends, being
// among the files the removal deleted.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "base/acting.h"
#include "base/text_codes.h"
#include "catalogue/rogue_routines.h"
#include "files/folders.h"
#include "support/planting.h"
#include "support/rogue_planting.h"
#include "support/test_paths.h"

TEST(UninstallerWait, TheProductsFolderGoesOnceItsUninstallerHasEnded) {
    const RogueEntry& entry = EntryAtIndex(kSpyProtectorIndex);
    Planting planting;
    ASSERT_FALSE(PlantSpyProtectorWithUninstaller(planting, "zarvex-uninstaller.exe").empty());
    const std::string folder = ProgramFolderOf(entry);
    // Its marks lie beside it: the removal deletes the product's files, marks among them.
    ObjectList record;
    RemoveRogue(entry, {Carry::Remove, &record});
    const std::wstring mark = FromAnsi(folder) + L"\\uninstall.exe.done";
    bool markDeleted = false;
    for (const ActedObject& object : record.Objects()) {
        EXPECT_NE(object.outcome, Outcome::Failed) << ToAnsi(object.path) << ": " << ToAnsi(object.reason);
        markDeleted = markDeleted || (object.outcome == Outcome::Done &&
                                      CompareStringOrdinal(object.path.c_str(), -1, mark.c_str(), -1, TRUE) == CSTR_EQUAL);
    }
    EXPECT_TRUE(markDeleted) << "the removal went on before the uninstaller's work was done";
    EXPECT_FALSE(FolderExists(folder));
    EXPECT_FALSE(DetectRogue(entry));
}
