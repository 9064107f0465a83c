/*
 * An uninstaller that deletes every file and folder in the folder an upgrade
 * names (_?=FOLDER), the board DLL and its companions among them, as an old
 * or broken one could: what the upgrade keeps, it keeps by itself.
 * UNINSTALLER_EXIT makes it a failing one: "1" is cancelled before it deletes
 * anything (NSIS's status for that), any other number fails with that status
 * after it has deleted everything.
 */
#include <stdlib.h>
#include <wchar.h>
#include <windows.h>

static void wipe(const wchar_t *folder)
{
    wchar_t pattern[MAX_PATH];
    swprintf(pattern, MAX_PATH, L"%ls\\*", folder);
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW(pattern, &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        if (wcscmp(found.cFileName, L".") == 0 || wcscmp(found.cFileName, L"..") == 0)
            continue;
        wchar_t path[MAX_PATH];
        swprintf(path, MAX_PATH, L"%ls\\%ls", folder, found.cFileName);
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            wipe(path);
            RemoveDirectoryW(path);
        } else {
            DeleteFileW(path); /* not itself, while it runs */
        }
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

int main(void)
{
    const wchar_t *folder = wcsstr(GetCommandLineW(), L"_?=");
    if (!folder)
        return 1;
    const char *exit_status = getenv("UNINSTALLER_EXIT");
    const int status = exit_status ? atoi(exit_status) : 0;
    if (status == 1)
        return status;
    wipe(folder + 3);
    return status;
}
