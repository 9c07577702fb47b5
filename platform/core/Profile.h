#pragma once

#include "settings/Setting.h"

#include <QString>

// The per-user application profile: QSettings("QorSoft", "Orvane") in the native format, one group
// per section. Every read and write goes straight to the store (no cache). UI thread only.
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

} // namespace Profile
