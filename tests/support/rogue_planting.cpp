/*
 * Makes a catalogue product's traces real through a Planting, so its detect checks would find it.
 * The program folder comes from the first folder check, a key is planted for each key check, and
 * one waiter program runs per distinct process name, all in that folder. Operands of key and
 * process checks are passed through DecodeSignature before use. RunValueData picks its folder the
 * same way, including the Temp fallback, so the Run data it returns points where
 * PlantDetectedTraces put the programs.
 */
#include "support/rogue_planting.h"

#include <cctype>
#include <stdexcept>

#include "catalogue/rogue_catalogue.h"
#include "catalogue/rogue_routines.h"
#include "crypto/signature.h"
#include "files/folders.h"

namespace {

// Compares byte by byte after tolower. The cast to unsigned char keeps bytes above 127 in the
// range tolower accepts.
bool SameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

}  // namespace

// A linear search for the matching checkListIndex. An index no entry carries throws
// std::out_of_range instead of returning a reference to nothing.
const RogueEntry& EntryAtIndex(int checkListIndex) {
    for (const RogueEntry& entry : RogueCatalogue()) {
        if (entry.checkListIndex == checkListIndex) return entry;
    }
    throw std::out_of_range("no catalogue entry at index " + std::to_string(checkListIndex));
}

// Only the first FolderCheck counts; later ones are ignored. Trailing backslashes are trimmed so
// callers can append "\name" without doubling the separator.
std::string ProgramFolderOf(const RogueEntry& entry) {
    for (const DetectCheck& check : entry.checks) {
        if (check.kind != CheckKind::FolderCheck) continue;
        std::string folder = RootedPath(check.folder, check.operand.text);
        while (!folder.empty() && folder.back() == '\\') folder.pop_back();
        return folder;
    }
    return {};
}

// Key checks plant their keys as they are met. Process names are collected with case-insensitive
// duplicates dropped, so "a.exe" and "A.EXE" start a single program. The returned pointers refer
// to processes owned by the Planting and are valid only while it lives.
std::vector<const WaiterProcess*> PlantDetectedTraces(const RogueEntry& entry, Planting& planting) {
    std::string folder = ProgramFolderOf(entry);
    // A product without a folder check still needs its programs somewhere of our own.
    if (folder.empty()) folder = GetTempFolder() + "zarvex-programs";
    planting.Folder(folder);
    std::vector<std::string> names;
    for (const DetectCheck& check : entry.checks) {
        std::string plain = DecodeSignature(check.operand.text);
        if (check.kind == CheckKind::KeyCheck) planting.Key(RegistryRootKey(check.registry), plain);
        if (check.kind != CheckKind::ProcessCheck) continue;
        bool known = false;
        for (const std::string& name : names) known = known || SameName(name, plain);
        if (!known) names.push_back(plain);
    }
    std::vector<const WaiterProcess*> programs;
    for (const std::string& name : names) programs.push_back(&planting.Process(folder, name));
    return programs;
}

// Relies on the entry having a folder check: the uninstaller path uses ProgramFolderOf directly,
// with no Temp fallback. FALSE lets the copy replace an existing uninstall.exe.
std::string PlantSpyProtectorWithUninstaller(Planting& planting, const std::string& program) {
    const RogueEntry& entry = EntryAtIndex(kSpyProtectorIndex);
    PlantDetectedTraces(entry, planting);
    const std::string uninstaller = ProgramFolderOf(entry) + "\\uninstall.exe";
    return CopyFileA((GetAppFolder() + program).c_str(), uninstaller.c_str(), FALSE) ? uninstaller : std::string();
}

// Uses the first ProcessCheck's decoded name, or "program.exe" when there is none. With folder F
// and name n the result is "\"F\n\" /tray".
std::string RunValueData(const RogueEntry& entry) {
    std::string program = "program.exe";
    for (const DetectCheck& check : entry.checks) {
        if (check.kind != CheckKind::ProcessCheck) continue;
        program = DecodeSignature(check.operand.text);
        break;
    }
    std::string folder = ProgramFolderOf(entry);
    if (folder.empty()) folder = GetTempFolder() + "zarvex-programs";
    return "\"" + folder + "\\" + program + "\" /tray";
}
