#include "catalogue/sweep.h"

#include <windows.h>

#include "base/error_text.h"
#include "base/text_codes.h"
#include "base/wide_paths.h"
#include "catalogue/entry_notation.h"
#include "catalogue/rogue_routines.h"
#include "catalogue/shared_texts.h"
#include "crypto/signature.h"
#include "files/exact_deletion.h"
#include "files/files.h"
#include "processes/processes.h"
#include "users/offline_installation.h"

using namespace entry_notation;

namespace {

SweepStep step(const RemovalStep& removal) { return {SweepKind::Removal, removal}; }

// A Run value of a trace: deleted only while it starts the trace's file.
SweepStep step(const RemovalStep& removal, SignatureRef startedFile) {
    return {SweepKind::Removal, removal, startedFile};
}

SweepStep killpath(SignatureRef name, SignatureRef fragment) {
    return {SweepKind::KillByPath, {}, name, fragment};
}

SweepStep report(FolderRoot root, SignatureRef file, const char* label) {
    return {SweepKind::ReportFile, {}, file, {}, root, label};
}

SweepStep roreport(FolderRoot root, SignatureRef file, const char* label) {
    return {SweepKind::ReportReadOnlyFile, {}, file, {}, root, label};
}

SweepStep opendel(FolderRoot root, SignatureRef file, SignatureRef target) {
    return {SweepKind::OpenAndDelete, {}, file, target, root};
}

std::vector<SweepStep> BuildSweep() {
    REF(r1, "Software\\Microsoft\\Windows\\CurrentVersion\\Run\\ieupdates");
    REF(r2, "Software\\Microsoft\\Windows\\CurrentVersion\\Run\\srcss");
    SHARED_REF(p1, shared_text::SpyProtectorProcess);
    SHARED_REF(p2, shared_text::SpyProtectorUpdateProcess);
    SHARED_REF(p3, shared_text::SpyProtectorServiceProcess);
    // Fakes that borrow system process names: only the copies in these folders are stopped, never
    // the genuine processes in the system folder. The fragments hold on XP and Vista layouts alike.
    REF(e1, "winlogon.exe");
    REF(t1, "\\Microsoft\\Windows\\winlogon.exe");
    REF(e2, "services.exe");
    REF(t2, "\\Temp\\services.exe");
    REF(s1, "\\ieupdates.exe");
    REF(s2, "\\scui.cpl");
    REF(s3, "\\ieexplorer32.exe");
    REF(s4, "\\srcss.exe");
    SHARED_REF(s5, shared_text::XlgSetupFile);
    SHARED_REF(c1, shared_text::XlgUninstaller);
    REF(s6, "\\Microsoft\\Windows\\winlogon.exe");
    REF(s7, "\\services.exe");
    return {
        step(run(HKLM, r1), s1), step(run(HKCU, r1), s1), step(run(HKCU, r2), s4), step(run(HKLM, r2), s4),
        step(kill(p1)), step(kill(p2)), step(kill(p3)),
        killpath(e1, t1), killpath(e2, t2),
        step(wait(500)),
        report(SYS, s1, "%systemdir%\\ieupdates.exe"),
        report(SYS, s2, "%systemdir%\\scui.cpl"),
        report(SYS, s3, "%systemdir%\\ieexplorer32.exe"),
        report(SYS, s4, "%systemdir%\\srcss.exe"),
        opendel(PF, s5, c1),
        roreport(AD, s6, "%appdata%\\Microsoft\\Windows\\winlogon.exe"),
        report(TMP, s7, "%tempdir%\\services.exe"),
    };
}

std::wstring FilePath(const SweepStep& step, const StepPlace& place) {
    return RootedPathW(step.folder, step.first.text, place);
}

// The file by the path fixed at its check; recorded by its path as looked up where there is none.
ExactDeletion DeleteFileAt(const RemovableTarget& target, const std::wstring& named, bool clearReadOnly,
                           const Acting& acting) {
    if (target.path.empty()) {
        RecordUnremovable(target, {ObjectKind::File, Outcome::NotFound, named}, acting);
        return {false, target.refusal};
    }
    return DeleteFileExactly(target.path, clearReadOnly, acting);
}

// What a trace's Run value must start: the trace's file name.
std::vector<std::wstring> StartedFileNames(const SweepStep& step) {
    if (!step.first.text) return {};
    const std::wstring file = LastPathPart(FromAnsi(DecodeSignature(step.first.text)));
    return file.empty() ? std::vector<std::wstring>{} : std::vector<std::wstring>{file};
}

// One that could not be looked at is a failure, never "not there", and is handed back as such.
void RecordUnlooked(DWORD error, const ActedObject& object, const StepPlace& place, const Acting& acting,
                    std::vector<ActedObject>* unlooked) {
    RecordUnremovable({{}, {}, error}, object, acting);
    if (!unlooked || IsMissingError(error) || error == kErrorUntrustedMountPoint) return;
    ActedObject failed = object;
    failed.outcome = Outcome::Failed;
    failed.reason = SystemErrorReason(error);
    failed.path = ShownPath(failed.kind, failed.path);  // as the record names it
    failed.userName = place.owner.userName;
    unlooked->push_back(std::move(failed));
}

void KillByPath(const SweepStep& step, const Acting& acting) {
    // Offline no process of that Windows runs; one of the machine that cleans is never its.
    if (OfflineInstallation::Current()) {
        acting.Record({ObjectKind::Process, Outcome::NotApplicable, {}, FromAnsi(DecodeSignature(step.first.text))},
                      Outcome::NotApplicable);
        return;
    }
    KillProcessByPath(DecodeSignature(step.first.text), DecodeSignature(step.second.text), acting);
}

// A found file that stays is handed back as such rather than counted silently. A file where the
// rules refuse to look (its root set to a system folder, a link on its way) is no trace of the
// product: it is shown as refused where it is there, and not counted.
void ReportAndDelete(const SweepStep& step, const StepPlace& place, std::vector<SweepFinding>& findings,
                     const Acting& acting, std::vector<ActedObject>* unlooked) {
    const RemovableTarget target = CheckRemovable(step.folder, step.first.text, place);
    const std::wstring named = FilePath(step, place);
    const ActedObject object{ObjectKind::File, Outcome::NotFound, named};
    if (!target.refusal.empty()) {
        if (!MayLookAt(named, target) || RefusedButThere(named, target, false))
            acting.Record(object, Outcome::Refused, FromAnsi(target.refusal));
        else
            acting.Record(object, Outcome::NotFound);
        return;
    }
    DWORD error = ERROR_SUCCESS;
    const DWORD attributes = TargetAttributes(target, error);
    if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        ExactDeletion deletion = DeleteFileAt(target, named, step.kind == SweepKind::ReportReadOnlyFile, acting);
        findings.push_back({step.label, deletion.deleted, std::move(deletion.refusal)});
        return;
    }
    RecordUnlooked(attributes != INVALID_FILE_ATTRIBUTES ? ERROR_FILE_NOT_FOUND : error, object, place, acting, unlooked);
}

