/*
 * Builds the command-line scan's report as UTF-8 text with CR LF line ends. NewScanReport stamps
 * the time, the zone offset, the computer and the user, and the scan fills in the rest.
 * ScanReportText then writes a header, the choices made, the result rows, the refusals and each
 * section's objects, followed by tidied hives, notices, errors and the exit code. Every text from
 * outside goes through OneLine, so it cannot start a line of its own. ObjectKindText, OutcomeText
 * and OneLine are also used by the JSON form, and ScanReportBytes picks between the two forms by
 * the report's json flag.
 */
#include "scan/scan_report.h"

#include <lmcons.h>

#include <cstdio>

#include "base/text_codes.h"
#include "catalogue/catalogue_identity.h"
#include "users/user_hives.h"

namespace {

// An empty list reads "none"; otherwise the items are joined by ", ", so {"a", "b"} gives "a, b".
std::wstring Joined(const std::vector<std::wstring>& items) {
    if (items.empty()) return L"none";
    std::wstring text;
    for (const std::wstring& item : items) text += (text.empty() ? L"" : L", ") + item;
    return text;
}

// The offset prints as a sign and then hours:minutes of its size: -330 gives "-05:30", 120 gives
// "+02:00", and 0 gives "+00:00".
std::wstring TimeText(const SYSTEMTIME& t, int offsetMinutes) {
    wchar_t text[64];
    // The size is taken first so that / and % give non-negative parts: -330 / 60 and -330 % 60
    // would give -5 and -30, and the minutes would print as "-30".
    int offset = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
    swprintf(text, 64, L"%04u-%02u-%02u %02u:%02u:%02u %lc%02d:%02d", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
             t.wSecond, offsetMinutes < 0 ? L'-' : L'+', offset / 60, offset % 60);
    return text;
}

}  // namespace

// Every text from outside keeps to one line: an argument or an error text holding CR LF, or any
// other break or control character, must not write a line of its own (an "Exit code: 0", say).
std::wstring OneLine(std::wstring text) {
    // Tabs become blanks here too, which keeps the tab-separated columns of the text report
    // intact. Leading blanks are kept; only trailing ones go, so "x\r\n" becomes "x".
    for (wchar_t& c : text)
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029) c = L' ';
    while (!text.empty() && text.back() == L' ') text.pop_back();
    return text;
}

ScanReport NewScanReport() {
    ScanReport report;
    // The local time feeds the text report's Date line; the UTC start feeds the JSON report's
    // "started".
    GetLocalTime(&report.localTime);
    GetSystemTime(&report.startedUtc);
    // The end starts equal to the start, so a report where no scan ran carries the same time
    // twice.
    report.endedUtc = report.startedUtc;
    report.catalogue = CatalogueIdentity();
    TIME_ZONE_INFORMATION zone{};
    // Bias is the number of minutes added to local time to get UTC, so the offset is its negative.
    // For example, Bias -60 with StandardBias 0 in standard time gives +60, which prints as
    // "+01:00". Under TIME_ZONE_ID_UNKNOWN the plain Bias is used; an invalid answer leaves the
    // offset at 0.
    DWORD which = GetTimeZoneInformation(&zone);
    LONG bias = zone.Bias;
    if (which == TIME_ZONE_ID_DAYLIGHT) bias += zone.DaylightBias;
    else if (which == TIME_ZONE_ID_STANDARD) bias += zone.StandardBias;
    report.utcOffsetMinutes = which == TIME_ZONE_ID_INVALID ? 0 : -bias;
    wchar_t computer[MAX_COMPUTERNAME_LENGTH + 1] = {};
    // The size is in and out: it goes in as the buffer's length and comes back as the name's
    // length. On failure the name stays empty.
    DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
    if (GetComputerNameW(computer, &size)) report.computer = computer;
    wchar_t user[UNLEN + 1] = {};
    // The size is reset, because the call above overwrote it with the computer name's length.
    size = UNLEN + 1;
    if (GetUserNameW(user, &size)) report.user = user;
    return report;
}

std::wstring ResultRowLine(const std::wstring& label, const std::wstring& status) { return label + L"\t" + status; }

