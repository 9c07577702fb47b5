#pragma once

#include "settings/Setting.h"

#include <QString>
#include <QVariant>

// The per-user application profile: QSettings("QorSoft", "Orvane") in the native format, one group
// per section. Every read and write goes straight to the store (no cache), except for values of
// this run only (OverrideForThisRun, KeepChangesInMemory), which the store never sees. UI thread
// only.
//
// Tests point the store at a temporary folder with QSettings::setPath (or a private HOME), never at
// the developer's own settings.

namespace Profile {

inline constexpr const char* kCompany = "QorSoft";
inline constexpr const char* kApplication = "Orvane";
inline constexpr const char* kWorkspace = kWorkspaceSection;

// The stored integer, or defaultValue when absent or not an integer.
int GetProfileInt(const char* section, const char* key, int defaultValue);
// The stored string, or defaultValue when absent.
QString GetProfileString(const char* section, const char* key, const QString& defaultValue);
void WriteProfileInt(const char* section, const char* key, int value);
void WriteProfileString(const char* section, const char* key, const QString& value);

// The same for integers of the "Workspace" section.
int GetInt(const char* entry, int defaultValue);
void WriteInt(const char* entry, int value);

// A setting of the table: absent or unreadable gives its default; out of range gives the nearest
// valid value (or the default, see IntSetting::belowMinGivesDefault).
int Get(const IntSetting& setting);
void Set(const IntSetting& setting, int value);
QString Get(const StringSetting& setting, const QString& defaultValue);
void Set(const StringSetting& setting, const QString& value);

// Values of this run only, for the command line: the user's stored settings stay as they are.
// An override is read in place of the stored value until this run writes that entry itself (the
// user chose anew in the window): the write is stored as usual and the override is gone.
void OverrideForThisRun(const char* section, const char* key, const QVariant& value);
inline void OverrideForThisRun(const IntSetting& setting, int value) {
    OverrideForThisRun(setting.section, setting.key, value);
}
inline void OverrideForThisRun(const StringSetting& setting, const QString& value) {
    OverrideForThisRun(setting.section, setting.key, value);
}
// From now on every write is kept for this run only and read back from memory; the store is
// never written again by this process (a run that measures by itself and ends).
void KeepChangesInMemory();
// Forgets every value of this run and writes through to the store again (for tests, which run
// many "runs" in one process).
void ForgetRunValues();

} // namespace Profile
