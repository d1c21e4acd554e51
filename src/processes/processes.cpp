#include "processes/processes.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/error_text.h"
#include "base/handles.h"
#include "base/text_codes.h"
#include "base/wide_paths.h"
#include "files/change_rights.h"
#include "files/exact_deletion.h"
#include "processes/process_entry_points.h"
#include "processes/process_names.h"

namespace {

constexpr DWORD kQueryAndRead = PROCESS_QUERY_INFORMATION | PROCESS_VM_READ;

// szExeFile up to its NUL, never past its 260 characters.
std::string ExeFileText(const ProcessEntryA& entry) {
    const char* end = static_cast<const char*>(std::memchr(entry.szExeFile, 0, sizeof(entry.szExeFile)));
    return std::string(entry.szExeFile, end ? end : entry.szExeFile + sizeof(entry.szExeFile));
}

// Visits every entry of a new snapshot (no walk stops early); the snapshot is closed on return.
template <class Visit>
void WalkProcesses(DWORD flags, Visit&& visit) {
    UniqueHandle snapshot(TakeProcessSnapshot(flags));
    if (!snapshot) return;
    ProcessEntryA entry{};
    entry.dwSize = sizeof(entry);
    bool more = ReadFirstProcess(snapshot.get(), entry);
    while (more) {
        visit(entry);
        more = ReadNextProcess(snapshot.get(), entry);
    }
}

std::string BufferText(const char* buffer, std::size_t size) {
    const char* end = static_cast<const char*>(std::memchr(buffer, 0, size));
    return std::string(buffer, end ? end : buffer + size);
}

// A 32-bit process cannot read a 64-bit process's modules, so GetModuleFileNameExA yields
// nothing there; the kernel still gives the image path to a limited query.
std::string ImagePathByQuery(HANDLE process) {
    char buffer[MAX_PATH] = {};
    DWORD size = MAX_PATH;
    if (!ReadFullImageName(process, buffer, size) || size == 0) return std::string();
    return BufferText(buffer, sizeof(buffer));
}

// The image path of an open process: its main module's, else the kernel's; empty when neither
// can be read with the rights the handle has.
std::string ImagePathOf(HANDLE process) {
    char buffer[MAX_PATH] = {};
    if (ReadMainModuleName(process, buffer, MAX_PATH) > 0) return BufferText(buffer, sizeof(buffer));
    return ImagePathByQuery(process);
}

// A listed process opened to be ended, with the image path its handle really has: between the
// list and the open, the id may have passed to another process, so what is ended is checked
// through the handle that ends it. Where the query is refused but termination is not, the path
// stays empty and cannot be checked.
UniqueHandle OpenToEnd(DWORD processId, std::string& imagePath) {
    imagePath.clear();
    for (DWORD query : {kQueryAndRead, DWORD{PROCESS_QUERY_LIMITED_INFORMATION}}) {
        UniqueHandle process(OpenProcess(PROCESS_TERMINATE | query, FALSE, processId));
        if (!process) continue;
        imagePath = ImagePathOf(process.get());
        return process;
    }
    return UniqueHandle(OpenProcess(PROCESS_TERMINATE, FALSE, processId));
}

thread_local ProcessListScope* currentScope = nullptr;

// The id lookup's comparison: the whole name, letters folded the way lstrcmpiA folds them.
bool SameExeName(const std::string& name, const std::string& exeFile) {
    return !name.empty() && lstrcmpiA(name.c_str(), exeFile.c_str()) == 0;
}

}  // namespace

ProcessListScope::ProcessListScope() {
    if (currentScope) return;
    currentScope = this;
    owner_ = true;
}

ProcessListScope::ProcessListScope(std::vector<Listed> listed) : ProcessListScope() {
    if (!owner_) return;
    processes_ = std::move(listed);
    fresh_ = true;
}

ProcessListScope::~ProcessListScope() {
    if (owner_) currentScope = nullptr;
}

void ProcessListScope::Refresh() {
    if (currentScope) currentScope->fresh_ = false;
}

