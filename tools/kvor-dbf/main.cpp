// kvor-dbf: a look into the program's dBase tables from the command line. Its output is UTF-8 with
// the line ends the values hold, byte for byte the same on Windows as on Linux.
#include "DbfTool.h"

#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#endif

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
#ifdef Q_OS_WIN
    // Text mode would turn a line break inside a dumped memo into CR LF, and a dump read back
    // by create would then hold other values than the table.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    // A console shows its own code page (852 on a Czech desktop): told that the text is UTF-8
    // for as long as the tool runs, it shows the diacritics.
    const UINT consolePage = ::GetConsoleOutputCP();
    if (consolePage != 0) ::SetConsoleOutputCP(CP_UTF8);
#endif
    QStringList arguments = app.arguments();
    arguments.removeFirst();
    QTextStream out(stdout);
    QTextStream err(stderr);
    const int status = kvor::dbftool::run(arguments, out, err);
#ifdef Q_OS_WIN
    out.flush();
    err.flush();
    if (consolePage != 0) ::SetConsoleOutputCP(consolePage);
#endif
    return status;
}
