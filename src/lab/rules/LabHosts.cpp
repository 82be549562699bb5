#include "lab/rules/LabHosts.h"

#include <QtGlobal>

namespace {

QString overrideHost()
{
    return qEnvironmentVariable("ZENKAVO_LAB_SERVER").trimmed();
}

}  // namespace

QString LabHost(LabServer server)
{
    const QString forced = overrideHost();
    if (!forced.isEmpty())
        return forced;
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
    }
    return {};
}

QString LabHostOverride(const QString& host)
{
    const QString forced = overrideHost();
    return forced.isEmpty() ? host : forced;
}
