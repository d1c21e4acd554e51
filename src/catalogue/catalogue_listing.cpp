/*
 * Renders the whole catalogue as text lines: each rogue entry with its position, check-list index,
 * name and label, then its checks and removal steps, then the sweep's steps, then how far each
 * folder and registry root reaches. Every operand is written as its reference name plus its
 * decoded text, and every root as a short word, so the lines show what will actually be looked for
 * and removed. CatalogueListing drives the walk, and the helpers each turn one kind of item into
 * one line, sharing FolderWord, RegistryWord and Ref. Any change to an entry, a step, a root word
 * or a root's reach changes the listing.
 */
#include "catalogue/catalogue_listing.h"

#include "catalogue/rogue_catalogue.h"
#include "catalogue/sweep.h"
#include "crypto/signature.h"

namespace {

// These words match the entry_notation constants, so a listed line reads like the entry that
// produced it; a value outside the cases lists as "?".
const char* FolderWord(FolderRoot root) {
    switch (root) {
        case FolderRoot::ProgramFiles: return "PF";
        case FolderRoot::CommonAppData: return "CA";
        case FolderRoot::Programs: return "PR";
        case FolderRoot::StartMenu: return "SM";
        case FolderRoot::CommonPrograms: return "CP";
        case FolderRoot::Desktop: return "DT";
        case FolderRoot::AppData: return "AD";
        case FolderRoot::SystemDir: return "SYS";
        case FolderRoot::WindowsDir: return "WIN";
        case FolderRoot::TempDir: return "TMP";
    }
    return "?";
}

// HKCU, HKLM and HKCR are the words entries are written with; any other value lists as "?".
const char* RegistryWord(RegistryRoot root) {
    switch (root) {
        case RegistryRoot::CurrentUser: return "HKCU";
        case RegistryRoot::LocalMachine: return "HKLM";
        case RegistryRoot::ClassesRoot: return "HKCR";
    }
    return "?";
}

// A reference with its decoded text: p1 "name.exe".
std::string Ref(const SignatureRef& ref) {
    return std::string(ref.name) + " \"" + DecodeSignature(ref.text) + "\"";
}

// A check line is the kind word, then the root word for key and folder checks (a process check has
// none), then the reference, e.g. dir PF f1 "<decoded text>".
std::string CheckLine(const DetectCheck& check) {
    switch (check.kind) {
        case CheckKind::ProcessCheck: return "proc " + Ref(check.operand);
        case CheckKind::KeyCheck: return std::string("key ") + RegistryWord(check.registry) + " " + Ref(check.operand);
        case CheckKind::FolderCheck: return std::string("dir ") + FolderWord(check.folder) + " " + Ref(check.operand);
    }
    return "?";
}

// The rooted and keyed helpers give every folder step and every registry step one shape, word then
// root then reference; a wait has no operand and shows only its milliseconds.
std::string StepLine(const RemovalStep& step) {
    auto rooted = [&](const char* word) { return std::string(word) + " " + FolderWord(step.folder) + " " + Ref(step.operand); };
    auto keyed = [&](const char* word) { return std::string(word) + " " + RegistryWord(step.registry) + " " + Ref(step.operand); };
    std::string line;
    switch (step.kind) {
        case StepKind::Terminate: line = "kill " + Ref(step.operand); break;
        case StepKind::Wait: line = "wait " + std::to_string(step.milliseconds); break;
        case StepKind::StartUninstaller: line = "uninstall " + Ref(step.operand); break;
        case StepKind::EmptyFolder: line = rooted("empty"); break;
        case StepKind::RemoveShortcuts: line = rooted("links"); break;
        case StepKind::RemoveFile: line = rooted("del"); break;
        case StepKind::RemoveReadOnlyFile: line = rooted("rodel"); break;
        case StepKind::RemoveFolder: line = rooted("rmdir"); break;
        case StepKind::RemoveKey: line = keyed("key"); break;
        case StepKind::RemoveValue: line = keyed("val"); break;
        case StepKind::RemoveRunValue: line = keyed("run"); break;
    }
    // The count is shown only above one: an rmdir with times 2 ends in " x2", while a single step
    // gets no suffix.
    if (step.times > 1) line += " x" + std::to_string(step.times);
    return line;
}

std::string SweepLine(const SweepStep& step) {
    auto file = [&] { return std::string(FolderWord(step.folder)) + " " + Ref(step.first); };
    switch (step.kind) {
        case SweepKind::Removal:
            // A sweep removal reuses the entry step line and adds its first reference only when
            // that reference has text.
            return StepLine(step.removal) + (step.first.text ? " naming " + Ref(step.first) : std::string());
        case SweepKind::KillByPath: return "killpath " + Ref(step.first) + " " + Ref(step.second);
        case SweepKind::ReportFile: return "report " + file() + " label \"" + step.label + "\"";
        case SweepKind::ReportReadOnlyFile: return "roreport " + file() + " label \"" + step.label + "\"";
        case SweepKind::OpenAndDelete: return "opendel " + file() + " uninstall " + Ref(step.second);
    }
    return "?";
}

// Whom and which view a root reaches: a root that comes to reach every user changes what is removed.
std::string ReachLine(const char* word, RootReach reach) {
    std::string line = std::string("root ") + word + " ";
    // Neither flag set lists as machine; otherwise the reached parts are joined, so both set gives
    // "every user, both views".
    if (!reach.everyUser && !reach.bothViews) return line + "machine";
    if (reach.everyUser) line += "every user";
    if (reach.everyUser && reach.bothViews) line += ", ";
    if (reach.bothViews) line += "both views";
    return line;
}

}  // namespace

std::vector<std::string> CatalogueListing() {
    std::vector<std::string> lines;
    int position = 1;
    for (const RogueEntry& entry : RogueCatalogue()) {
        // Entries are numbered from 1 in catalogue order, separately from checkListIndex, so
        // reordering entries changes these numbers.
        lines.push_back("entry " + std::to_string(position++) + " index " + std::to_string(entry.checkListIndex) +
                        " \"" + entry.displayName + "\" label \"" + entry.resultLabel + "\"");
        for (const DetectCheck& check : entry.checks) lines.push_back("  check " + CheckLine(check));
        for (const RemovalStep& step : entry.steps) lines.push_back("  step " + StepLine(step));
    }
    lines.push_back("sweep");
    for (const SweepStep& step : SweepSteps()) lines.push_back("  step " + SweepLine(step));
    lines.push_back("roots");
    // Every root is listed with its reach in a fixed order, so a change in ReachOf shows even for
    // a root that no entry uses.
    for (FolderRoot root : {FolderRoot::ProgramFiles, FolderRoot::CommonAppData, FolderRoot::Programs,
                            FolderRoot::StartMenu, FolderRoot::CommonPrograms, FolderRoot::Desktop, FolderRoot::AppData,
                            FolderRoot::SystemDir, FolderRoot::WindowsDir, FolderRoot::TempDir})
        lines.push_back("  " + ReachLine(FolderWord(root), ReachOf(root)));
    for (RegistryRoot root : {RegistryRoot::CurrentUser, RegistryRoot::LocalMachine, RegistryRoot::ClassesRoot})
        lines.push_back("  " + ReachLine(RegistryWord(root), ReachOf(root)));
    return lines;
}
