#include "platform/text/Xml.h"

#include "platform/text/Win1250.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QXmlStreamReader>
#include <QtDebug>

namespace zk {
namespace {

// Deeper documents are refused: the tree is freed recursively.
constexpr qsizetype MaxDepth = 256;

QString decodeWith(QStringDecoder&& decoder, const QByteArray& bytes)
{
    return decoder.decode(bytes); // a leading byte order mark is dropped
}

bool isValidUtf8(const QByteArray& bytes)
{
    // Stateless: a sequence cut off at the end counts as an error too.
    QStringDecoder d(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString decoded = d.decode(bytes);
    Q_UNUSED(decoded);
    return !d.hasError();
}

// "<?xml" followed by a blank or "?>", not "<?xml-stylesheet".
bool startsWithDeclaration(const QString& t)
{
    return t.startsWith(QStringLiteral("<?xml")) && t.size() > 5 && (t.at(5).isSpace() || t.at(5) == u'?');
}

// The encoding named by the XML declaration at the very start of the
// bytes, read as ASCII; empty when there is none.
QByteArray declaredEncoding(const QByteArray& bytes)
{
    if (!startsWithDeclaration(QString::fromLatin1(bytes.left(6))))
        return {};
    const qsizetype end = bytes.indexOf("?>");
    if (end < 0)
        return {};
    static const QRegularExpression re(QStringLiteral("\\bencoding\\s*=\\s*([\"'])([A-Za-z0-9._:-]+)\\1"));
    const auto m = re.match(QString::fromLatin1(bytes.left(end)));
    return m.hasMatch() ? m.captured(2).toLatin1() : QByteArray();
}

} // namespace

QString decodeXmlBytes(const QByteArray& bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return decodeWith(QStringDecoder(QStringDecoder::Utf8), bytes);
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        return decodeWith(QStringDecoder(QStringDecoder::Utf16), bytes);
    // UTF-16 without a byte order mark shows itself by its first '<'.
    if (bytes.startsWith(QByteArray("<\0", 2)))
        return decodeWith(QStringDecoder(QStringDecoder::Utf16LE), bytes);
    if (bytes.startsWith(QByteArray("\0<", 2)))
        return decodeWith(QStringDecoder(QStringDecoder::Utf16BE), bytes);

    const QByteArray declared = declaredEncoding(bytes);
    if (!declared.isEmpty()) {
        const QByteArray lower = declared.toLower();
        // A declaration readable byte by byte cannot be in a 16- or 32-bit
        // encoding: such a claim is wrong, so the bytes decide.
        if (!lower.startsWith("utf-16") && !lower.startsWith("utf-32") && lower != "ucs-2") {
            QStringDecoder d(declared.constData());
            if (d.isValid())
                return decodeWith(std::move(d), bytes);
            qWarning("XML: unknown encoding %s", declared.constData());
        }
    }
    return isValidUtf8(bytes) ? QString::fromUtf8(bytes) : fromWin1250(bytes);
}

std::optional<XmlNode> parseXml(const QByteArray& bytes)
{
    QString text = decodeXmlBytes(bytes);
    // The text is decoded already: drop the declaration so that nothing
    // decodes it a second time by the encoding it names.
    if (startsWithDeclaration(text)) {
        const qsizetype end = text.indexOf(QStringLiteral("?>"));
        if (end < 0)
            return std::nullopt;
        text.remove(0, end + 2);
    }

    QXmlStreamReader reader(text);
    std::optional<XmlNode> root;
    std::vector<XmlNode> open; // the elements not yet closed, outermost first
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            if (qsizetype(open.size()) >= MaxDepth) {
                qWarning("XML: document nested too deeply");
                return std::nullopt;
            }
            XmlNode node;
            node.name = reader.qualifiedName().toString();
            for (const QXmlStreamAttribute& a : reader.attributes())
                node.attributes.append({a.qualifiedName().toString(), a.value().toString()});
            open.push_back(std::move(node));
            break;
        }
        case QXmlStreamReader::EndElement: {
            XmlNode done = std::move(open.back());
            open.pop_back();
            if (open.empty())
                root = std::move(done);
            else
                open.back().children.push_back(std::move(done));
            break;
        }
        case QXmlStreamReader::Characters:
            if (!open.empty())
                open.back().text += reader.text();
            break;
        default:
            break;
        }
    }
    if (reader.hasError() || !root) {
        qWarning("XML: %s", reader.hasError() ? qPrintable(reader.errorString()) : "empty document");
        return std::nullopt;
    }
    return root;
}

std::optional<XmlNode> parseXmlFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        qWarning("XML: cannot read %s", qPrintable(path));
        return std::nullopt;
    }
    return parseXml(f.readAll());
}

QString XmlNode::attribute(const QString& attrName, const QString& def) const
{
    for (const auto& [n, v] : attributes)
        if (n.compare(attrName, Qt::CaseInsensitive) == 0)
            return v;
    return def;
}

bool XmlNode::hasAttribute(const QString& attrName) const
{
    for (const auto& a : attributes)
        if (a.first.compare(attrName, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

const XmlNode* XmlNode::child(const QString& childName) const
{
    for (const XmlNode& c : children)
        if (c.name.compare(childName, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

std::vector<const XmlNode*> XmlNode::childrenNamed(const QString& childName) const
{
    std::vector<const XmlNode*> found;
    for (const XmlNode& c : children)
        if (c.name.compare(childName, Qt::CaseInsensitive) == 0)
            found.push_back(&c);
    return found;
}

} // namespace zk
