/*
 * Compares a process entry's executable text with a wanted name, first by the part after its last
 * ':', then by the whole text.
 */
#include "processes/process_names.h"

#include "base/text_codes.h"
#include "base/wide_paths.h"

std::string ExeNamePart(const std::string& exeFile) {
    const std::string last = LastPathPart(exeFile);
    // Without a ':', find_last_of gives npos, and npos + 1 wraps to 0, so the whole last part is
    // kept.
    return last.substr(last.find_last_of(':') + 1);
}

bool ExeNameMatches(const std::string& exeFile, const std::string& name) {
    if (name.empty()) return false;
    std::string wanted = UpperAscii(name);
    return UpperAscii(ExeNamePart(exeFile)) == wanted || UpperAscii(exeFile) == wanted;
}
