/*
 * Exercises the profile layer against a real settings file in a temporary folder. Values go in
 * through the layer, as hand-written text or through a separate QSettings, and come out through
 * the layer or straight from the file, so a mistake made the same way in reading and writing still
 * shows. The fixture has to redirect QSettings before a test first touches the profile, and it
 * drops run values afterwards because they do not live in the folder. The last tests compare the
 * file's bytes before and after, to prove that values meant for one run stay out of it.
 */
#include "platform/core/Profile.h"
#include "settings/Settings.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <climits>

namespace {

// Every test gets a store of its own in a fresh temporary folder, never the developer's profile.
class ProfileTest : public ::testing::Test {
protected:
    // QSettings::setPath affects only objects created afterwards, so this has to run before the
    // profile is used. Both formats are redirected: the layer's store is found as NativeFormat,
    // while the checks open files as IniFormat.
    void SetUp() override {
        ASSERT_TRUE(_dir.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, _dir.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, _dir.path());
    }
    // Overrides are held in memory, not in the temporary folder, so deleting the folder would not
    // clear them and a later test in the same process could read them instead of its own store.
    void TearDown() override { Profile::ForgetRunValues(); }

    // On Unix the native user store is <path>/<company>/<application>.conf in INI syntax, which is
    // why the tests can open this same file with IniFormat.
    QString FilePath() const { return _dir.filePath(QStringLiteral("QorSoft/Orvane.conf")); }