const wchar_t* ObjectKindText(ObjectKind kind) {
    switch (kind) {
        case ObjectKind::Process: return L"process";
        case ObjectKind::File: return L"file";
        case ObjectKind::Folder: return L"folder";
        case ObjectKind::Key: return L"key";
        case ObjectKind::Value: return L"value";
        case ObjectKind::Program: return L"program";
        case ObjectKind::RecycleBin: return L"recycle bin";
        case ObjectKind::Setting: return L"setting";
    }
    // Reached only for a value outside the enum's listed kinds; the result is then empty.
    return L"";
}

// Every outcome but Done has one word whatever the kind. Done is worded by kind: a Process gives
// "ended", a File or Key gives "deleted".
const wchar_t* OutcomeText(ObjectKind kind, Outcome outcome) {
    switch (outcome) {
        case Outcome::Planned: return L"planned";
        case Outcome::NotFound: return L"not found";
        case Outcome::Refused: return L"refused";
        case Outcome::Failed: return L"failed";
        case Outcome::NotApplicable: return L"not applicable offline";
        case Outcome::Done: break;
    }
    switch (kind) {
        case ObjectKind::Process: return L"ended";
        case ObjectKind::Program: return L"started";
        case ObjectKind::RecycleBin: return L"emptied";
        case ObjectKind::Setting: return L"set back";
        default: return L"deleted";
    }
}

std::wstring SectionHeading(const ScanSection& section) {
    // Any kind other than Option, Sweep or Repairs is headed "Product: ".
    const wchar_t* kind = section.kind == ScanSection::Kind::Option    ? L"Option: "
                          : section.kind == ScanSection::Kind::Sweep   ? L"Sweep: "
                          : section.kind == ScanSection::Kind::Repairs ? L"Repairs: "
                                                                       : L"Product: ";
    return kind + FromAnsi(section.name);
}

std::wstring ObjectText(const ActedObject& object) {
    // A value or setting shows as its key path, a backslash, and its name. A process with id 0
    // shows its name only. Every other kind shows its path. A process with an id reads like
    // "x.exe, id 1234, C:\dir\x.exe", and drops the path part when the path is empty.
    if (object.kind == ObjectKind::Value || object.kind == ObjectKind::Setting) return object.path + L"\\" + object.name;
    if (object.kind != ObjectKind::Process || object.processId == 0)
        return object.kind == ObjectKind::Process ? object.name : object.path;
    const std::wstring named = object.name + L", id " + std::to_wstring(object.processId);
    return object.path.empty() ? named : named + L", " + object.path;  // a path that could not be read
}

std::wstring ObjectPlaceText(const ActedObject& object, const std::wstring& runningUserSid) {
    std::wstring text;
    // An empty SID (a machine object) or the running user's SID gives no user part. Offline the
    // running SID passed in is empty, so any object with a SID is named.
    if (!object.userSid.empty() && object.userSid != runningUserSid)
        text = L"user " + object.userName + L" (" + object.userSid + L")";
    if (!object.view.empty()) text += (text.empty() ? L"" : L", ") + object.view + L" view";
    return text;
}

namespace {

std::wstring ObjectLine(const ActedObject& object, const std::wstring& runningUserSid) {
    // The columns are a leading tab, then the kind, the object, the outcome with its reason and
    // data, and the place if there is one. For example: "\tfile\tC:\x\tfailed: access denied".
    std::wstring outcome = OutcomeText(object.kind, object.outcome);
    if (!object.reason.empty()) outcome += L": " + object.reason;
    // A repair says what the setting held and what it is set back to.
    if (!object.oldData.empty()) outcome += L", was \"" + object.oldData + L"\"";
    if (!object.newData.empty()) outcome += L", now \"" + object.newData + L"\"";
    std::wstring line = L"\t" + std::wstring(ObjectKindText(object.kind)) + L"\t" + OneLine(ObjectText(object)) +
                        L"\t" + OneLine(outcome);
    const std::wstring place = ObjectPlaceText(object, runningUserSid);
    return place.empty() ? line : line + L"\t" + OneLine(place);
}

// Every object each section reached: a plan under /detect, else what was done.
void AddObjectLines(const ScanReport& report, std::vector<std::wstring>& lines) {
    lines.push_back(report.detectOnly ? L"Plan:" : L"Record:");
    // Offline every user is that Windows' own, even one whose SID is the running user's.
    const std::wstring runningUserSid = report.offlineWindows.empty() ? RunningUserSid() : std::wstring();
    for (const ScanSection& section : report.sections) {
        // Products that were not found are left out of the text report entirely; the JSON report
        // still lists them with "found": false.
        if (section.kind == ScanSection::Kind::Product && !section.found) continue;
        // Only where something was set back or left: a report without it reads as before.
        if (section.kind == ScanSection::Kind::Repairs && section.objects.empty()) continue;
        lines.push_back(SectionHeading(section));
        for (const ActedObject& object : section.objects) lines.push_back(ObjectLine(object, runningUserSid));
    }
}

}  // namespace