void OpenAndDelete(const SweepStep& step, const StepPlace& place, const Acting& acting,
                   std::vector<ActedObject>* unlooked) {
    const RemovableTarget target = CheckRemovable(step.folder, step.first.text, place);
    const std::wstring named = FilePath(step, place);
    DWORD error = target.error;
    DWORD attributes = INVALID_FILE_ATTRIBUTES;
    if (!target.path.empty()) attributes = TargetAttributes(target, error);
    else if (!target.refusal.empty() && MayLookAt(named, target) && RefusedButThere(named, target, false))
        attributes = FILE_ATTRIBUTE_NORMAL;  // there, and its deletion below says why it stays
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        RecordUnlooked(attributes == INVALID_FILE_ATTRIBUTES ? error : ERROR_FILE_NOT_FOUND,
                       {ObjectKind::File, Outcome::NotFound, named}, place, acting, unlooked);
        return;
    }
    StartUninstallerIn({StepKind::StartUninstaller, step.second, step.folder}, place, acting);
    DeleteFileAt(target, named, false, acting);
}

}  // namespace

const std::vector<SweepStep>& SweepSteps() {
    static const std::vector<SweepStep> steps = BuildSweep();
    return steps;
}

std::vector<SweepFinding> AlwaysRunSweep(const Acting& acting, std::vector<ActedObject>* unlooked) {
    std::vector<SweepFinding> findings;
    // One phase: its kills share one process list until one of them stops something or a step
    // waits, opens or removes; a plan does neither.
    ProcessListScope phase;
    ProcessListScope::Refresh();
    auto acted = [&acting] {
        if (!acting.Planning()) ProcessListScope::Refresh();
    };
    for (const SweepStep& item : SweepSteps()) {
        switch (item.kind) {
            case SweepKind::Removal: RunStep(item.removal, acting, StartedFileNames(item)); break;
            case SweepKind::KillByPath: KillByPath(item, acting); break;
            case SweepKind::ReportFile:
            case SweepKind::ReportReadOnlyFile:
                for (const StepPlace& place : PlacesOf(ReachOf(item.folder)))
                    ReportAndDelete(item, place, findings, acting.For(place.owner), unlooked);
                acted();
                break;
            case SweepKind::OpenAndDelete:
                for (const StepPlace& place : PlacesOf(ReachOf(item.folder)))
                    OpenAndDelete(item, place, acting.For(place.owner), unlooked);
                acted();
                break;
        }
    }
    return findings;
}
