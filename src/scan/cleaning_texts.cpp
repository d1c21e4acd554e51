/*
 * Supplies fixed registry key paths and a temp folder path part, each returned through SIG rather
 * than as a bare literal.
 */
#include "scan/cleaning_texts.h"

#include "crypto/signature.h"

const char* BhoKeyText() {
    return SIG("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Browser Helper Objects");
}

const char* MuiCacheKeyText() { return SIG("Software\\Microsoft\\Windows\\ShellNoRoam\\MUICache"); }

const char* WindowsTempPartText() { return SIG("\\Temp"); }