// Visits (exe file, id) of every process: in a phase from its list, else from a new snapshot.
template <class Visit>
void VisitProcesses(Visit&& visit) {
    ProcessListScope* scope = currentScope;
    if (!scope) {
        WalkProcesses(kSnapProcesses,
                      [&](const ProcessEntryA& entry) { visit(ExeFileText(entry), entry.th32ProcessID); });
        return;
    }
    if (!scope->fresh_) {
        scope->processes_.clear();
        WalkProcesses(kSnapProcesses, [&](const ProcessEntryA& entry) {
            scope->processes_.push_back({ExeFileText(entry), entry.th32ProcessID});
        });
        scope->fresh_ = true;
    }
    for (const ProcessListScope::Listed& process : scope->processes_) visit(process.exeFile, process.id);
}

bool ProcessIsRunning(const std::string& name) {
    bool running = false;
    VisitProcesses([&](const std::string& exeFile, DWORD) {
        if (ExeNameMatches(exeFile, name)) running = true;
    });
    return running;
}

DWORD FindProcessId(const std::string& name) {
    DWORD id = 0;
    if (name.empty()) return id;
    VisitProcesses([&](const std::string& exeFile, DWORD processId) {
        if (SameExeName(name, exeFile)) id = processId;
    });
    return id;
}