    // Writes the store's file by hand, as a user editing the profile would.
    void WriteFileText(const QByteArray& text) {
        // QFile::open does not create missing folders, and in a fresh store the company folder is
        // not there yet. mkpath also succeeds when the folder already exists.
        ASSERT_TRUE(QDir(_dir.path()).mkpath(QStringLiteral("QorSoft")));
        QFile file(FilePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The text may still sit in QFile's buffer here. The destructor flushes and closes at the
        // end of the helper, so the file is complete before the caller reads the profile.
        file.write(text);
    }

    // Stores a raw value past the profile layer, e.g. a string where a number belongs.
    void StoreRaw(const char* section, const char* key, const QVariant& value) {
        QSettings store(FilePath(), QSettings::IniFormat);
        // The slash makes the section an INI group: "SOUNDCARD" and "SAMPLERATE" become the key
        // SAMPLERATE under [SOUNDCARD].
        store.setValue(QString::fromLatin1(section) + u'/' + QString::fromLatin1(key), value);
        store.sync();
    }

    QTemporaryDir _dir;
};

struct IntCase {
    const char* name;
    IntSetting setting;
    int expectedDefault;
};

// The defaults are written out as numbers rather than taken from the settings themselves, so that
// a changed default fails here. The names serve only the failure messages.
const IntCase kIntSettings[] = {
    {"SAMPLERATE", Settings::SampleRate, 11025},
    {"SEISITIVITY", Settings::Sensitivity, 128},
    {"SEISITIVITYWAVE", Settings::SensitivityWave, 128},
    {"SEISITIVITYWATER", Settings::SensitivityWater, 128},
    {"REFRESH", Settings::RefreshInterval, 0},
    {"ApplicationLook", Settings::ApplicationLook, 219},
};

// The expected names are literals because they are the file format: a renamed section or key would
// leave values already in users' files unread. The spelling must stay as it is, SEISITIVITY
// included.
TEST_F(ProfileTest, TableNamesEverySettingWhereTheProgramKeepsIt) {
    const struct {
        const char* section;
        const char* key;
        const char* expectedSection;
        const char* expectedKey;
    } cases[] = {
        {Settings::SoundCard.section, Settings::SoundCard.key, "SOUNDCARD", "SOUNDCARD"},
        {Settings::SampleRate.section, Settings::SampleRate.key, "SOUNDCARD", "SAMPLERATE"},
        {Settings::Sensitivity.section, Settings::Sensitivity.key, "SPECTRUMANALYZER",
         "SEISITIVITY"},
        {Settings::SensitivityWave.section, Settings::SensitivityWave.key, "SPECTRUMANALYZER",
         "SEISITIVITYWAVE"},
        {Settings::SensitivityWater.section, Settings::SensitivityWater.key, "SPECTRUMANALYZER",
         "SEISITIVITYWATER"},
        {Settings::RefreshInterval.section, Settings::RefreshInterval.key, "SPECTRUMANALYZER",
         "REFRESH"},
        {Settings::ApplicationLook.section, Settings::ApplicationLook.key, "Workspace",
         "ApplicationLook"},
    };
    for (const auto& c : cases) {
        // Compares the characters; EXPECT_EQ on two const char* would compare addresses.
        EXPECT_STREQ(c.section, c.expectedSection);
        EXPECT_STREQ(c.key, c.expectedKey);
    }
}

TEST_F(ProfileTest, FreshStoreGivesEveryDefault) {
    for (const IntCase& c : kIntSettings)
        EXPECT_EQ(Profile::Get(c.setting), c.expectedDefault) << c.name;
    // The sound card has no single default. The caller passes one, and the two constants differ:
    // "0" for the check and an empty string for the refresh.
    EXPECT_EQ(
        Profile::Get(Settings::SoundCard, QString::fromLatin1(Settings::kSoundCardDefaultForCheck)),
        QStringLiteral("0"));
    EXPECT_EQ(Profile::Get(Settings::SoundCard,
                           QString::fromLatin1(Settings::kSoundCardDefaultForRefresh)),
              QString());
    EXPECT_EQ(Profile::GetInt("ApplicationLook", 219), 219);
    // Reading writes nothing back.
    EXPECT_FALSE(QFile::exists(FilePath()));
}

// Each value differs from its setting's default, for example 48000 against 11025, so a write that
// was lost cannot pass as a successful read.
TEST_F(ProfileTest, IntegersRoundTripAndLandInTheNamedSections) {
    const struct {
        IntSetting setting;
        int value;
    } cases[] = {
        {Settings::SampleRate, 48000},    {Settings::Sensitivity, 1},
        {Settings::SensitivityWave, 512}, {Settings::SensitivityWater, 77},
        {Settings::RefreshInterval, 30},  {Settings::ApplicationLook, 217},
    };
    for (const auto& c : cases) {
        Profile::Set(c.setting, c.value);
        EXPECT_EQ(Profile::Get(c.setting), c.value) << c.setting.key;
    }
    // GetInt takes no section. That it returns the 217 stored through Settings::ApplicationLook
    // shows that it reads from Workspace.
    EXPECT_EQ(Profile::GetInt("ApplicationLook", 219), 217);

    // Another reader of the same file, past the profile layer, sees the same sections and keys.
    ASSERT_TRUE(QFile::exists(FilePath()));
    QSettings file(FilePath(), QSettings::IniFormat);
    EXPECT_EQ(file.value("SOUNDCARD/SAMPLERATE").toInt(), 48000);
    EXPECT_EQ(file.value("SPECTRUMANALYZER/SEISITIVITYWAVE").toInt(), 512);
    EXPECT_EQ(file.value("SPECTRUMANALYZER/REFRESH").toInt(), 30);
    EXPECT_EQ(file.value("Workspace/ApplicationLook").toInt(), 217);
}

TEST_F(ProfileTest, StoreIsTheUsersQorSoftOrvaneProfile) {
    Profile::WriteInt("ApplicationLook", 216);
    // The profile layer opens the store by company and application name; the same names find it.
    QSettings byName(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("QorSoft"),
                     QStringLiteral("Orvane"));
    EXPECT_EQ(QDir::cleanPath(byName.fileName()), QDir::cleanPath(FilePath()));
    EXPECT_TRUE(QFile::exists(FilePath()));
    EXPECT_EQ(byName.value("Workspace/ApplicationLook").toInt(), 216);
}

TEST_F(ProfileTest, StringsRoundTripExactly) {
    // Each name holds something INI syntax could alter: a comma separates list items, outer blanks
    // are trimmed unless quoted, a semicolon can start a comment, and quotes and backslashes need
    // escaping. The empty string must come back empty, not as the caller's "default", since a
    // stored empty value still counts as stored.
    const QString names[] = {
        QStringLiteral("Built-in Audio Analog Stereo"),
        QStringLiteral("Mikrofon (USB Audio, Front) – Gerät Nr. 2"),
        QStringLiteral("  leading and trailing blanks  "),
        QStringLiteral("semi;colon = equals \"quoted\" \\ back"),
        QStringLiteral("0"),
        QString(),
    };
    for (const QString& name : names) {
        Profile::Set(Settings::SoundCard, name);
        EXPECT_EQ(Profile::Get(Settings::SoundCard, QStringLiteral("default")), name)
            << name.toStdString();
    }
}

TEST_F(ProfileTest, HandEditedDeviceNameWithCommasReadsAsOneName) {
    // QSettings parses an unquoted comma as a list separator, and a list of two items converts to
    // an empty string with toString(). The layer therefore has to put the parts together again,
    // comma and blank included.
    WriteFileText("[SOUNDCARD]\nSOUNDCARD=Microphone, Front Panel\n");
    EXPECT_EQ(Profile::Get(Settings::SoundCard, QStringLiteral("0")),
              QStringLiteral("Microphone, Front Panel"));
}

TEST_F(ProfileTest, HandEditedSampleRateTakesEffect) {
    WriteFileText("[SOUNDCARD]\nSAMPLERATE=22050\n");
    EXPECT_EQ(Profile::Get(Settings::SampleRate), 22050);
}

TEST_F(ProfileTest, UnreadableIntegerGivesTheDefault) {
    // A number must be valid as a whole: "12abc" does not become 12, nor "3.5" become 3.
    // 99999999999 is well formed but exceeds the int maximum of 2147483647, and an empty value is
    // no number either.
    const QVariant unreadable[] = {QStringLiteral("abc"), QStringLiteral("12abc"),
                                   QStringLiteral("3.5"), QStringLiteral("99999999999"), QString()};
    for (const QVariant& stored : unreadable) {
        for (const IntCase& c : kIntSettings) {
            StoreRaw(c.setting.section, c.setting.key, stored);
            EXPECT_EQ(Profile::Get(c.setting), c.expectedDefault)
                << c.name << " stored as " << stored.toString().toStdString();
        }
        StoreRaw("SOUNDCARD", "SAMPLERATE", stored);
        // No setting has -7 as its default, so getting it back shows that the fallback is the
        // caller's argument and not the 11025 of the settings table.
        EXPECT_EQ(Profile::GetProfileInt("SOUNDCARD", "SAMPLERATE", -7), -7);
    }
}

// The sample rate is treated differently at its two ends: 0 and below give the default 11025,
// while values above 384000 are held to 384000. A rate of 1 is accepted. The other settings come
// back unchanged, negative values included.
TEST_F(ProfileTest, OutOfRangeValues) {
    const struct {
        IntSetting setting;
        int stored;
        int expected;
    } cases[] = {
        // A rate of zero or less would break every frequency computation: the default instead.
        {Settings::SampleRate, 0, 11025},
        {Settings::SampleRate, -1, 11025},
        {Settings::SampleRate, INT_MIN, 11025},
        {Settings::SampleRate, 1, 1},
        {Settings::SampleRate, 44100, 44100},
        {Settings::SampleRate, 384000, 384000},
        {Settings::SampleRate, INT_MAX, 384000},
        // The displays read their settings as stored; they guard their own divisions.
        {Settings::Sensitivity, 0, 0},
        {Settings::SensitivityWave, -5, -5},
        {Settings::SensitivityWater, 100000, 100000},
        {Settings::RefreshInterval, -3, -3},
        // Looks outside 205..219 are applied as "other" and stay as they are.
        {Settings::ApplicationLook, 204, 204},
        {Settings::ApplicationLook, 220, 220},
        {Settings::ApplicationLook, 0, 0},
        {Settings::ApplicationLook, -1, -1},
        {Settings::ApplicationLook, 999, 999},
    };
    for (const auto& c : cases) {
        // Written by section and key instead of through Set, so that a range check on the
        // setting's write path could not hide what Get does with a bad stored value.
        Profile::WriteProfileInt(c.setting.section, c.setting.key, c.stored);
        EXPECT_EQ(Profile::Get(c.setting), c.expected) << c.setting.key << " = " << c.stored;
    }
}

// A command-line run's values are read in place of the stored ones and never stored; a choice the
// user then makes in the window is stored as usual and replaces the run's value.
TEST_F(ProfileTest, ValuesOfThisRunAreReadButNeverStored) {
    // Saved values come first, so that the file exists and holds something different from the
    // run's values; otherwise neither a wrong read nor a stray write would show.
    Profile::Set(Settings::SoundCard, QStringLiteral("Saved Mic"));
    Profile::Set(Settings::SampleRate, 44100);
    QFile file(FilePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();

    Profile::OverrideForThisRun(Settings::SoundCard, QStringLiteral("Monitor of Speakers"));
    Profile::OverrideForThisRun(Settings::SampleRate, 48000);
    EXPECT_EQ(Profile::Get(Settings::SoundCard, QString()), QStringLiteral("Monitor of Speakers"));
    EXPECT_EQ(Profile::Get(Settings::SampleRate), 48000);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
    file.close();

    // Set drops the override of this one setting only. The sound card now reads as chosen, both
    // here and in the file, while the sample rate override of 48000 still hides the stored 44100.
    Profile::Set(Settings::SoundCard, QStringLiteral("Chosen Mic"));
    EXPECT_EQ(Profile::Get(Settings::SoundCard, QString()), QStringLiteral("Chosen Mic"));
    EXPECT_EQ(QSettings(FilePath(), QSettings::IniFormat).value("SOUNDCARD/SOUNDCARD").toString(),
              QStringLiteral("Chosen Mic"));
    EXPECT_EQ(Profile::Get(Settings::SampleRate), 48000); // still this run's
}

// A run that measures by itself keeps every write in memory: the file is byte for byte as before,
// also where the run changed values the file did not hold yet.
TEST_F(ProfileTest, KeepingChangesInMemoryLeavesTheFileAlone) {
    // This write must precede KeepChangesInMemory: it creates the file the bytes are compared
    // with. It holds FftSize but neither SoundCard nor Geometry, so the writes below cover both
    // replacing a value and adding one.
    Profile::Set(Settings::FftSize, 4096);
    QFile file(FilePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();

    Profile::KeepChangesInMemory();
    Profile::Set(Settings::FftSize, 8192);
    Profile::Set(Settings::SoundCard, QStringLiteral("Monitor of Speakers"));
    Profile::WriteProfileString(Profile::kWorkspace, "Geometry", QStringLiteral("abc"));
    // Reads must see the in-memory values, 8192 and not the 4096 still on disk, or the run would
    // work with settings it had just changed.
    EXPECT_EQ(Profile::Get(Settings::FftSize), 8192);
    EXPECT_EQ(Profile::Get(Settings::SoundCard, QString()), QStringLiteral("Monitor of Speakers"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
}

} // namespace
