#include "scan/scan.h"

#include <windows.h>

#include <exception>
#include <stdexcept>

#include "base/com_scope.h"
#include "base/error_text.h"
#include "base/text_codes.h"
#include "base/wide_paths.h"
#include "catalogue/rogue_catalogue.h"
#include "catalogue/rogue_routines.h"
#include "catalogue/sweep.h"
#include "files/folder_lists.h"
#include "files/folders.h"
#include "processes/processes.h"
#include "scan/cleaning_options.h"
#include "scan/repairs.h"
#include "scan/settings_items.h"
#include "users/offline_installation.h"
#include "users/user_hives.h"

const char kRemovedStatus[] = "REMOVED";
const char kErrorOnRemoveStatus[] = "Error on remove";
const char kFoundStatus[] = "Found";
const char kNotFoundResult[] = "Not found";
const char kSkippedPrefix[] = "Skipped: ";
const char kNothingFoundCaption[] = "No malicious software was found.";
const char kSweepSectionName[] = "Trojan traces";
const char kRepairsSectionName[] = "Windows settings the rogues changed";

namespace {

// The product's second chance to go: a removal counts only when detection, run again, fails.
constexpr DWORD kSettleMs = 1000;
// The status bar follows a folder being cleaned every so many files.
constexpr std::size_t kFilesPerStatus = 100;

// The objects of one section as they are reached. While a folder option cleans, it also counts the
// files on the status bar and lets a stop end the cleaning between two files.
class SectionSink : public ObjectList {
public:
    explicit SectionSink(ScanProgress& progress, std::string counting = {})
        : progress_(progress), counting_(std::move(counting)) {}

