#pragma once

#include <QString>
#include <QUrl>

// Opens a web page or a new e-mail message in the user's default program. Replaceable so that
// tests can record what would have been opened. UI thread only.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    // address is handed over as composed by the caller. Returns false when no program could be
    // started for it (no web browser or mail program set up, or the address is not valid); true
    // once the desktop has handed it on, which says nothing of what the program then does.
    virtual bool Open(const QString& address) = 0;

    // The URL the desktop opener receives for address. Parsed tolerantly because our mailto
    // addresses carry unescaped blanks; the result keeps every character of address, only with
    // hex digits of percent escapes in upper case and blanks escaped in its encoded form.
    static QUrl ToUrl(const QString& address);
};

// The opener in use: QDesktopServices::openUrl unless a test installed its own.
UrlOpener& AppUrlOpener();
// Installs opener (not owned; nullptr restores the desktop opener). For tests.
void SetAppUrlOpener(UrlOpener* opener);
