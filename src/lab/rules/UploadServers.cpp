/*
 * Reads the upload server rows from the server list XML, adds a built-in default row where the
 * order needs one, chooses the server an order goes to and builds the script addresses on it.
 * ReadServerList and LoadServerList share one row reader. ChooseUploadServer completes the list
 * with CompleteServerList and takes its first row, which the URL functions then join with a script
 * name.
 */
#include "lab/rules/UploadServers.h"

#include "lab/rules/LabHosts.h"
#include "order/rules/Order.h"
#include "platform/text/Xml.h"

namespace {

QString serverAddress(QString adres)
{
    // The lab writes the bare host; a scheme in capitals would otherwise end
    // up as "http://HTTP://host", which no server answers.
    static const QString scheme = QStringLiteral("http://");
    if (adres.startsWith(scheme, Qt::CaseInsensitive))
        adres.remove(0, scheme.size());
    return LabHostOverride(adres);
}

ServerList serversOf(const zk::XmlNode& root)
{
    ServerList list;
    // A root without children is an empty list, not a failure; only a parse failure gives nullopt.
    if (root.children.empty())
        return list;
    // Only the first child's children become rows, and their element names are not checked.
    for (const zk::XmlNode& server : root.children.front().children) {
        list.push_back({serverAddress(server.attribute(QStringLiteral("Adres"))),
                        server.attribute(QStringLiteral("sciezka")), server.attribute(QStringLiteral("port")),
                        server.attribute(QStringLiteral("Nazwa")), server.attribute(QStringLiteral("prio"))});
    }
    return list;
}

QString scriptUrl(const ServerRow& server, const QString& script)
{
    // Nothing adds a separator: the path must carry its own slashes, as in "/~proto3/".
    return QStringLiteral("http://") + server.address + server.path + script;
}

} // namespace

std::optional<ServerList> ReadServerList(const QByteArray& xml)
{
    const std::optional<zk::XmlNode> root = zk::parseXml(xml);
    if (!root)
        return std::nullopt;
    return serversOf(*root);
}

std::optional<ServerList> LoadServerList(const QString& path)
{
    const std::optional<zk::XmlNode> root = zk::parseXmlFile(path);
    if (!root)
        return std::nullopt;
    return serversOf(*root);
}

ServerRow DefaultServerRow(bool labBrand, int paperCode)
{
    const QString port = QStringLiteral("80");
    const QString priority = QStringLiteral("0");
    // A clear labBrand wins over any paper code.
    if (!labBrand)
        return {LabHost(LabServer::SecondLab), QStringLiteral("/~proto/"), port, QStringLiteral("lab"), priority};
    if (paperCode == PaperTheta)
        return {LabHost(LabServer::ThetaPrint), QStringLiteral("/~proto3/"), port, QStringLiteral("Theta"), priority};
    if (paperCode == PaperXerox)
        return {LabHost(LabServer::XeroxPrint), QStringLiteral("/~xerox/"), port, QStringLiteral("Xerox"), priority};
    return {LabHost(LabServer::MainOrder), QStringLiteral("/~proto3/"), port, QStringLiteral("lumikor"), priority};
}

ServerList CompleteServerList(ServerList fromFile, int paperCode, int serviceKind, bool labBrand)
{
    // For these papers the file's rows are discarded, so only the default row can be chosen.
    if (paperCode == PaperTheta || paperCode == PaperXerox)
        fromFile.clear();
    // Appended last, the default row is chosen only when the file gave no rows.
    if (serviceKind == ServicePrints)
        fromFile.push_back(DefaultServerRow(labBrand, paperCode));
    return fromFile;
}

std::optional<ServerRow> ChooseUploadServer(const ServerList& fromFile, int paperCode, int serviceKind, bool labBrand)
{
    const ServerList list = CompleteServerList(fromFile, paperCode, serviceKind, labBrand);
    if (list.empty())
        return std::nullopt;
    return list.front();
}

QString SessionUrl(const ServerRow& server, bool newOrderSession, int programVersion)
{
    const QString query =
        newOrderSession ? QStringLiteral("index.php?sesja=new&ver=") : QStringLiteral("index.php?ver=");
    // Example: version 123 with a new session gives "index.php?sesja=new&ver=123" after the
    // server's path.
    return scriptUrl(server, query + QString::number(programVersion));
}

QString UploadUrl(const ServerRow& server)
{
    return scriptUrl(server, QStringLiteral("upload.php"));
}

QString SessionDeleteUrl(int sessionId, bool labBrand)
{
    const QString host = LabHost(labBrand ? LabServer::MainOrder : LabServer::SecondLab);
    const QString path = labBrand ? QStringLiteral("/~proto3/") : QStringLiteral("/~proto/");
    return QStringLiteral("http://") + host + path + QStringLiteral("sessdel.php?id=") + QString::number(sessionId);
}
