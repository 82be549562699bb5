#include "platform/text/Xml.h"

#include "platform/Files.h"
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

// Qt's reader compares every attribute of an element with every other one, so
// its time grows with the square of their number: elements with more
// attributes than any catalogue needs are refused before it sees them. So is a
// document type declaration longer than any catalogue needs (its attribute
// declarations add attributes too).
constexpr int MaxAttributes = 256;
constexpr qsizetype MaxDoctype = 4096;

// The position just past `end` searched from `from`; -1 when it is missing.
qsizetype pastEnd(const QString& text, qsizetype from, QLatin1String end)
{
    const qsizetype at = text.indexOf(end, from);
    return at < 0 ? -1 : at + end.size();
}

// One linear pass over the markup: false when a start tag holds more than
// MaxAttributes attributes or a document type declaration is too long.
// Malformed markup is left to the reader, which refuses it.
bool withinMarkupLimits(const QString& text)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        i = text.indexOf(u'<', i);
        if (i < 0)
            return true;
        const QStringView rest = QStringView(text).mid(i);
        qsizetype next = -1;
        if (rest.startsWith(QLatin1String("<!--"))) {
            next = pastEnd(text, i + 4, QLatin1String("-->"));
        } else if (rest.startsWith(QLatin1String("<![CDATA["))) {
            next = pastEnd(text, i + 9, QLatin1String("]]>"));
        } else if (rest.startsWith(QLatin1String("<?"))) {
            next = pastEnd(text, i + 2, QLatin1String("?>"));
        } else if (rest.startsWith(QLatin1String("<!"))) {
            // A declaration; the document type's internal subset sits in brackets.
            int depth = 0;
            QChar quote;
            qsizetype j = i + 2;
            for (; j < n; ++j) {
                const QChar c = text.at(j);
                if (!quote.isNull()) {
                    if (c == quote)
                        quote = QChar();
                } else if (c == u'"' || c == u'\'') {
                    quote = c;
                } else if (c == u'[') {
                    ++depth;
                } else if (c == u']') {
                    --depth;
                } else if (c == u'>' && depth <= 0) {
                    break;
                }
                if (j - i > MaxDoctype)
                    return false;
            }
            next = j < n ? j + 1 : -1;
        } else {
            // A start or end tag: every '=' outside quotes begins a value.
            int attributes = 0;
            QChar quote;
            qsizetype j = i + 1;
            for (; j < n; ++j) {
                const QChar c = text.at(j);
                if (!quote.isNull()) {
                    if (c == quote)
                        quote = QChar();
                } else if (c == u'"' || c == u'\'') {
                    quote = c;
                } else if (c == u'=') {
                    if (++attributes > MaxAttributes)
                        return false;
                } else if (c == u'>') {
                    break;
                }
            }
            next = j < n ? j + 1 : -1;
        }
        if (next < 0)
            return true;
        i = next;
    }
    return true;
}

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
    if (bytes.size() > kMaxXmlBytes) {
        qWarning("XML: document larger than %lld bytes", static_cast<long long>(kMaxXmlBytes));
        return std::nullopt;
    }
    QString text = decodeXmlBytes(bytes);
    // The text is decoded already: drop the declaration so that nothing
    // decodes it a second time by the encoding it names.
    if (startsWithDeclaration(text)) {
        const qsizetype end = text.indexOf(QStringLiteral("?>"));
        if (end < 0)
            return std::nullopt;
        text.remove(0, end + 2);
    }
    if (!withinMarkupLimits(text)) {
        qWarning("XML: too many attributes in one element, or too long a document type");
        return std::nullopt;
    }

    QXmlStreamReader reader(text);
    // Resolving namespaces searches every declaration in scope for each name:
    // a document of many nested declarations would take half a minute.
    reader.setNamespaceProcessing(false);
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
    QFile f;
    if (!openRegularFile(f, path)) {
        qWarning("XML: cannot read %s", qPrintable(path));
        return std::nullopt;
    }
    if (f.size() > kMaxXmlBytes) {
        qWarning("XML: %s is larger than %lld bytes", qPrintable(path), static_cast<long long>(kMaxXmlBytes));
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
