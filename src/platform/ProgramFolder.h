#pragma once
// The program folder and the files the program keeps in and beside it. Every path of a settings
// file or of the data folder is made here, once: kvor.ini beside the program file, the tables in
// data/, and the update settings of the whole installation one folder up (../Trivan05.ini).
#include <QDir>
#include <QString>

namespace kvor {

class TProgramFolder {
public:
    // The folder of the running program (or the one a test or tool pointed the program at).
    TProgramFolder();
    // A given folder, as a tool names it on its command line.
    explicit TProgramFolder(const QString& folder);

    QString path() const { return m_dir.path(); }
    bool exists() const { return m_dir.exists(); }
    // A bare file name of the program (saved texts, a.txt) in the program folder.
    QString file(const QString& name) const { return m_dir.filePath(name); }

    // The settings of this copy: company identity, server, label dialog. Always this name: the
    // program file's own name with ".INI" would be another file on a case-sensitive system.
    QString settingsFile() const { return file(QStringLiteral("kvor.ini")); }
    // The update settings shared by the programs of one installation.
    QString updateSettingsFile() const { return file(QStringLiteral("../Trivan05.ini")); }

    // The folder of the local tables and of the program's own state files.
    QString dataFolder() const { return file(QStringLiteral("data")); }
    QString dataFile(const QString& name) const { return QDir(dataFolder()).filePath(name); }

private:
    QDir m_dir;
};

} // namespace kvor
