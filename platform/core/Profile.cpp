/*
 * Reads and writes settings in two layers: a table of this run's values, consulted first, and a
 * QSettings store opened anew for each access that reaches it. Reads go through Stored, which
 * returns an invalid QVariant when neither layer has the entry, and the typed getters then give
 * the caller's default. Writes go through Write, which picks the layer by g_bMemoryOnly; only
 * OverrideForThisRun fills the table directly.
 */
#include "platform/core/Profile.h"

#include <QHash>
#include <QSettings>
#include <QStringList>

namespace {

QSettings Store() {
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, Profile::kCompany,
                     Profile::kApplication);
}

// One string serves both as the table's key and as the store's, where the slash puts key into the
// group named by section.
QString Path(const char* section, const char* key) {
    return QString::fromLatin1(section) + u'/' + QString::fromLatin1(key);
}

// This run's own values (see OverrideForThisRun), by "section/key"; UI thread only.
QHash<QString, QVariant>& RunValues() {
    static QHash<QString, QVariant> values;
    return values;
}
bool g_bMemoryOnly = false; // KeepChangesInMemory was called

QVariant Stored(const QString& path) {
    const auto it = RunValues().constFind(path);
    return it != RunValues().constEnd() ? *it : Store().value(path);
}

void Write(const char* section, const char* key, const QVariant& value) {
    const QString path = Path(section, key);
    if (g_bMemoryOnly) {
        RunValues().insert(path, value);
        return;
    }
    // An override left in place would go on hiding the stored value, since Stored looks in the
    // table first.
    RunValues().remove(path);
    QSettings store = Store();
    store.setValue(path, value);
    store.sync();
}

} // namespace

namespace Profile {

int GetProfileInt(const char* section, const char* key, int defaultValue) {
    const QVariant stored = Stored(Path(section, key));
    if (!stored.isValid())
        return defaultValue;
    bool ok = false;
    // Converted through text, so that an integer 7 and the string " 7 " both give 7; "7.5" or an
    // empty text fails and gives the default.
    const int value = stored.toString().trimmed().toInt(&ok);
    return ok ? value : defaultValue;
}

QString GetProfileString(const char* section, const char* key, const QString& defaultValue) {
    const QVariant stored = Stored(Path(section, key));
    if (!stored.isValid())
        return defaultValue;
    // The store reads an unquoted value with commas in it (a device name edited by hand, such as
    // "Microphone, Front") as a list, which converts to an empty string; join it back instead.
    if (stored.typeId() == QMetaType::QStringList)
        return stored.toStringList().join(QStringLiteral(", "));
    return stored.toString();
}

void WriteProfileInt(const char* section, const char* key, int value) {
    Write(section, key, value);
}

void WriteProfileString(const char* section, const char* key, const QString& value) {
    Write(section, key, value);
}

void OverrideForThisRun(const char* section, const char* key, const QVariant& value) {
    RunValues().insert(Path(section, key), value);
}

void KeepChangesInMemory() {
    g_bMemoryOnly = true;
}

void ForgetRunValues() {
    RunValues().clear();
    g_bMemoryOnly = false;
}

int GetInt(const char* entry, int defaultValue) {
    return GetProfileInt(kWorkspace, entry, defaultValue);
}

void WriteInt(const char* entry, int value) {
    WriteProfileInt(kWorkspace, entry, value);
}

int Get(const IntSetting& setting) {
    // Clamped at each read because Set stores its value unchecked, and the store may hold a number
    // edited by hand.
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
