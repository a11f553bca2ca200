#pragma once
// A stand-in for the installer: a program of the build (stand-in-installer.c) that records the folder
// it was started in and its arguments, one a line, into started.txt beside itself. Published over
// FTP and started by the hand-off like the vendor's installer, on Linux and on Windows alike.
#include "support/HostTool.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTest>

namespace kvor::testing {

// The stand-in's bytes, as they are published.
inline QByteArray standInInstaller() {
    QFile program(buildMachinePath(QStringLiteral(KVOR_STAND_IN_INSTALLER)));
    if (!program.open(QIODevice::ReadOnly))
        qFatal("the stand-in installer is missing: %s", KVOR_STAND_IN_INSTALLER);
    return program.readAll();
}

// What the stand-in recorded in the folder: its working folder (canonical, with forward slashes),
// then its arguments; empty until it ran.
inline QStringList standInRecord(const QString& folder, int waitMs) {
    const QString path = folder + QStringLiteral("/started.txt");
    if (!QTest::qWaitFor([&] { return QFile::exists(path); }, waitMs)) return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    if (!lines.isEmpty()) lines[0] = QFileInfo(QDir::fromNativeSeparators(lines[0])).canonicalFilePath();
    return lines;
}

} // namespace kvor::testing
