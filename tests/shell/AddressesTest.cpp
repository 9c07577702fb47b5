// The addresses the web and e-mail commands open, checked without any window.
#include "platform/desktop/UrlOpener.h"
#include "shell/WebAddresses.h"

#include <QByteArray>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// Pins the exact text of the mail address first, with a given recipient and with the default one,
// and then follows the addresses through QUrl. UrlOpener::ToUrl may change only their escaping,
// and the page constants must parse strictly to the expected scheme, host and path. The tests
// share no state and can run in any order.
TEST(ErrorReportAddress, IsComposedExactlyWithUnescapedBlanksAndTwoEscapedLineBreaks) {
    EXPECT_EQ(WebAddresses::ErrorReportAddress(QStringLiteral("help@example.org")).toStdString(),
              "mailto:help@example.org?subject=Orvane Error Report"
              "&body=Describe here the problem you have.%0d%0a%0d%0a");
    EXPECT_EQ(
        WebAddresses::ErrorReportAddress().toStdString(),
        std::string("mailto:") + WebAddresses::SupportEmailAddress +
            "?subject=Orvane Error Report&body=Describe here the problem you have.%0d%0a%0d%0a");
}

// What the desktop receives must carry the same octets as the composed address: the mail program
// decodes percent escapes, so only the escaping may differ, never the decoded text.
TEST(UrlOpener, DesktopUrlDecodesToTheComposedAddress) {
    const QString addresses[] = {
        WebAddresses::ErrorReportAddress(),
        QString::fromLatin1(WebAddresses::SupportGroupUrl),
        QString::fromLatin1(WebAddresses::HomePageUrl),
        QString::fromLatin1(WebAddresses::HelpPageUrl),
    };
    for (const QString& address : addresses) {
        const QUrl url = UrlOpener::ToUrl(address);
        // An invalid URL ends the test here, since comparing its encoded form would say nothing
        // about the escaping.
        ASSERT_TRUE(url.isValid()) << address.toStdString();
        // A blank may become %20 in the URL, as both decode to the same octet. A percent sign
        // escaped twice would fail: %250d decodes to the text %0d, not to a carriage return.
        EXPECT_EQ(QByteArray::fromPercentEncoding(url.toEncoded()).toStdString(),
                  QByteArray::fromPercentEncoding(address.toUtf8()).toStdString());
    }
    const QUrl mail = UrlOpener::ToUrl(WebAddresses::ErrorReportAddress());
    EXPECT_EQ(mail.scheme().toStdString(), "mailto");
    EXPECT_EQ(mail.path().toStdString(), WebAddresses::SupportEmailAddress);
}

TEST(WebAddresses, PointAtTheReservedExampleDomainAndTheHelpPagePath) {
    for (const char* page :
         {WebAddresses::SupportGroupUrl, WebAddresses::HomePageUrl, WebAddresses::HelpPageUrl}) {
        // StrictMode refuses text that the default tolerant mode would repair, so the constants
        // must be correct as written.
        const QUrl url(QString::fromLatin1(page), QUrl::StrictMode);
        ASSERT_TRUE(url.isValid()) << page;
        EXPECT_EQ(url.scheme().toStdString(), "https") << page;
        EXPECT_TRUE(url.host() == QLatin1String("example.com") ||
                    url.host().endsWith(QLatin1String(".example.com")))
            << page;
    }
    EXPECT_EQ(QUrl(QString::fromLatin1(WebAddresses::HelpPageUrl)).path().toStdString(),
              "/ZavarOdiruzar/helpOrvane.html");
    EXPECT_TRUE(QString::fromLatin1(WebAddresses::SupportEmailAddress)
                    .endsWith(QLatin1String("@example.com")));
}

} // namespace
