#pragma once

#include <QString>

namespace talvoro {

// The folder of the running executable, links resolved; empty before the application object exists.
QString executableFolder();

// The installation's own configuration, INSTALL.INI beside the executable, section [Installation]. Deliberately
// has no QDebug operator: defaultDbPass must never reach the debug log.
struct InstallConfig {
    // The privileged account's user name; empty when the installation names none.
    QString serviceUser;
    // Database password used when SETTINGS.INI has no dbpass line.
    QString defaultDbPass;

    // Exact comparison; an unset name matches nobody, not even the empty user name.
    bool isServiceUser(const QString& userName) const;

    // Reads INSTALL.INI from the executable's folder, or from the given folder. A missing file gives empty
    // values; an unreadable file or invalid UTF-8 throws Failure.
    static InstallConfig load();
    static InstallConfig load(const QString& folder);

    // The configuration of this run, read once. Never throws: an unreadable file is logged and counts as empty,
    // so nobody is privileged and no default password applies.
    static InstallConfig current();
    static void setCurrentForTesting(const InstallConfig& config);
    static void resetCurrentForTesting();
};

} // namespace talvoro
