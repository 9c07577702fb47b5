#pragma once

#include <QString>
#include <QTemporaryDir>

// The one world every test process runs in: a private home in a temporary folder (HOME,
// XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME, a Documents folder) that is removed when the
// process ends, the profile (QSettings) kept there, and Qt's offscreen platform unless the caller
// chose one. Tests never touch the developer's settings or documents. The sound server is not
// changed: the audio tests use the private one that scripts/test.sh starts.
//
// Made once per process, before the application object (the mains below do it).
class TestHome {
public:
    TestHome();
    TestHome(const TestHome&) = delete;
    TestHome& operator=(const TestHome&) = delete;

    QString Path() const { return _dir.path(); }
    // Empties the profile: the next reads see every setting at its default.
    static void ClearProfile();

private:
    QTemporaryDir _dir;
};