    void Record(const ActedObject& object) override {
        ObjectList::Record(object);
        if (counting_.empty() || object.kind != ObjectKind::File) return;
        if (++files_ % kFilesPerStatus == 1) ShowCount();
    }
    bool StopRequested() override { return !counting_.empty() && progress_.StopRequested(); }
    void ShowCount() {
        if (!counting_.empty()) progress_.Status(counting_ + std::to_string(files_) + (files_ == 1 ? " file" : " files"));
    }

private:
    ScanProgress& progress_;
    std::string counting_;
    std::size_t files_ = 0;
};

// A file or folder that is there, or that cannot be looked at; any other object that failed.
bool StillThere(const ActedObject& object) {
    if (object.kind != ObjectKind::File && object.kind != ObjectKind::Folder) return true;
    if (GetFileAttributesW(object.path.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
    return !IsMissingError(GetLastError());
}

class Walk {
public:
    Walk(const ScanChoices& choices, ScanProgress& progress, ScanOutcome& outcome)
        : choices_(choices), progress_(progress), outcome_(outcome) {}

    void Run() {
        outcome_.detectOnly = choices_.detectOnly;
        outcome_.repairSettings = choices_.repairSettings;
        if (!choices_.offlineRoot.empty()) return RunOffline();
        // Every user's hive stays loaded from here to the end of the walk, and no longer.
        outcome_.everyUser = RunsElevated();
        outcome_.cleanedEveryUser = outcome_.everyUser && choices_.cleanEveryUser;
        if (outcome_.everyUser) UnloadLeftovers();
        // A plan reads copies of the users' hives: their own files are only read.
        EveryUserScope users(outcome_.everyUser, Planning());
        WalkWith(users, [&] { NoteFailedUnloads(users.Close()); });
    }

private:
    bool Planning() const { return choices_.detectOnly; }

    // The walk with the users' hives held, closed by close on every path.
    template <class Close>
    void WalkWith(const EveryUserScope& users, Close&& close) {
        for (const std::wstring& failure : users.Failures())
            Notice("A user's registry could not be opened, and the traces it holds were not looked for: " +
                   ToAnsi(failure));
        try {
            WalkEveryPart();
        } catch (...) {
            close();
            throw;
        }
        close();
    }

    // A Windows that is not running, from outside: its hives loaded from here to the end of the
    // walk, its users alone, and nothing of the running Windows touched.
    void RunOffline() {
        OfflineFolders folders;
        const std::wstring refusal = OfflineRefusal(choices_.offlineRoot, folders);
        if (!refusal.empty()) {
            outcome_.ran = false;
            outcome_.refused = true;
            outcome_.error = ToAnsi(refusal);
            return;
        }
        outcome_.everyUser = true;
        outcome_.cleanedEveryUser = choices_.cleanEveryUser;
        UnloadLeftovers();
        OfflineInstallation offline(folders, Planning());
        if (offline.Error() != ERROR_SUCCESS)
            throw std::runtime_error("The registry of the offline Windows (" +
                                     ToAnsi(JoinPath(folders.windows, L"System32\\config\\SOFTWARE")) +
                                     ") could not be loaded: " + ToAnsi(SystemErrorReason(static_cast<DWORD>(offline.Error()))));
        outcome_.offlineRoot = offline.Root();
        outcome_.offlineWindows = offline.Windows();
        outcome_.offlineVersion = offline.Version();
        for (const std::wstring& folder : offline.LinkedFolders())
            Notice("A folder of the offline Windows was left alone, as a link stands in its path: " + ToAnsi(folder));
        // Its users' hives go before its machine hive, on every path.
        auto unload = [&](EveryUserScope& users) {
            NoteFailedUnloads(users.Close());
            if (const std::wstring failure = offline.Close(); !failure.empty())
                Notice("The offline Windows' registry could not be unloaded: " + ToAnsi(failure));
        };
        EveryUserScope users(true, Planning());
        WalkWith(users, [&] { unload(users); });
    }

    void WalkEveryPart() {
        progress_.Status(Planning() ? "Looking at the cleaning options" : "Applying the cleaning options");
        ApplyOptions();
        if (Stopped()) return;
        progress_.Status(Planning() ? "Looking for trojan traces" : "Removing trojan traces");
        Sweep();
        // What names a program that is gone is set back first; what names a product's program, just
        // before that product's files go.
        repairsPlace_ = AddSection({ScanSection::Kind::Repairs, 0, kRepairsSectionName});
        progress_.Status(Planning() ? "Looking at the Windows settings rogues change" : "Setting back Windows settings");
        Repairing([&] { NoteRepairFailures(RepairPointers({}, ActingFor(repairs_))); });
        WalkCatalogue();
        if (!outcome_.stopped) Repairing([&] { LookAtSettingsOnce(); });
        AddRepairRows();
        // A product that could not be looked for may be there: never "nothing found".
        if (outcome_.found == 0 && !outcome_.stopped && !unlooked_) Add({kNothingFoundCaption, "", false});
    }

    // A run that was ended (a fleet tool's time-out) left a user's hive loaded, and he would log on
    // to a temporary profile: put right first, and said.
    void UnloadLeftovers() {
        const LeftoverHives leftovers = UnloadLeftoverHives();
        for (const std::wstring& unloaded : leftovers.unloaded) outcome_.tidied.push_back(ToAnsi(unloaded));
        for (const std::wstring& failure : leftovers.failures)
            Notice("A user's registry that an earlier run left loaded could not be unloaded: " + ToAnsi(failure));
    }

    // A hive left loaded is the user's trouble at his next logon: never passed over.
    void NoteFailedUnloads(const std::vector<std::wstring>& failures) {
        for (const std::wstring& failure : failures)
            Notice("A user's registry could not be unloaded, and stays loaded until a later run or a restart: " +
                   ToAnsi(failure));
    }

    Acting ActingFor(ActionSink& sink) const { return {Planning() ? Carry::Plan : Carry::Remove, &sink}; }

    bool Stopped() {
        if (progress_.StopRequested()) outcome_.stopped = true;
        return outcome_.stopped;
    }

    // A new section of the record, in the order reached; its place in outcome_.sections.
    std::size_t AddSection(ScanSection section) {
        outcome_.sections.push_back(std::move(section));
        return outcome_.sections.size() - 1;
    }

    // Runs one part of the scan into its section. What it reached goes into the record as soon as
    // it returns or raises: a process ended or a file deleted before an error was still acted on.
    template <class Part>
    void Recorded(std::size_t place, ObjectList& sink, Part&& part) {
        try {
            part();
        } catch (...) {
            outcome_.sections[place].objects = sink.Take();
            throw;
        }
        outcome_.sections[place].objects = sink.Take();
    }

    void ApplyOptions() {
        for (int box : CleaningOrder()) {
            if (!choices_.options[box]) continue;
            const char* folder = CleanedFolderName(box);
            std::string counting;
            if (folder) counting = std::string(Planning() ? "Looking at " : "Cleaning ") + folder + ": ";
            SectionSink sink(progress_, counting);
            const std::size_t place = AddSection({ScanSection::Kind::Option, box, OptionCaption(box)});
            CleaningOutcome result{box};
            Recorded(place, sink, [&] {
                sink.ShowCount();
                result = ApplyCleaningOption(box, ActingFor(sink), outcome_.cleanedEveryUser);
                sink.ShowCount();
            });
            if (!result.failure.empty()) Notice(result.failure);
            if (!result.refusal.empty()) {
                ScanSection& section = outcome_.sections[place];
                section.result = kSkippedPrefix + result.refusal;
                Add({section.name, section.result, false, true});
            }
            // Another user's folder the option refused (/allusers) is a row of its own, by its path.
            AddRefusalRows(outcome_.sections[place], outcome_.sections[place].name + ": ", true);
            if (result.stopped) outcome_.stopped = true;
            if (outcome_.stopped) return;
        }
    }

    void Sweep() {
        SectionSink sink(progress_);
        const std::size_t place = AddSection({ScanSection::Kind::Sweep, 0, kSweepSectionName});
        std::vector<SweepFinding> findings;
        std::vector<ActedObject> unlooked;
        Recorded(place, sink, [&] { findings = AlwaysRunSweep(ActingFor(sink), &unlooked); });
        NoticeUnlooked(kSweepSectionName, unlooked);
        for (const SweepFinding& finding : findings) {
            ++outcome_.found;
            Add({finding.label, Planning() ? kFoundStatus : finding.removed ? kRemovedStatus : kErrorOnRemoveStatus,
                 true});
        }
        AddRefusalRows(outcome_.sections[place], "");
    }

    void WalkCatalogue() {
        int total = 0;
        for (bool ticked : choices_.products) total += ticked ? 1 : 0;
        int position = 0;
        // The walk is one phase: its checks share one process list until a step or a wait acts.
        ProcessListScope phase;
        for (const RogueEntry& entry : RogueCatalogue()) {
            if (!choices_.products[entry.checkListIndex]) continue;
            if (Stopped()) return;
            ++position;
            progress_.Status("Checking " + std::to_string(position) + " of " + std::to_string(total) + ": " +
                             entry.displayName);
            const std::size_t place = AddSection(
                {ScanSection::Kind::Product, entry.checkListIndex, entry.displayName, entry.resultLabel});
            SectionSink looked(progress_);
            const bool found = DetectRogue(entry, ActingFor(looked));
            NoticeUnlooked(entry.displayName, looked.Objects());
            outcome_.sections[place].found = found;
            outcome_.sections[place].result = kNotFoundResult;
            if (found) {
                ++outcome_.found;
                const std::string result = CarryOut(entry, place);
                outcome_.sections[place].result = result;
                Add({entry.resultLabel, result, true});
            } else {
                // A folder the rules refuse to look at is shown, and is no finding.
                outcome_.sections[place].objects = looked.Objects();
            }
            AddRefusalRows(outcome_.sections[place], std::string(entry.resultLabel) + ": ");
        }
    }

    // The product's removal, or its plan; the row's status.
    std::string CarryOut(const RogueEntry& entry, std::size_t place) {
        // Until the removal is seen through, what was found is still there.
        outcome_.sections[place].result = Planning() ? kFoundStatus : kErrorOnRemoveStatus;
        // A pointer to its program is set back before the program goes; one that cannot be keeps
        // the product's files where they are.
        if (!SetBackPointersTo(entry)) return kErrorOnRemoveStatus;
        SectionSink sink(progress_);
        Recorded(place, sink, [&] {
            progress_.Status(std::string(Planning() ? "Planning the removal of " : "Removing ") + entry.displayName);
            RemoveRogue(entry, ActingFor(sink));
        });
        if (Planning()) return kFoundStatus;
        Sleep(kSettleMs);
        ProcessListScope::Refresh();
        // What a rule refused stayed, and so did what the system failed to delete unless it has gone
        // since (a helper of the product let go of it): the product cannot be gone.
        bool stayed = false;
        // An offline Windows' uninstaller is never started, and its other steps remove the product.
        for (const ActedObject& object : outcome_.sections[place].objects)
            stayed = stayed || (object.outcome == Outcome::Refused && object.reason != FromAnsi(kRefusedOfflineProgram)) ||
                     (object.outcome == Outcome::Failed && StillThere(object));
        // A check that could not look cannot say the product has gone.
        ObjectList looked;
        const bool seen = DetectRogue(entry, {Carry::Plan, &looked});
        for (const ActedObject& object : looked.Objects()) stayed = stayed || object.outcome == Outcome::Failed;
        return stayed || seen ? kErrorOnRemoveStatus : kRemovedStatus;
    }

    // Runs a part that sets Windows settings back; what it reached goes into the repairs' section
    // as soon as it returns or raises.
    template <class Part>
    void Repairing(Part&& part) {
        auto flush = [&] {
            for (ActedObject& object : repairs_.Take())
                outcome_.sections[repairsPlace_].objects.push_back(std::move(object));
        };
        try {
            part();
        } catch (...) {
            flush();
            throw;
        }
        flush();
    }

    void NoteRepairFailures(const PointerPass& pass) {
        for (const std::wstring& failure : pass.failures)
            Notice("A Windows setting could not be set back: " + ToAnsi(failure));
        for (const SettingNotice& reported : pass.reported) outcome_.settingNotices.push_back(reported);
    }

    // False when a pointer to the product's program could not be set back (never in a plan).
    bool SetBackPointersTo(const RogueEntry& entry) {
        const DeletedPrograms programs = ProgramsOf(entry);
        if (programs.Empty()) return true;
        PointerPass pass;
        Repairing([&] { pass = RepairPointers(programs, ActingFor(repairs_)); });
        for (const SettingNotice& reported : pass.reported) outcome_.settingNotices.push_back(reported);
        if (pass.failures.empty() || Planning()) return true;
        for (const std::wstring& failure : pass.failures)
            Notice(std::string(entry.displayName) +
                   ": its files were kept, as a Windows setting that starts its program could not be set back: " +
                   ToAnsi(failure));
        return false;
    }

    void LookAtSettingsOnce() {
        for (SettingNotice& notice : LookAtSettings(choices_.repairSettings, ActingFor(repairs_)))
            outcome_.settingNotices.push_back(std::move(notice));
    }

    // One row for the repairs, under the products, then one for each setting reported.
    void AddRepairRows() {
        int setBack = 0, left = 0;
        for (const ActedObject& object : outcome_.sections[repairsPlace_].objects) {
            if (object.outcome == Outcome::Done || object.outcome == Outcome::Planned) ++setBack;
            if (object.outcome == Outcome::Failed || object.outcome == Outcome::Refused) ++left;
        }
        if (setBack + left > 0) {
            std::string status = (Planning() ? "To set back: " : "Set back: ") + std::to_string(setBack);
            if (left > 0) status += (Planning() ? ", left as they are: " : ", not set back: ") + std::to_string(left);
            outcome_.sections[repairsPlace_].result = status;
            Add({kRepairsSectionName, status, false});
        }
        for (const SettingNotice& notice : outcome_.settingNotices) {
            const ActedObject& object = notice.object;
            const std::wstring caption = notice.what + L": " + object.path + L"\\" +
                                         (object.name.empty() ? std::wstring(L"(default)") : object.name) +
                                         (object.userName.empty() ? L"" : L" (" + object.userName + L")");
            const std::string status = object.outcome == Outcome::Planned ? std::string("To set back")
                                       : object.outcome == Outcome::Done  ? std::string("Set back")
                                       : object.outcome == Outcome::Failed
                                           ? "Not set back: " + ToAnsi(object.reason)
                                           : "Notice: " + ToAnsi(object.reason);
            Add({ToAnsi(caption), status, false, false, caption});
        }
    }

    // A check that failed for another reason than "not there" is told with its object.
    void NoticeUnlooked(const std::string& what, const std::vector<ActedObject>& objects) {
        for (const ActedObject& object : objects) {
            if (object.outcome != Outcome::Failed) continue;
            unlooked_ = true;
            std::wstring who = object.userName.empty() ? std::wstring() : L" (" + object.userName + L")";
            Notice(what + " could not be looked for at " + ToAnsi(object.path + who) + ": " +
                   ToAnsi(object.reason));
        }
    }

    // Whatever a rule left in place is shown, never silent: one row each.
    // otherUsersOnly: the running user's and the machine's refusals already have their row.
    void AddRefusalRows(const ScanSection& section, const std::string& prefix, bool otherUsersOnly = false) {
        // Offline no user is the running one: each user's refusal is a row.
        const std::vector<ScanUser>& users = EveryUserScope::Users();
        const std::wstring runningUser =
            OfflineInstallation::Current() || users.empty() ? std::wstring() : users.front().sid;
        for (const ActedObject& object : section.objects) {
            if (object.outcome != Outcome::Refused) continue;
            if (otherUsersOnly && (object.userSid.empty() || object.userSid == runningUser)) continue;
            Add({prefix + ToAnsi(object.path), kSkippedPrefix + ToAnsi(object.reason), false, true,
                 FromAnsi(prefix) + object.path});
        }
    }

    void Notice(const std::string& text) {
        outcome_.notices.push_back(text);
        progress_.Notice(text);
    }

    void Add(const ScanRow& row) {
        outcome_.rows.push_back(row);
        // What a detect-only scan found remains, as does what a removal left.
        if (row.status == kErrorOnRemoveStatus || row.status == kFoundStatus) ++outcome_.remaining;
        progress_.Row(row);
    }

    const ScanChoices& choices_;
    ScanProgress& progress_;
    ScanOutcome& outcome_;
    bool unlooked_ = false;  // a product's check could not look
    ObjectList repairs_;     // the repairs reached, until they go into their section
    std::size_t repairsPlace_ = 0;
};

// Offline every status line names the Windows scanned, so the window's Scan page says it is not
// this one.
class OfflineProgress : public ScanProgress {
public:
    OfflineProgress(ScanProgress& inner, const std::wstring& root)
        : inner_(inner), prefix_("Offline Windows in " + ToAnsi(root) + ": ") {}
    void Status(const std::string& text) override { inner_.Status(prefix_ + text); }
    void Row(const ScanRow& row) override { inner_.Row(row); }
    bool StopRequested() override { return inner_.StopRequested(); }
    void Notice(const std::string& text) override { inner_.Notice(text); }

private:
    ScanProgress& inner_;
    std::string prefix_;
};

}  // namespace

ScanOutcome RunScan(const ScanChoices& choices, ScanProgress& progress) {
    // Emptying the Recycle Bin goes through the shell, which expects COM on the calling thread: the
    // window's worker and the quiet scan's main thread alike. It is set up at its first use.
    ComScope com;
    // The machine's folders, looked up once for the whole scan at their first use.
    FolderListScope folders;
    ScanOutcome outcome;
    GetSystemTime(&outcome.startedUtc);
    try {
        OfflineProgress offline(progress, choices.offlineRoot);
        Walk(choices, choices.offlineRoot.empty() ? progress : offline, outcome).Run();
    } catch (const std::exception& error) {
        outcome.error = error.what();
    } catch (...) {
        outcome.error = "Unexpected error";
    }
    GetSystemTime(&outcome.endedUtc);
    return outcome;
}
