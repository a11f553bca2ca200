/*
 * Builds the server settings in layers: the struct's field defaults, then the compiled-in host and
 * port, then the [Server] section of the system-wide settings file, then that of the given file.
 * Each layer keeps any value its file does not set.
 */
#include "server/ServerConfig.h"

#include "platform/ProfileFile.h"

#ifndef KVOR_DEFAULT_SERVER_HOST
#define KVOR_DEFAULT_SERVER_HOST "127.0.0.1"
#endif
#ifndef KVOR_DEFAULT_SERVER_PORT
#define KVOR_DEFAULT_SERVER_PORT 3306
#endif

namespace kvor {

TServerConfig TServerConfig::defaults() {
    TServerConfig c;
    c.Host = QStringLiteral(KVOR_DEFAULT_SERVER_HOST);
    c.Port = KVOR_DEFAULT_SERVER_PORT;
    return c;
}

namespace {

// The settings of [Server] that the file sets, over the given ones.
TServerConfig overlaid(TServerConfig c, const QString& iniPath) {
    const TIniFile ini(iniPath);
    const QString section = QStringLiteral("Server");
    c.Host = ini.ReadString(section, QStringLiteral("Host"), c.Host);
    // Port is read with -1 marking an absent key, so a missing key or an out-of-range number such
    // as 70000 keeps the lower layer's port; 0 is accepted.
    const int port = ini.ReadInteger(section, QStringLiteral("Port"), -1);
    if (port >= 0 && port <= 65535) c.Port = port;
    c.Database = ini.ReadString(section, QStringLiteral("Database"), c.Database);
    c.User = ini.ReadString(section, QStringLiteral("User"), c.User);
    c.Password = ini.ReadString(section, QStringLiteral("Password"), c.Password);
    // Any nonzero integer turns encryption on.
    c.Ssl = ini.ReadInteger(section, QStringLiteral("SSL"), c.Ssl ? 1 : 0) != 0;
    c.SslCa = ini.ReadString(section, QStringLiteral("SSLCA"), c.SslCa);
    return c;
}

} // namespace

TServerConfig TServerConfig::fromIni(const QString& iniPath) {
    return overlaid(overlaid(defaults(), systemSettingsFile()), iniPath);
}

} // namespace kvor
