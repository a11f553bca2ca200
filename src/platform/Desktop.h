#pragma once
// The desktop's open operation and starting other programs.
#include <QString>
#include <QStringList>
#include <functional>

namespace kvor::desktop {

// Why a document did not open.
enum class TOpenProblem {
    Missing,  // no such file
    NoViewer, // the desktop has no application for it, or the application did not start
};
// Told with the document's absolute path.
using TOpenFailed = std::function<void(const QString& absolutePath, TOpenProblem problem)>;

// Hands the document to the application the desktop associates with it and returns at once.
// A relative path is taken from the current folder. False when the file is missing or the desktop
// refused it at once; failed is then called before the return. Where the desktop's opener runs as
// a program of its own (xdg-open), its verdict comes later: failed is called from the event loop
// when it gives up soon after the start; a viewer that ran for a while counts as opened.
bool openDocument(const QString& path, TOpenFailed failed = {});

struct ProcessOutcome {
    bool ok = false;   // started (and, when waited for, ended normally rather than crashed)
    int exitCode = -1; // the exit code of a process that was waited for; 0 for a detached one
};

// Starts the program with the arguments in the folder (the current folder when empty), either
// detached or waiting for it to end. As on the desktop the program files come from, a bare program
// name is looked for in that folder before the search path.
ProcessOutcome startProcess(const QString& program, const QStringList& arguments, bool wait,
                            const QString& folder = QString());

} // namespace kvor::desktop
