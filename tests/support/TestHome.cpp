/*
 * Redirects the process's home, XDG folders and QSettings storage into a temporary folder, and can
 * empty the stored profile.
 */
#include "tests/support/TestHome.h"

#include "platform/core/Profile.h"

#include <QDir>
#include <QFile>
#include <QSettings>

#include <cstdlib>

TestHome::TestHome() {
    // Without the temporary folder the tests would run against the real home, so the process ends
    // here.
    if (!_dir.isValid())
        std::abort();
    const QDir home(_dir.path());
    for (const char* sub : {".config", ".local/share", ".cache", "Documents"})
        home.mkpath(QString::fromLatin1(sub));
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral(".config"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral(".local/share"))));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home.filePath(QStringLiteral(".cache"))));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const QString config = home.filePath(QStringLiteral(".config"));
    // Both formats are redirected, so settings opened in either one land in the temporary folder.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config);
}

void TestHome::ClearProfile() {
    QSettings(QSettings::NativeFormat, QSettings::UserScope, Profile::kCompany,
              Profile::kApplication)
        .clear();
}
