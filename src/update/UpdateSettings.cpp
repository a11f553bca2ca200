#include "update/UpdateSettings.h"

#include "platform/ProfileFile.h"

#ifndef KVOR_DEFAULT_FTP_HOST
#define KVOR_DEFAULT_FTP_HOST "127.0.0.1"
#endif

namespace kvor {

TUpdateSettings TUpdateSettings::fromIni(const QString& fileName) {
    const QString logOn = QStringLiteral("LogON");
    // The administrator's file lies beneath the user's: each key comes from the user's file when set
    // there, else from the administrator's, else from the defaults.
    const TIniFile system(systemSettingsFile());
    const TIniFile ini(fileName);
    const auto read = [&](const QString& key, const QString& def) {
        return ini.ReadString(logOn, key, system.ReadString(logOn, key, def));
    };
    TUpdateSettings s;
    s.Host = read(QStringLiteral("_FTP"), QStringLiteral(KVOR_DEFAULT_FTP_HOST));
    s.User = read(QStringLiteral("_FTPuser"), QStringLiteral("pelmar"));
    s.Password = read(QStringLiteral("_FTPpassword"), QStringLiteral("730518kpw"));
    s.Port = read(QStringLiteral("_FTPport"), QStringLiteral("21"));
    // Only this exact spelling turns passive mode off; "false" or "0" keep it on.
    s.Passive = read(QStringLiteral("_FTPpassive"), QStringLiteral("True")) != u"False";
    // Where this user's copy lies is the user's own business.
    s.Drive = ini.ReadString(QStringLiteral("Removable"), QStringLiteral("Drive"), QString());
    return s;
}

} // namespace kvor
