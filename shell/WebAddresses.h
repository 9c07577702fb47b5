#pragma once

#include <QString>

// The built-in addresses the Help, Web Location, Technical Support and Send Error Report
// commands open. They point at a reserved example domain until the product has a site of its own.
namespace WebAddresses {

inline constexpr const char* SupportGroupUrl = "https://www.example.com/support/orvane";
inline constexpr const char* HomePageUrl = "https://www.example.com/";
inline constexpr const char* HelpPageUrl = "https://www.example.com/ZavarOdiruzar/helpOrvane.html";
inline constexpr const char* SupportEmailAddress = "support@example.com";

// The pre-filled error report: "mailto:<supportAddress>?subject=Orvane Error Report&body=Describe
// here the problem you have." followed by two escaped line breaks "%0d%0a". Blanks stay as they
// are; mail programs take them that way.
QString
ErrorReportAddress(const QString& supportAddress = QString::fromLatin1(SupportEmailAddress));

// Opens address (a web page or a mailto: message) with the desktop's program through the
// application's URL opener. When no program could be started, says so in the application message
// box, naming the page or the mail address, so that the user can go there by other means; the
// result tells whether it opened. UI thread only.
bool Open(const QString& address);

} // namespace WebAddresses
