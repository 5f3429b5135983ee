/*
 * Appends one line per call in binary mode, so "\n" stays a single byte; without a usable file the
 * line is dropped.
 */
#include "standin_log.h"

#include <cstdio>
#include <cstdlib>
#include <windows.h>

void standInLog(const std::string& line) {
    wchar_t file[MAX_PATH];
    if (GetEnvironmentVariableW(L"VENSARA_STANDIN_LOG", file, MAX_PATH) == 0) {
        return;
    }
    FILE* log = _wfopen(file, L"ab");
    if (!log) {
        return;
    }
    std::fputs((line + "\n").c_str(), log);
    std::fclose(log);
}
