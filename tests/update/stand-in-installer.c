/* A stand-in for the vendor's installer in the tests of the hand-off: a real program of the platform
 * the tests run on, which writes the folder it was started in and then its arguments, one a line
 * (UTF-8), to started.txt in that folder. The file appears whole (written under another name, then
 * renamed), so a test that sees it may read it.
 *
 * On Windows an installer reads its command line whole, as one text, and this one does too: the
 * text after its own name is split as the hand-off writes it (blanks separate, double quotes group
 * and are dropped, backslashes are plain characters), not by the C runtime's rules, under which the
 * backslash before the closing quote of a target folder would swallow the quote. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#ifdef _WIN32
#include <windows.h>

static void writeUtf8(FILE* out, const wchar_t* text, size_t length) {
    if (length == 0) return;
    int size = WideCharToMultiByte(CP_UTF8, 0, text, (int)length, NULL, 0, NULL, NULL);
    char* bytes = malloc((size_t)size);
    if (!bytes) exit(2);
    WideCharToMultiByte(CP_UTF8, 0, text, (int)length, bytes, size, NULL, NULL);
    fwrite(bytes, 1, (size_t)size, out);
    free(bytes);
}

int main(void) {
    FILE* out = _wfopen(L"started.txt.part", L"wb");
    if (!out) return 1;
    wchar_t folder[32768];
    DWORD folderLength = GetCurrentDirectoryW(32768, folder);
    writeUtf8(out, folder, folderLength);
    fputc('\n', out);

    const wchar_t* p = GetCommandLineW();
    /* The program's own name, quoted or up to the first blank. */
    if (*p == L'"') {
        ++p;
        while (*p && *p != L'"')
            ++p;
        if (*p) ++p;
    } else {
        while (*p && *p != L' ' && *p != L'\t')
            ++p;
    }
    wchar_t* word = malloc((wcslen(p) + 1) * sizeof(wchar_t));
    if (!word) return 2;
    size_t length = 0;
    int inWord = 0, quoted = 0;
    for (; *p; ++p) {
        if (*p == L'"') {
            quoted = !quoted;
            inWord = 1;
        } else if ((*p == L' ' || *p == L'\t') && !quoted) {
            if (inWord) {
                writeUtf8(out, word, length);
                fputc('\n', out);
            }
            length = 0;
            inWord = 0;
        } else {
            word[length++] = *p;
            inWord = 1;
        }
    }
    if (inWord) {
        writeUtf8(out, word, length);
        fputc('\n', out);
    }
    free(word);
    if (fclose(out) != 0) return 1;
    return MoveFileExW(L"started.txt.part", L"started.txt", MOVEFILE_REPLACE_EXISTING) ? 0 : 1;
}

#else
#include <limits.h>
#include <unistd.h>

int main(int argc, char** argv) {
    FILE* out = fopen("started.txt.part", "wb");
    if (!out) return 1;
    char folder[PATH_MAX];
    if (!getcwd(folder, sizeof folder)) return 1;
    fprintf(out, "%s\n", folder);
    for (int i = 1; i < argc; ++i)
        fprintf(out, "%s\n", argv[i]);
    if (fclose(out) != 0) return 1;
    return rename("started.txt.part", "started.txt") == 0 ? 0 : 1;
}
#endif
