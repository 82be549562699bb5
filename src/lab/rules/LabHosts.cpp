/*
 * Maps each lab server and web page to a host or URL. LabHost and LabHostOverride read the
 * lab-server environment variable first and, when it is non-empty after trimming, use it in place
 * of the built-in or catalogue host. LoginServer picks its host through LabHost by edition.
 * LabPageUrl builds browser URLs from builtInHost and the fixed web hosts directly, so the
 * override never reaches them.
 */
#include "lab/rules/LabHosts.h"

#include <QtGlobal>

namespace {

QString overrideHost()
{
    // Read anew on every call rather than cached; a value of only whitespace counts as unset.
    return qEnvironmentVariable("ZENKAVO_LAB_SERVER").trimmed();
}

// Empty only for a value outside the enumeration.
QString builtInHost(LabServer server)
{
    switch (server) {
    case LabServer::Login:
        return QStringLiteral("login.zenkavo.pl");
    case LabServer::MainOrder:
        return QStringLiteral("zamowienia.zenkavo.pl");
    case LabServer::ThetaPrint:
        return QStringLiteral("theta.zenkavo.pl");
    case LabServer::XeroxPrint:
        return QStringLiteral("xerox.zenkavo.pl");
    case LabServer::SecondLab:
        return QStringLiteral("zenkavo-lab.pl");
    case LabServer::MailOrder:
        return QStringLiteral("poczta.zenkavo.pl");
    case LabServer::SecondLabMain:
        return QStringLiteral("serwer.zenkavo-lab.pl");
    }
    return {};
}

// Hosts of the web pages only.
const char* const kWebSite = "www.zenkavo.pl";
const char* const kGallery = "galeria.zenkavo.pl";
const char* const kSecondLabWebSite = "www.zenkavo-lab.pl";
const char* const kSecondLabAddress = "192.0.2.10";

} // namespace

QString LabHost(LabServer server)
{
    const QString forced = overrideHost();
    if (!forced.isEmpty())
        return forced;
    return builtInHost(server);
}

QString LabHostOverride(const QString& host)
{
    const QString forced = overrideHost();
    return forced.isEmpty() ? host : forced;
}

// The mail-only edition wins over labBrand. Both of those editions use the same script folder,
// while the second lab has its own folder on its main server.
LoginServerRow LoginServer(bool mailOnlyEdition, bool labBrand)
{
    if (mailOnlyEdition)
        return {LabHost(LabServer::MailOrder), QStringLiteral("/~proto3/")};
    if (labBrand)
        return {LabHost(LabServer::Login), QStringLiteral("/~proto3/")};
    return {LabHost(LabServer::SecondLabMain), QStringLiteral("/~proto3qrd/")};
}

QString LabPageUrl(LabPage page, bool labBrand)
{
    switch (page) {
    case LabPage::ChangePassword:
        // The second lab's page takes builtInHost directly and so bypasses the environment
        // override, unlike LoginServer's use of the same server.
        return labBrand
                   ? QStringLiteral("https://%1/proto3/zmiana_hasla.php").arg(kWebSite)
                   : QStringLiteral("http://%1/~proto3qrd/zmiana_hasla.php").arg(builtInHost(LabServer::SecondLabMain));
    case LabPage::Registration:
        return labBrand ? QStringLiteral("https://%1/proto3/rejestracja.php").arg(kWebSite)
                        : QStringLiteral("http://%1/~proto3/rejestracja").arg(kSecondLabWebSite);
    case LabPage::Gallery:
        return labBrand ? QStringLiteral("http://%1/").arg(kGallery)
                        : QStringLiteral("http://%1/~proto/zdjecia.php").arg(kSecondLabAddress);
    case LabPage::Help:
        return labBrand ? QStringLiteral("https://%1/index.php?&action=p_zenkavo").arg(kWebSite)
                        : QStringLiteral("http://%1/pomoc/").arg(kSecondLabWebSite);
    case LabPage::KeyHelp:
        return labBrand ? QStringLiteral("http://%1/pomoc1.htm").arg(kWebSite)
                        : QStringLiteral("http://%1/pomoc/").arg(kSecondLabWebSite);
    // The second lab shows one help page for all three cases. The lab brand gives red eyes their
    // own page, and the album variant differs from the plain editor page only in using http.
    case LabPage::EditorHelp:
    case LabPage::EditorAlbumHelp:
    case LabPage::RedEyeHelp:
        if (!labBrand)
            return QStringLiteral("http://%1/pomoc/").arg(kSecondLabWebSite);
        if (page == LabPage::RedEyeHelp)
            return QStringLiteral("https://%1/index.php?&action=p_zenkavo_5").arg(kWebSite);
        return QStringLiteral("%1://%2/index.php?&action=p_zenkavo_3")
            .arg(page == LabPage::EditorAlbumHelp ? "http" : "https", kWebSite);
    case LabPage::Payment:
        return labBrand ? QStringLiteral("http://%1/proto3/pay.php").arg(kWebSite)
                        : QStringLiteral("http://%1/~proto/pay.php").arg(kSecondLabAddress);
    // This URL ignores labBrand; the version script and installer below switch only the host.
    case LabPage::ComposerHelp:
        return QStringLiteral("http://%1/pomoc7.htm").arg(kWebSite);
    case LabPage::VersionScript:
        return QStringLiteral("http://%1/version.php").arg(labBrand ? kWebSite : kSecondLabWebSite);
    case LabPage::Installer:
        return QStringLiteral("https://%1/ZenkavoSetup.exe").arg(labBrand ? kWebSite : kSecondLabWebSite);
    }
    // Empty only for a value outside the enumeration.
    return {};
}