std::string GetProcessImagePath(DWORD processId) {
    UniqueHandle process(OpenProcess(kQueryAndRead, FALSE, processId));
    if (!process) process.reset(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    return process ? ImagePathOf(process.get()) : std::string();
}

DWORD FindProcessIdByPath(const std::string& name, const std::string& pathText) {
    DWORD id = 0;
    VisitProcesses([&](const std::string& exeFile, DWORD processId) {
        if (!ExeNameMatches(exeFile, name)) return;
        if (!pathText.empty() && GetProcessImagePath(processId).find(pathText) != std::string::npos) id = processId;
    });
    return id;
}

namespace {

const wchar_t kOtherProgramReason[] = L"its id now belongs to another program";
const wchar_t kUnreadablePathReason[] = L"its image path cannot be read, so it may be the genuine program";

ActedObject ProcessObject(DWORD processId, const std::string& exeFile, const std::string& imagePath) {
    ActedObject object{ObjectKind::Process, Outcome::Planned, FromAnsi(imagePath), FromAnsi(exeFile)};
    object.processId = processId;
    return object;
}

void RecordNoProcess(const Acting& acting, const std::string& name, std::wstring qualifier = {}) {
    acting.Record(ProcessObject(0, name, {}), Outcome::NotFound, std::move(qualifier));
}

// Ends (or plans to end) an opened process; true when it was ended or planned.
bool EndOpened(const Acting& acting, HANDLE process, const ActedObject& object) {
    return acting.Perform(object, [&] { return TerminateProcess(process, 0) ? DWORD{ERROR_SUCCESS} : GetLastError(); });
}

// The listed process opened to be ended, and ended when its image still has the name (by the
// rule `same`); recorded either way. True when ended or planned.
template <class SameName>
bool EndListed(const Acting& acting, DWORD processId, const std::string& exeFile, SameName same) {
    std::string imagePath;
    UniqueHandle process = OpenToEnd(processId, imagePath);
    const ActedObject object = ProcessObject(processId, exeFile, imagePath);
    if (!process) {
        acting.Record(object, Outcome::Failed, SystemErrorReason(GetLastError()));
        return false;
    }
    // Another program that took the listed id is left alone.
    if (!imagePath.empty() && !same(LastPathPart(imagePath))) {
        acting.Record(object, Outcome::Refused, kOtherProgramReason);
        return false;
    }
    return EndOpened(acting, process.get(), object);
}

// Terminates every process whose name matches; where asked, also notes the last one whose whole
// name equals the name (the id lookup's rule). True when the last attempt succeeded.
bool KillMatching(const std::string& name, DWORD* sameNameId, const Acting& acting) {
    bool lastKilled = false;
    bool tried = false;
    VisitProcesses([&](const std::string& exeFile, DWORD processId) {
        if (sameNameId && SameExeName(name, exeFile)) *sameNameId = processId;
        if (!ExeNameMatches(exeFile, name)) return;
        tried = true;
        lastKilled = EndListed(acting, processId, exeFile,
                               [&](const std::string& imageName) { return ExeNameMatches(imageName, name); });
    });
    if (tried && !acting.Planning()) ProcessListScope::Refresh();
    if (!tried && !sameNameId) RecordNoProcess(acting, name);
    return lastKilled;
}

}  // namespace

bool KillProcessByName(const std::string& name, const Acting& acting) { return KillMatching(name, nullptr, acting); }

void KillProcessByNameOrId(const std::string& name, const Acting& acting) {
    DWORD sameNameId = 0;
    if (KillMatching(name, &sameNameId, acting)) return;
    if (sameNameId == 0) {
        RecordNoProcess(acting, name);
        return;
    }
    EndListed(acting, sameNameId, name, [&](const std::string& imageName) { return SameExeName(name, imageName); });
    if (!acting.Planning()) ProcessListScope::Refresh();
}

bool KillProcessByPath(const std::string& name, const std::string& pathText, const Acting& acting) {
    const std::wstring qualifier = L"none whose image path holds " + FromAnsi(pathText);
    if (pathText.empty()) {
        RecordNoProcess(acting, name, qualifier);
        return false;
    }
    // The last match is the one ended, as FindProcessIdByPath names it, but its path is read
    // through the handle that ends it.
    UniqueHandle last;
    ActedObject lastObject;
    // One of that name whose path cannot be read may be anywhere, the genuine program included: it
    // is never ended, and is said as such rather than "not found".
    ActedObject unreadable;
    // One of that name that cannot be opened at all is not known to be elsewhere: a failure, unless
    // it ended meanwhile.
    ActedObject unopened;
    DWORD unopenedError = ERROR_SUCCESS;
    VisitProcesses([&](const std::string& exeFile, DWORD processId) {
        if (!ExeNameMatches(exeFile, name)) return;
        std::string imagePath;
        UniqueHandle process = OpenToEnd(processId, imagePath);
        if (!process && GetLastError() != ERROR_INVALID_PARAMETER) {
            unopenedError = GetLastError();
            unopened = ProcessObject(processId, exeFile, {});
        }
        if (process && imagePath.empty()) unreadable = ProcessObject(processId, exeFile, {});
        // The name too: the listed id may have passed to another program whose path holds the fragment.
        if (!process || imagePath.find(pathText) == std::string::npos || !ExeNameMatches(LastPathPart(imagePath), name))
            return;
        last = std::move(process);
        lastObject = ProcessObject(processId, exeFile, imagePath);
    });
    if (!last) {
        if (unreadable.processId != 0) acting.Record(unreadable, Outcome::Refused, kUnreadablePathReason);
        else if (unopened.processId != 0) acting.Record(unopened, Outcome::Failed, SystemErrorReason(unopenedError));
        else RecordNoProcess(acting, name, qualifier);
        return false;
    }
    const bool killed = EndOpened(acting, last.get(), lastObject);
    if (!acting.Planning()) ProcessListScope::Refresh();
    return killed;
}

void KillProcessById(DWORD processId) {
    if (processId == 0) return;
    UniqueHandle process(OpenProcess(PROCESS_TERMINATE, FALSE, processId));
    if (process) TerminateProcess(process.get(), 0);
    ProcessListScope::Refresh();
}

namespace {

UniqueHandle OwnToken(DWORD access) {
    HANDLE raw = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), access, &raw)) return {};
    return UniqueHandle(raw);
}

// The privileges that pass over the security of files, keys and processes: a started program
// never holds them, enabled or not.
const LPCTSTR kOverridingPrivileges[] = {
    SE_BACKUP_NAME, SE_RESTORE_NAME, SE_TAKE_OWNERSHIP_NAME, SE_DEBUG_NAME,       SE_SECURITY_NAME,
    SE_TCB_NAME,    SE_RELABEL_NAME, SE_LOAD_DRIVER_NAME,    SE_MANAGE_VOLUME_NAME, SE_IMPERSONATE_NAME,
};

