#include "scan/repairs.h"

#include <windows.h>

#include <cstring>
#include <optional>
#include <set>

#include "base/error_text.h"
#include "base/handles.h"
#include "base/text_codes.h"
#include "base/wide_paths.h"
#include "catalogue/rogue_routines.h"
#include "files/exact_deletion.h"
#include "files/folders.h"
#include "registry/registry.h"
#include "users/offline_installation.h"
#include "users/user_hives.h"

const wchar_t kPolicyLock[] = L"policy lock";
const wchar_t kLoopbackProxy[] = L"loopback proxy";
const char kRefusedGroupPolicy[] = "Group Policy sets it";
const char kRefusedDomain[] = "the machine is joined to a domain";

namespace {

const wchar_t kBrowserCommand[] = L"browser start command";
const char kRefusedBrowser[] =
    "it starts a program this removal deletes or that is gone, and the browser's own program is not known: "
    "set the browser up again";
const char kLeftWithoutAsking[] = "left as it is: a company may set it on purpose; /repair sets it back";

// Windows' own file types of the extensions a rogue takes over, and their own command.
struct FileType {
    const wchar_t* extension;  // null: a type of its own (secfile)
    const wchar_t* type;
    const wchar_t* command;
};
const FileType kFileTypes[] = {
    {L".exe", L"exefile", L"\"%1\" %*"}, {L".com", L"comfile", L"\"%1\" %*"}, {L".bat", L"batfile", L"\"%1\" %*"},
    {L".cmd", L"cmdfile", L"\"%1\" %*"}, {L".pif", L"piffile", L"\"%1\" %*"}, {L".scr", L"scrfile", L"\"%1\" /S"},
    {nullptr, L"secfile", L"\"%1\" %*"},
};
// The values of a verb's command key that start a program.
const wchar_t* const kCommandValues[] = {L"", L"IsolatedCommand"};

constexpr char kMachineClasses[] = "Software\\Classes";
constexpr char kImageOptions[] = "Software\\Microsoft\\Windows NT\\CurrentVersion\\Image File Execution Options";
constexpr char kWinlogon[] = "Software\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon";
constexpr char kBrowsers[] = "Software\\Clients\\StartMenuInternet";
constexpr char kInternetSettings[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";

// Settings that lock the user out, as policies set them: absent is Windows' own.
struct Lock {
    const char* key;
    const wchar_t* name;
};
const Lock kLocks[] = {
    {"Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\System", L"DisableTaskMgr"},
    {"Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\System", L"DisableRegistryTools"},
    {"Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer", L"NoDesktop"},
    {"Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\ActiveDesktop", L"NoChangingWallPaper"},
};

bool Same(const std::wstring& a, const std::wstring& b) { return SamePathText(a, b); }

std::wstring Trimmed(const std::wstring& text) {
    const std::size_t first = text.find_first_not_of(L" \t");
    if (first == std::wstring::npos) return {};
    return text.substr(first, text.find_last_not_of(L" \t") - first + 1);
}

RegistryValueData TextData(const std::wstring& text) {
    RegistryValueData data{REG_SZ, {}};
    data.bytes.resize((text.size() + 1) * sizeof(wchar_t));
    std::memcpy(data.bytes.data(), text.c_str(), data.bytes.size());
    return data;
}

RegistryValueData NumberData(DWORD number) {
    RegistryValueData data{REG_DWORD, std::vector<BYTE>(sizeof(DWORD))};
    std::memcpy(data.bytes.data(), &number, sizeof(number));
    return data;
}

// The programs a command may start: quoted, the text between the quotes; unquoted, each run up to a
// blank and the whole, as the system tries them. Variables filled in from the Windows folder; one
// that names anything else ("%1", the file being opened) names no program.
std::vector<std::wstring> ProgramsOfCommand(const std::wstring& command) {
    const std::wstring text = Trimmed(command);
    std::vector<std::wstring> named;
    if (text.empty()) return named;
    if (text[0] == L'"') {
        const std::size_t end = text.find(L'"', 1);
        named.push_back(text.substr(1, end == std::wstring::npos ? std::wstring::npos : end - 1));
    } else {
        for (std::size_t blank = text.find(L' '); blank != std::wstring::npos; blank = text.find(L' ', blank + 1))
            named.push_back(text.substr(0, blank));
        named.push_back(text);
    }
    std::vector<std::wstring> programs;
    for (const std::wstring& program : named) {
        if (program.find(L'%') != std::wstring::npos && ExpandedFromWindowsFolder(program).empty()) continue;
        const std::wstring expanded = ExpandedFromWindowsFolder(program);
        if (!Trimmed(expanded).empty()) programs.push_back(Trimmed(expanded));
    }
    return programs;
}

// A drive path with no part of dots only: one that can be judged at all.
bool PlainDrivePath(const std::wstring& path) {
    if (path.size() < 4 || path[1] != L':' || (path[2] != L'\\' && path[2] != L'/')) return false;
    for (std::size_t start = 3; start <= path.size();) {
        std::size_t end = path.find_first_of(L"\\/", start);
        if (end == std::wstring::npos) end = path.size();
        const std::wstring part = path.substr(start, end - start);
        if (!part.empty() && part.find_first_not_of(L'.') == std::wstring::npos) return false;
        start = end + 1;
    }
    return true;
}

// A program as it is reached here: offline, moved from the drive that Windows names for itself onto
// the folder it is reached at; empty when it cannot be (another drive, a share).
std::wstring Reached(const std::wstring& program) {
    if (const OfflineInstallation* offline = OfflineInstallation::Current()) return offline->Moved(program);
    return program;
}

// The drive the Windows scanned names for itself.
bool OnSystemDrive(const std::wstring& program) {
    const OfflineInstallation* offline = OfflineInstallation::Current();
    const std::wstring windows = offline ? offline->NamedWindows() : GetWindowsFolderW();
    return windows.size() >= 2 && program.size() >= 2 && Same(program.substr(0, 2), windows.substr(0, 2));
}

bool HasExtension(const std::wstring& path) { return LastPathPart(path).find(L'.') != std::wstring::npos; }

// Not there, proven: a full path on the system drive, looked for from its drive root without
// passing a link, and missing (and so is the same with ".exe", which the system would try).
bool MissingFile(const std::wstring& program) {
    if (!PlainDrivePath(program) || !OnSystemDrive(program)) return false;
    const std::wstring reached = Reached(program);
    if (reached.empty()) return false;
    std::vector<std::wstring> tried{reached};
    if (!HasExtension(reached)) tried.push_back(reached + L".exe");
    for (const std::wstring& path : tried) {
        const LinkFreeLook look = LookWithoutLinks(path);
        if (look.link || look.There() || !IsMissingError(look.error)) return false;
    }
    return true;
}

enum class Proof { None, Product, Gone };

// Why a command may be set back, if it may.
class Judge {
public:
    explicit Judge(const DeletedPrograms& deleted) : deleted_(deleted) {
        for (const std::wstring& folder : deleted.folders) {
            const std::wstring real = RealPath(folder);
            if (!real.empty()) realFolders_.push_back(real);
        }
    }
    bool ForProducts() const { return !deleted_.Empty(); }

    Proof Of(const std::wstring& command) const {
        const std::vector<std::wstring> programs = ProgramsOfCommand(command);
        if (programs.empty()) return Proof::None;
        // Gone only when every reading of it is.
        bool gone = true;
        for (const std::wstring& program : programs) gone = gone && MissingFile(program);
        if (gone) return Proof::Gone;
        for (const std::wstring& program : programs)
            if (Deleted(program)) return Proof::Product;
        return Proof::None;
    }
    // The proof this pass acts on.
    bool Proven(const std::wstring& command) const {
        return Of(command) == (ForProducts() ? Proof::Product : Proof::Gone);
    }
    // Whether the command names a program at all.
    static bool NamesProgram(const std::wstring& command) { return !ProgramsOfCommand(command).empty(); }

private:
    bool Deleted(const std::wstring& program) const {
        if (!PlainDrivePath(program)) return false;
        const std::wstring reached = WithoutTrailingSeparators(Reached(program));
        if (reached.empty()) return false;
        const std::wstring real = RealPath(reached);
        for (const std::wstring& path : {reached, real}) {
            if (path.empty()) continue;
            for (const std::wstring& file : deleted_.files)
                if (Same(path, file)) return true;
            for (const std::wstring& folder : deleted_.folders)
                if (IsInsideFolder(path, folder)) return true;
            for (const std::wstring& folder : realFolders_)
                if (IsInsideFolder(path, folder)) return true;
        }
        return false;
    }

    const DeletedPrograms& deleted_;
    std::vector<std::wstring> realFolders_;
};

// Keeps the last object recorded, to say why a change failed.
class Remembering : public ActionSink {
public:
    explicit Remembering(ActionSink* inner) : inner_(inner) {}
    void Record(const ActedObject& object) override {
        last = object;
        if (inner_) inner_->Record(object);
    }
    ActedObject last;

private:
    ActionSink* inner_;
};

// One registry root in one place, its scope held: its key, the path our key paths go below, and
// the place whose objects these are.
struct Placed {
    HKEY key = nullptr;
    std::wstring base;  // e.g. "Software\Classes" as placed, or "" for a user's Classes hive
    const StepPlace* place = nullptr;
    std::wstring Path(const std::wstring& below) const {
        return base.empty() ? below : below.empty() ? base : base + L"\\" + below;
    }
};

// Each place a root reaches, the key path placed there; use(placed) runs with its scope held.
template <class Use>
void InEachPlace(RegistryRoot root, const char* path, const std::vector<StepPlace>& places, Use&& use) {
    for (const StepPlace& place : places) {
        const PlacedRegistry base = RegistryRootAt(root, place);
        if (!base.key) continue;
        std::string placed = path;
        if (!PlacedKeyPath(base, placed)) continue;
        RegistryPlaceScope scope(base.view, base.key, base.name, base.hidden);
        use(Placed{base.key, FromAnsi(placed), &place});
    }
}

std::vector<std::wstring> Subkeys(const Placed& at, const std::wstring& below) {
    std::vector<std::wstring> names;
    RegistrySubkeyNames(at.key, at.Path(below), names);
    return names;
}

bool ReadText(const Placed& at, const std::wstring& below, const std::wstring& name, std::wstring& text,
              RegistryValueData* raw = nullptr) {
    RegistryValueData data;
    if (ReadRegistryValue(at.key, at.Path(below), name, data) != ERROR_SUCCESS) return false;
    if (data.type != REG_SZ && data.type != REG_EXPAND_SZ) return false;
    text = RegistryDataText(data);
    if (raw) *raw = std::move(data);
    return true;
}

std::wstring WhoseText(const ActedObject& object) {
    std::wstring text = object.userSid.empty() ? std::wstring(L"the machine's")
                                               : L"user " + object.userName + L" (" + object.userSid + L")";
    if (!object.view.empty()) text += L", " + object.view + L" view";
    return text;
}

std::wstring ValueText(const ActedObject& object) {
    return object.path + L"\\" + (object.name.empty() ? std::wstring(L"(default)") : object.name);
}

// One pass over every pointer of every place.
class Pass {
public:
    Pass(const DeletedPrograms& deleted, const Acting& acting) : judge_(deleted), acting_(acting) {}

    PointerPass Run() {
        const std::vector<StepPlace> machine = PlacesOf({false, true});
        const std::vector<StepPlace> users = PlacesOf({true, false});
        InEachPlace(RegistryRoot::LocalMachine, kMachineClasses, machine,
                    [&](const Placed& at) { MachineFileTypes(at); });
        for (const StepPlace& place : users) UsersFileTypes(place, machine);
        InEachPlace(RegistryRoot::LocalMachine, kImageOptions, machine,
                    [&](const Placed& at) { Debuggers(at); });
        InEachPlace(RegistryRoot::LocalMachine, kWinlogon, machine,
                    [&](const Placed& at) { Winlogon(at); });
        InEachPlace(RegistryRoot::CurrentUser, kWinlogon, users,
                    [&](const Placed& at) { Winlogon(at); });
        InEachPlace(RegistryRoot::LocalMachine, kBrowsers, machine,
                    [&](const Placed& at) { Browsers(at); });
        return std::move(result_);
    }

private:
    // The first time this value of this key is met in the pass: a key two views share is one key.
    bool FirstTime(const Placed& at, const std::wstring& below, const std::wstring& name) {
        const std::wstring identity = RegistryKeyIdentity(at.key, at.Path(below));
        if (identity.empty()) return true;
        return seen_.insert(identity + L"|" + name).second;
    }

    // The commands of a type's verbs ("shell\<verb>\command"), each value that starts a program.
    struct Command {
        std::wstring below;  // the command key
        const wchar_t* name;
        std::wstring text;
    };
    std::vector<Command> CommandsOf(const Placed& at, const std::wstring& type) {
        std::vector<Command> commands;
        for (const std::wstring& verb : Subkeys(at, type + L"\\shell")) {
            const std::wstring below = type + L"\\shell\\" + verb + L"\\command";
            for (const wchar_t* name : kCommandValues) {
                std::wstring text;
                if (ReadText(at, below, name, text)) commands.push_back({below, name, text});
            }
        }
        return commands;
    }
    bool AnyProven(const std::vector<Command>& commands) const {
        for (const Command& command : commands)
            if (judge_.Proven(command.text)) return true;
        return false;
    }
    // Nothing but proven programs named there.
    bool OnlyProven(const std::vector<Command>& commands) const {
        for (const Command& command : commands)
            if (Judge::NamesProgram(command.text) && !judge_.Proven(command.text)) return false;
        return true;
    }

    ActedObject ObjectAt(const Placed& at, ObjectKind kind, const std::wstring& below, const std::wstring& name,
                         const std::wstring& oldData, const std::wstring& newData) const {
        ActedObject object{kind, Outcome::Planned, RegistryPathText(at.key, at.Path(below)), name};
        object.oldData = oldData;
        object.newData = newData;
        return object;
    }

    // Sets the value back (data) or deletes it (null); a failure is handed back.
    void Change(const Placed& at, const std::wstring& below, const std::wstring& name, const std::wstring& oldData,
                const RegistryValueData* data) {
        const std::wstring newData = data ? RegistryDataText(*data) : std::wstring();
        // Windows' own value is never changed, not even to itself.
        if ((data && newData == oldData) || !FirstTime(at, below, name)) return;
        const ActedObject object = ObjectAt(at, data ? ObjectKind::Setting : ObjectKind::Value, below, name, oldData, newData);
        Remembering remembering(acting_.sink);
        const Acting acting = Acting{acting_.carry, &remembering}.For(at.place->owner);
        ChangeRegistryValue(at.key, at.Path(below), name, data, object, acting);
        NoteFailure(remembering.last);
    }

    void RemoveKey(const Placed& at, const std::wstring& below, const std::wstring& oldData) {
        if (!FirstTime(at, below, L"\\")) return;
        const ActedObject object = ObjectAt(at, ObjectKind::Key, below, {}, oldData, {});
        Remembering remembering(acting_.sink);
        const Acting acting = Acting{acting_.carry, &remembering}.For(at.place->owner);
        RemoveRegistryKeyW(at.key, at.Path(below), object, acting);
        NoteFailure(remembering.last);
    }

    void NoteFailure(const ActedObject& object) {
        if (object.outcome != Outcome::Failed && object.outcome != Outcome::Refused) return;
        result_.failures.push_back(ValueText(object) + L" (" + WhoseText(object) + L"): " + object.reason);
    }

    // The machine's Classes: an extension named to another type whose command is proven goes back to
    // Windows' own type (and that type's key goes when nothing else is named there); Windows' own
    // type's commands go back to its own.
    void MachineFileTypes(const Placed& at) {
        for (const FileType& own : kFileTypes) {
            std::wstring type;
            if (own.extension && ReadText(at, own.extension, L"", type) && !type.empty() && !Same(type, own.type) &&
                !IsWindowsType(type)) {
                const std::vector<Command> commands = CommandsOf(at, type);
                if (AnyProven(commands)) {
                    const RegistryValueData data = TextData(own.type);
                    Change(at, own.extension, L"", type, &data);
                    if (OnlyProven(commands)) RemoveKey(at, type, CommandSummary(commands));
                }
            }
            SetBackOwnCommands(at, own);
        }
    }

    void SetBackOwnCommands(const Placed& at, const FileType& own) {
        for (const Command& command : CommandsOf(at, own.type)) {
            if (!judge_.Proven(command.text)) continue;
            const RegistryValueData data = TextData(own.command);
            Change(at, command.below, command.name, command.text, &data);
        }
    }

    static bool IsWindowsType(const std::wstring& type) {
        for (const FileType& own : kFileTypes)
            if (Same(type, own.type)) return true;
        return false;
    }

    static std::wstring CommandSummary(const std::vector<Command>& commands) {
        return commands.empty() ? std::wstring() : commands.front().text;
    }

    // A user's own Classes: the running user's under HKCU, another user's in his Classes hive.
    void UsersFileTypes(const StepPlace& place, const std::vector<StepPlace>& machine) {
        const bool running = place.user && !place.user->hive;
        const PlacedRegistry base = RegistryRootAt(running ? RegistryRoot::CurrentUser : RegistryRoot::ClassesRoot, place);
        if (!base.key) return;
        std::string path = running ? "Software\\Classes" : "";
        if (!PlacedKeyPath(base, path)) return;
        RegistryPlaceScope scope(base.view, base.key, base.name, base.hidden);
        std::wstring placed = FromAnsi(path);
        while (!placed.empty() && placed.back() == L'\\') placed.pop_back();
        const Placed at{base.key, placed, &place};
        for (const FileType& own : kFileTypes) {
            std::wstring type;
            if (own.extension && ReadText(at, own.extension, L"", type) && !type.empty()) {
                // The type as the user's Classes hold it, else as the machine's do.
                std::vector<Command> commands = CommandsOf(at, type);
                const bool usersOwn = !commands.empty();
                if (!usersOwn) commands = MachineCommandsOf(type, machine);
                if (AnyProven(commands)) {
                    RemoveKey(at, own.extension, type);
                    if (usersOwn && OnlyProven(commands)) RemoveKey(at, type, CommandSummary(commands));
                }
            }
            // His own copy of a Windows type: gone when it names nothing but proven programs, else
            // each proven command back to Windows' own.
            const std::vector<Command> overriding = CommandsOf(at, own.type);
            if (!AnyProven(overriding)) continue;
            if (OnlyProven(overriding)) RemoveKey(at, own.type, CommandSummary(overriding));
            else SetBackOwnCommands(at, own);
        }
    }

    std::vector<Command> MachineCommandsOf(const std::wstring& type, const std::vector<StepPlace>& machine) {
        std::vector<Command> commands;
        if (machine.empty()) return commands;
        InEachPlace(RegistryRoot::LocalMachine, kMachineClasses, {machine.front()},
                    [&](const Placed& at) { commands = CommandsOf(at, type); });
        return commands;
    }

    // A Debugger value goes; its key and other values stay.
    void Debuggers(const Placed& at) {
        for (const std::wstring& image : Subkeys(at, L"")) {
            std::wstring debugger;
            if (ReadText(at, image, L"Debugger", debugger) && judge_.Proven(debugger))
                Change(at, image, L"Debugger", debugger, nullptr);
        }
    }

    // Shell and Userinit are lists: the proven entries go, and a list left empty takes Windows'
    // own value, never an empty one.
    void Winlogon(const Placed& at) {
        const OfflineInstallation* offline = OfflineInstallation::Current();
        const std::wstring windows = WithoutTrailingSeparators(offline ? offline->NamedWindows() : GetWindowsFolderW());
        const struct {
            const wchar_t* name;
            std::wstring own;
        } values[] = {{L"Shell", L"explorer.exe"}, {L"Userinit", windows + L"\\system32\\userinit.exe,"}};
        for (const auto& value : values) {
            std::wstring text;
            if (!ReadText(at, L"", value.name, text)) continue;
            std::wstring kept;
            bool proven = false;
            for (std::size_t start = 0; start <= text.size();) {
                std::size_t comma = text.find(L',', start);
                if (comma == std::wstring::npos) comma = text.size();
                const std::wstring entry = Trimmed(text.substr(start, comma - start));
                // Windows' own program is never judged: the Windows that is cleaned may lack it.
                const bool windowsOwn = Same(entry + L",", value.own) || Same(entry, value.own) ||
                                        Same(entry, L"explorer.exe") || Same(entry, L"userinit.exe");
                if (!entry.empty()) {
                    if (!windowsOwn && judge_.Proven(entry)) proven = true;
                    else kept += (kept.empty() ? L"" : L",") + entry;
                }
                start = comma + 1;
            }
            if (!proven) continue;
            if (kept.empty()) kept = value.own;
            else if (Same(value.name, L"Userinit")) kept += L",";
            const RegistryValueData data = TextData(kept);
            Change(at, L"", value.name, text, &data);
        }
    }

    // A browser's own program is not known here: reported, never changed.
    void Browsers(const Placed& at) {
        for (const std::wstring& browser : Subkeys(at, L"")) {
            const std::wstring below = browser + L"\\shell\\open\\command";
            std::wstring command;
            if (!ReadText(at, below, L"", command) || !judge_.Proven(command) || !FirstTime(at, below, L"")) continue;
            const ActedObject object = ObjectAt(at, ObjectKind::Value, below, L"", command, {});
            acting_.For(at.place->owner).Record(object, Outcome::Refused, FromAnsi(kRefusedBrowser));
            SettingNotice notice{kBrowserCommand, object};
            notice.object.userSid = at.place->owner.userSid;
            notice.object.userName = at.place->owner.userName;
            notice.object.view = at.place->owner.view;
            notice.object.outcome = Outcome::Refused;
            notice.object.reason = FromAnsi(kRefusedBrowser);
            result_.reported.push_back(std::move(notice));
        }
    }

    Judge judge_;
    const Acting& acting_;
    std::set<std::wstring> seen_;
    PointerPass result_;
};

// The places of every step and check of the entry that deletes a folder or a file.
void AddPaths(FolderRoot root, const char* text, std::vector<std::wstring>& into) {
    for (const StepPlace& place : PlacesOf(ReachOf(root))) {
        const std::wstring path = WithoutTrailingSeparators(RootedPathW(root, text, place));
        if (!path.empty()) into.push_back(path);
    }
}

// Registry.pol: "PReg", version 1, then [key;value;type;size;data] in UTF-16.
class PolicyReader {
public:
    explicit PolicyReader(const std::string& bytes) : bytes_(bytes) {}
    bool Header() {
        return bytes_.size() >= 8 && bytes_.compare(0, 4, "PReg") == 0 && Dword(4) == 1 && (at_ = 8, true);
    }
    // The next entry's key and value name; false at the end or where the file is malformed.
    bool Next(std::wstring& key, std::wstring& name) {
        if (!Char(L'[') || !String(key) || !Char(L';') || !String(name) || !Char(L';')) return false;
        if (at_ + 4 > bytes_.size()) return false;
        at_ += 4;  // type
        if (!Char(L';') || at_ + 4 > bytes_.size()) return false;
        const DWORD size = Dword(at_);
        at_ += 4;
        if (!Char(L';') || size > bytes_.size() - at_) return false;
        at_ += size;
        return Char(L']');
    }

private:
    DWORD Dword(std::size_t at) const {
        DWORD value = 0;
        std::memcpy(&value, bytes_.data() + at, sizeof(value));
        return value;
    }
    bool Unit(wchar_t& c) {
        if (at_ + 2 > bytes_.size()) return false;
        c = static_cast<wchar_t>(static_cast<unsigned char>(bytes_[at_]) | (static_cast<unsigned char>(bytes_[at_ + 1]) << 8));
        at_ += 2;
        return true;
    }
    bool Char(wchar_t expected) {
        wchar_t c = 0;
        return Unit(c) && c == expected;
    }
    bool String(std::wstring& text) {
        text.clear();
        for (wchar_t c = 0; Unit(c);) {
            if (c == L'\0') return true;
            text += c;
        }
        return false;
    }
    const std::string& bytes_;
    std::size_t at_ = 0;
};

// A policy file's bytes, looked for from its drive's root without passing a link and read as
// itself; empty where there is none. Nothing where it is there but could not be read so (a link on
// its way, a share, held by another): a policy in it is then not ruled out.
std::optional<std::string> PolicyFileBytes(const std::wstring& path) {
    const LinkFreeLook look = LookWithoutLinks(path);
    if (look.error == ERROR_FILE_NOT_FOUND || look.error == ERROR_PATH_NOT_FOUND) return std::string();
    if (!look.There() || look.link) return std::nullopt;
    const HeldFile held = HoldFileExactly(path);
    if (!held.handle) return std::nullopt;
    LARGE_INTEGER size{};
    // A policy file is small; anything else is no policy file of Windows.
    if (!GetFileSizeEx(held.handle.get(), &size) || size.QuadPart > 16 * 1024 * 1024) return std::nullopt;
    std::string bytes(static_cast<std::size_t>(size.QuadPart), '\0');
    DWORD read = 0;
    if (!bytes.empty() &&
        (!ReadFile(held.handle.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) ||
         read != bytes.size()))
        return std::nullopt;
    return bytes;
}

// Local Group Policy's files for the machine's or a user's values.
bool GroupPolicySets(const StepPlace& place, const std::wstring& keyPath, const std::wstring& name) {
    const std::vector<View> views = MachineViews();
    const std::wstring system = WithoutTrailingSeparators(SystemFolderOf(views.front()));
    // Where the policy files cannot be read, a policy is not ruled out: the setting stays.
    if (system.empty()) return true;
    std::vector<std::wstring> files;
    if (!place.user) {
        files.push_back(system + L"\\GroupPolicy\\Machine\\Registry.pol");
    } else {
        files.push_back(system + L"\\GroupPolicy\\User\\Registry.pol");
        files.push_back(system + L"\\GroupPolicyUsers\\" + place.user->sid + L"\\User\\Registry.pol");
    }
    for (const std::wstring& file : files) {
        const std::optional<std::string> bytes = PolicyFileBytes(file);
        if (!bytes || PolicyFileSets(*bytes, keyPath, name)) return true;
    }
    return false;
}

// Joined to a domain (Active Directory or Entra ID), where the company's policies rule: the
// machine's DNS domain, or Group Policy's record of the machine's place in a domain.
bool JoinedToDomain(const std::vector<StepPlace>& machine) {
    if (!OfflineInstallation::Current()) {
        wchar_t domain[256] = {};
        DWORD size = 256;
        if (GetComputerNameExW(ComputerNameDnsDomain, domain, &size) && size > 0) return true;
    }
    bool joined = false;
    if (machine.empty()) return joined;
    InEachPlace(RegistryRoot::LocalMachine,
                "Software\\Microsoft\\Windows\\CurrentVersion\\Group Policy\\State\\Machine", {machine.front()},
                [&](const Placed& at) {
                    std::wstring name;
                    joined = ReadText(at, L"", L"Distinguished-Name", name) && !Trimmed(name).empty();
                });
    return joined;
}

bool IsLoopback(const std::wstring& server) {
    std::wstring text = server;
    CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
    for (const wchar_t* loopback : {L"127.", L"localhost", L"[::1]", L"::1"}) {
        // "http=127.0.0.1:8080;https=..." names one for each scheme.
        for (std::size_t at = text.find(loopback); at != std::wstring::npos; at = text.find(loopback, at + 1)) {
            if (at == 0 || text[at - 1] == L'=' || text[at - 1] == L';' || text[at - 1] == L' ' || text[at - 1] == L'/')
                return true;
        }
    }
    return false;
}

bool Nonzero(const RegistryValueData& data) {
    const std::wstring text = Trimmed(RegistryDataText(data));
    if (data.type == REG_DWORD) return text != L"0";
    if (data.type == REG_SZ || data.type == REG_EXPAND_SZ) return !text.empty() && text != L"0";
    for (BYTE b : data.bytes)
        if (b != 0) return true;
    return false;
}

}  // namespace

DeletedPrograms ProgramsOf(const RogueEntry& entry) {
    DeletedPrograms deleted;
    for (const DetectCheck& check : entry.checks)
        if (check.kind == CheckKind::FolderCheck) AddPaths(check.folder, check.operand.text, deleted.folders);
    for (const RemovalStep& step : entry.steps) {
        switch (step.kind) {
            case StepKind::EmptyFolder:
            case StepKind::RemoveFolder: AddPaths(step.folder, step.operand.text, deleted.folders); break;
            case StepKind::RemoveFile:
            case StepKind::RemoveReadOnlyFile: AddPaths(step.folder, step.operand.text, deleted.files); break;
            default: break;
        }
    }
    return deleted;
}

PointerPass RepairPointers(const DeletedPrograms& deleted, const Acting& acting) {
    return Pass(deleted, acting).Run();
}

bool PolicyFileSets(const std::string& bytes, const std::wstring& keyPath, const std::wstring& name) {
    PolicyReader reader(bytes);
    if (!reader.Header()) return false;
    std::wstring key, value;
    while (reader.Next(key, value))
        if (Same(key, keyPath) && Same(value, name)) return true;
    return false;
}

std::vector<SettingNotice> LookAtSettings(bool repair, const Acting& acting) {
    std::vector<SettingNotice> notices;
    const std::vector<StepPlace> machine = PlacesOf({false, true});
    const std::vector<StepPlace> users = PlacesOf({true, false});
    const bool domain = repair && JoinedToDomain(machine);
    std::set<std::wstring> seen;
    // One setting found: noted, and set back when asked and nothing rules it.
    auto found = [&](const Placed& at, const wchar_t* what, const std::wstring& key, const wchar_t* name,
                     const std::wstring& shown, const RegistryValueData* setBack, ObjectKind kind) {
        const std::wstring identity = RegistryKeyIdentity(at.key, at.Path(L""));
        if (!identity.empty() && !seen.insert(identity + L"|" + name).second) return;
        SettingNotice notice{what, {kind, Outcome::Refused, RegistryPathText(at.key, at.Path(L"")), name}};
        notice.object.oldData = shown;
        notice.object.newData = setBack ? RegistryDataText(*setBack) : std::wstring();
        const ObjectOwner& owner = at.place->owner;
        notice.object.userSid = owner.userSid;
        notice.object.userName = owner.userName;
        notice.object.view = owner.view;
        std::string refusal = !repair                            ? kLeftWithoutAsking
                              : GroupPolicySets(*at.place, key, name) ? kRefusedGroupPolicy
                              : domain                           ? kRefusedDomain
                                                                 : "";
        if (!refusal.empty()) {
            notice.object.reason = FromAnsi(refusal);
            // Left alone under /repair is part of what the record says it did not do.
            if (repair) acting.For(owner).Record(notice.object, Outcome::Refused, notice.object.reason);
        } else {
            Remembering remembering(acting.sink);
            ChangeRegistryValue(at.key, at.Path(L""), name, setBack, notice.object,
                                Acting{acting.carry, &remembering}.For(owner));
            notice.object.outcome = remembering.last.outcome;
            notice.object.reason = remembering.last.reason;
        }
        notices.push_back(std::move(notice));
    };
    for (const Lock& lock : kLocks) {
        auto look = [&](const Placed& at) {
            RegistryValueData data;
            if (ReadRegistryValue(at.key, at.Path(L""), lock.name, data) != ERROR_SUCCESS || !Nonzero(data)) return;
            found(at, kPolicyLock, FromAnsi(lock.key), lock.name, RegistryDataText(data), nullptr, ObjectKind::Value);
        };
        InEachPlace(RegistryRoot::CurrentUser, lock.key, users, look);
        InEachPlace(RegistryRoot::LocalMachine, lock.key, machine, look);
    }
    InEachPlace(RegistryRoot::CurrentUser, kInternetSettings, users, [&](const Placed& at) {
        RegistryValueData enabled;
        std::wstring server;
        if (ReadRegistryValue(at.key, at.Path(L""), L"ProxyEnable", enabled) != ERROR_SUCCESS || !Nonzero(enabled) ||
            !ReadText(at, L"", L"ProxyServer", server) || !IsLoopback(server))
            return;
        const RegistryValueData off = NumberData(0);
        found(at, kLoopbackProxy, FromAnsi(kInternetSettings), L"ProxyEnable",
              RegistryDataText(enabled) + L" (ProxyServer " + server + L")", &off, ObjectKind::Setting);
    });
    return notices;
}

std::wstring SettingNoticeText(const SettingNotice& notice) {
    const ActedObject& object = notice.object;
    const std::wstring what =
        notice.what + L" " + ValueText(object) + L" = " + object.oldData + L" (" + WhoseText(object) + L"): ";
    switch (object.outcome) {
        case Outcome::Planned: return what + L"would be set back";
        case Outcome::Done: return what + L"set back";
        case Outcome::Failed: return what + L"could not be set back: " + object.reason;
        default: return what + object.reason;
    }
}
