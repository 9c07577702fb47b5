#include "platform/core/Profile.h"

#include <QSettings>
#include <QStringList>

namespace {

QSettings Store() {
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, Profile::kCompany,
                     Profile::kApplication);
}

QString Path(const char* section, const char* key) {
    return QString::fromLatin1(section) + u'/' + QString::fromLatin1(key);
}

} // namespace

namespace Profile {

int GetProfileInt(const char* section, const char* key, int defaultValue) {
    const QVariant stored = Store().value(Path(section, key));
    if (!stored.isValid())
        return defaultValue;
    bool ok = false;
    const int value = stored.toString().trimmed().toInt(&ok);
    return ok ? value : defaultValue;
}

QString GetProfileString(const char* section, const char* key, const QString& defaultValue) {
    const QVariant stored = Store().value(Path(section, key));
    if (!stored.isValid())
        return defaultValue;
    // The store reads an unquoted value with commas in it (a device name edited by hand, such as
    // "Microphone, Front") as a list, which converts to an empty string; join it back instead.
    if (stored.typeId() == QMetaType::QStringList)
        return stored.toStringList().join(QStringLiteral(", "));
    return stored.toString();
}

void WriteProfileInt(const char* section, const char* key, int value) {
    QSettings store = Store();
    store.setValue(Path(section, key), value);
    store.sync();
}

void WriteProfileString(const char* section, const char* key, const QString& value) {
    QSettings store = Store();
    store.setValue(Path(section, key), value);
    store.sync();
}

int GetInt(const char* entry, int defaultValue) {
    return GetProfileInt(kWorkspace, entry, defaultValue);
}

void WriteInt(const char* entry, int value) {
    WriteProfileInt(kWorkspace, entry, value);
}

int Get(const IntSetting& setting) {
    return setting.Clamp(GetProfileInt(setting.section, setting.key, setting.defaultValue));
}

void Set(const IntSetting& setting, int value) {
    WriteProfileInt(setting.section, setting.key, value);
}

QString Get(const StringSetting& setting, const QString& defaultValue) {
    return GetProfileString(setting.section, setting.key, defaultValue);
}

void Set(const StringSetting& setting, const QString& value) {
    WriteProfileString(setting.section, setting.key, value);
}

} // namespace Profile