// Our own token less those privileges, as a started program's; null with the system's error.
UniqueHandle TokenForStartedProgram(DWORD& error) {
    const UniqueHandle own = OwnToken(TOKEN_DUPLICATE | TOKEN_QUERY | TOKEN_ASSIGN_PRIMARY);
    if (!own) {
        error = GetLastError();
        return {};
    }
    // Only those the token holds: the rest are no one's to take away.
    DWORD size = 0;
    GetTokenInformation(own.get(), TokenPrivileges, nullptr, 0, &size);
    std::vector<BYTE> held(size ? size : sizeof(TOKEN_PRIVILEGES));
    if (!GetTokenInformation(own.get(), TokenPrivileges, held.data(), static_cast<DWORD>(held.size()), &size)) {
        error = GetLastError();
        return {};
    }
    const auto* privileges = reinterpret_cast<const TOKEN_PRIVILEGES*>(held.data());
    std::vector<LUID_AND_ATTRIBUTES> dropped;
    for (LPCTSTR name : kOverridingPrivileges) {
        LUID luid{};
        if (!LookupPrivilegeValue(nullptr, name, &luid)) continue;
        for (DWORD i = 0; i < privileges->PrivilegeCount; ++i) {
            const LUID& have = privileges->Privileges[i].Luid;
            if (have.LowPart == luid.LowPart && have.HighPart == luid.HighPart) dropped.push_back({luid, 0});
        }
    }
    HANDLE restricted = nullptr;
    if (!CreateRestrictedToken(own.get(), 0, 0, nullptr, static_cast<DWORD>(dropped.size()),
                               dropped.empty() ? nullptr : dropped.data(), 0, nullptr, &restricted)) {
        error = GetLastError();
        return {};
    }
    return UniqueHandle(restricted);
}

// A job that ends what it holds when its last handle closes, so nothing outlives our bound, even
// when we are ended ourselves; with a completion port that says when its last process ended.
struct ProgramJob {
    UniqueHandle job;
    UniqueHandle port;
};

ProgramJob NewProgramJob() {
    ProgramJob made{UniqueHandle(CreateJobObjectW(nullptr, nullptr)), {}};
    if (!made.job) return made;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    SetInformationJobObject(made.job.get(), JobObjectExtendedLimitInformation, &limits, sizeof(limits));
    made.port.reset(CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, 1));
    if (made.port) {
        JOBOBJECT_ASSOCIATE_COMPLETION_PORT association{made.job.get(), made.port.get()};
        if (!SetInformationJobObject(made.job.get(), JobObjectAssociateCompletionPortInformation, &association,
                                     sizeof(association)))
            made.port.reset();
    }
    return made;
}

DWORD ActiveProcesses(HANDLE job) {
    JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting{};
    if (!QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &accounting, sizeof(accounting), nullptr))
        return 0;
    return accounting.ActiveProcesses;
}

std::vector<DWORD> JobProcessIds(HANDLE job) {
    struct {
        JOBOBJECT_BASIC_PROCESS_ID_LIST list;
        ULONG_PTR more[63];
    } ids{};
    if (!QueryInformationJobObject(job, JobObjectBasicProcessIdList, &ids, sizeof(ids), nullptr)) return {};
    std::vector<DWORD> result;
    const DWORD count = std::min<DWORD>(ids.list.NumberOfProcessIdsInList, 64);
    for (DWORD i = 0; i < count; ++i) result.push_back(static_cast<DWORD>(ids.list.ProcessIdList[i]));
    return result;
}

// Waits until the job has no process left, the started one's end too, or waitMs have passed;
// true when all ended. Without a job, the started process alone is waited for.
bool WaitForAll(const ProgramJob& job, HANDLE process, DWORD waitMs) {
    const DWORD started = GetTickCount();
    for (;;) {
        const bool processEnded = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
        if (processEnded && (!job.job || ActiveProcesses(job.job.get()) == 0)) return true;
        const DWORD waited = GetTickCount() - started;
        if (waited >= waitMs) return false;
        // The job's last end comes through the port; the count above stands behind it on systems
        // that send no message.
        const DWORD slice = std::min<DWORD>(waitMs - waited, 200);
        if (!job.job || !processEnded) {
            WaitForSingleObject(process, slice);
            continue;
        }
        DWORD message = 0;
        ULONG_PTR key = 0;
        LPOVERLAPPED overlapped = nullptr;
        if (job.port) GetQueuedCompletionStatus(job.port.get(), &message, &key, &overlapped, slice);
        else Sleep(slice);
    }
}