// The lines are gathered as UTF-16 and converted to UTF-8 at the end. Each line, the last
// included, ends with CR LF.
std::string ScanReportText(const ScanReport& report) {
    std::vector<std::wstring> lines;
    lines.push_back(FromAnsi("Zarvex " ZARVEX_VERSION_TEXT " report"));
    lines.push_back(L"Date: " + TimeText(report.localTime, report.utcOffsetMinutes));
    lines.push_back(L"Computer: " + OneLine(report.computer));
    lines.push_back(L"User: " + OneLine(report.user));
    lines.push_back(L"Switches: " + OneLine(report.switches));
    lines.push_back(L"Catalogue: " + FromAnsi(report.catalogue));
    // Without a scan, only "No scan ran." comes between the header and the closing lines.
    if (report.scanned) {
        lines.push_back(report.detectOnly ? L"Mode: detect only, nothing was changed" : L"Mode: removal");
        lines.push_back(L"Options: " + Joined(report.options));
        // When every product was chosen, the report says "all" instead of listing them.
        lines.push_back(L"Products: " + (report.allProducts ? std::wstring(L"all") : Joined(report.products)));
        if (!report.offlineWindows.empty()) {
            // The Windows that is not running, and its version as its own hive names it.
            lines.push_back(L"Offline: " + OneLine(report.offlineWindows) +
                            (report.offlineVersion.empty() ? L"" : L" (" + OneLine(report.offlineVersion) + L")"));
            lines.push_back(L"Users: every user profile of the offline Windows");
            lines.push_back(report.cleanEveryUserAsked
                                ? L"Cleaning: every user profile of the offline Windows (/allusers)"
                                : L"Cleaning: no user's folders (offline, without /allusers)");
        } else {
            lines.push_back(report.everyUser ? L"Users: every user profile (elevated)"
                                             : L"Users: the running user only (not elevated)");
        }
        if (report.repairSettings)
            lines.push_back(L"Settings: policy locks and loopback proxies are set back where no policy sets them (/repair)");
        // Only where /allusers asked: a report without it reads as before.
        if (report.cleanEveryUserAsked && report.offlineWindows.empty())
            lines.push_back(report.cleanedEveryUser ? L"Cleaning: every user profile (/allusers)"
                                                    : L"Cleaning: the running user only (not elevated)");
        lines.push_back(L"Results:");
        // Each row is label, tab, status, the same as ResultRowLine gives the clipboard.
        for (const auto& [label, status] : report.rows) lines.push_back(ResultRowLine(OneLine(label), OneLine(status)));
        if (!report.refusals.empty()) {
            lines.push_back(L"Refused:");
            for (const auto& [label, status] : report.refusals)
                lines.push_back(ResultRowLine(OneLine(label), OneLine(status)));
        }
        AddObjectLines(report, lines);
    } else {
        lines.push_back(L"No scan ran.");
    }
    // Only where there was something: a report without it reads as before.
    for (const std::wstring& what : report.tidied)
        lines.push_back(L"Unloaded: " + OneLine(what) + L", left loaded by an earlier run that had ended");
    for (const SettingNotice& notice : report.settingNotices)
        lines.push_back(L"Notice: " + OneLine(SettingNoticeText(notice)));
    for (const std::wstring& notice : report.notices) lines.push_back(L"Error: " + OneLine(notice));
    // The report's own error follows the scan's notices under the same "Error: " prefix.
    if (!report.error.empty()) lines.push_back(L"Error: " + OneLine(report.error));
    if (!report.updateCheck.empty()) lines.push_back(OneLine(report.updateCheck));
    // The exit code is the last line whether or not a scan ran.
    lines.push_back(L"Exit code: " + std::to_wstring(report.exitCode));
    std::string text;
    for (const std::wstring& line : lines) text += ToUtf8(line) + "\r\n";
    return text;
}

std::string ScanReportBytes(const ScanReport& report) {
    // The json flag, set by /format json, chooses the form; both forms come back as UTF-8 bytes.
    return report.json ? ScanReportJson(report) : ScanReportText(report);
}