const wchar_t kLeftRunningReason[] = L"still running when the wait for its uninstaller ended";

// Ends what the job still holds, each process recorded, then waits a little for the system to
// let go of their files.
void EndWhatIsLeft(const ProgramJob& job, HANDLE process, const std::wstring& path, const Acting& acting) {
    // Named before they end, while their image paths can still be read.
    std::vector<ActedObject> left;
    for (DWORD id : job.job ? JobProcessIds(job.job.get()) : std::vector<DWORD>{GetProcessId(process)}) {
        const std::string image = GetProcessImagePath(id);
        left.push_back(ProcessObject(id, ToAnsi(LastPathPart(image.empty() ? path : FromAnsi(image))), image));
    }
    const DWORD error = job.job ? (TerminateJobObject(job.job.get(), ERROR_TIMEOUT) ? ERROR_SUCCESS : GetLastError())
                                : (TerminateProcess(process, ERROR_TIMEOUT) ? ERROR_SUCCESS : GetLastError());
    for (const ActedObject& object : left)
        acting.Record(object, error == ERROR_SUCCESS ? Outcome::Done : Outcome::Failed,
                      error == ERROR_SUCCESS ? std::wstring(kLeftRunningReason) : SystemErrorReason(error));
    if (error == ERROR_SUCCESS) WaitForAll(job, process, 5000);
}

}  // namespace

std::string StartProgramExactly(const std::wstring& path, const std::wstring& trustedFrom, const Acting& acting,
                                DWORD waitMs) {
    const ActedObject program{ObjectKind::Program, Outcome::Planned, path};
    const HeldFile file = HoldFileExactly(path);
    if (!file.handle) {
        RecordUnopened(acting, program, file.refusal, file.error);
        return file.refusal;
    }
    // Held, with every folder on its way, until it has started.
    const HeldChain chain = HoldChangedByAdministratorsOnly(trustedFrom, path, file.handle.get());
    if (!chain.Trusted()) {
        RecordUnopened(acting, program, chain.refusal, chain.error);
        return chain.refusal;
    }
    if (acting.Planning()) {
        acting.Record(program, Outcome::Planned);
        return {};
    }
    DWORD error = ERROR_SUCCESS;
    const UniqueHandle token = TokenForStartedProgram(error);
    if (!token) {
        acting.Record(program, Outcome::Failed, SystemErrorReason(error));
        return {};
    }
    const ProgramJob job = NewProgramJob();
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    std::wstring commandLine = L"\"" + path + L"\"";
    const std::wstring folder = PathUpToLastPart(path);
    PROCESS_INFORMATION started{};
    // Suspended until it is in its job, so that nothing it starts escapes the wait.
    if (!CreateProcessAsUserW(token.get(), path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED,
                              nullptr, folder.empty() ? nullptr : folder.c_str(), &startup, &started)) {
        acting.Record(program, Outcome::Failed, SystemErrorReason(GetLastError()));
        return {};
    }
    const UniqueHandle thread(started.hThread), process(started.hProcess);
    // Where the system cannot nest our job in one we run in, the program itself is waited for.
    const ProgramJob none;
    const ProgramJob& waitedJob = job.job && AssignProcessToJobObject(job.job.get(), process.get()) ? job : none;
    if (ResumeThread(thread.get()) == static_cast<DWORD>(-1)) {
        error = GetLastError();
        TerminateProcess(process.get(), error);
        acting.Record(program, Outcome::Failed, SystemErrorReason(error));
        return {};
    }
    acting.Record(program, Outcome::Done);
    ProcessListScope::Refresh();
    if (!WaitForAll(waitedJob, process.get(), waitMs)) EndWhatIsLeft(waitedJob, process.get(), path, acting);
    return {};
}
