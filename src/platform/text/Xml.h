#pragma once
// A small XML element tree for the catalogue readers. The bytes are decoded
// by the document's declared encoding first: Qt's reader does not honour
// every encoding the lab's documents declare (windows-1250 among them).
#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace zk {

struct XmlNode {
    QString name;
    QList<std::pair<QString, QString>> attributes; // in document order
    QString text;                                  // own character data, raw
    std::vector<XmlNode> children;

    // Attribute names are matched without regard to case; the first wins.
    QString attribute(const QString& attrName, const QString& def = {}) const;
    bool hasAttribute(const QString& attrName) const;
    // Children by element name, without regard to case.
    const XmlNode* child(const QString& childName) const;
    std::vector<const XmlNode*> childrenNamed(const QString& childName) const;
    QString trimmedText() const { return text.trimmed(); }
};

// Decodes by the byte order mark, else the encoding="..." of the XML
// declaration; with neither (or an encoding Qt does not know) valid UTF-8
// is UTF-8 and anything else Windows-1250.
QString decodeXmlBytes(const QByteArray& bytes);

// Documents larger than this are not read: no catalogue comes near it, and
// reading one this large takes about a second.
inline constexpr qsizetype kMaxXmlBytes = 4 * 1024 * 1024;

// The root element; nullopt for an empty, malformed or absurdly deep document,
// one larger than kMaxXmlBytes, one with an element of more than 256
// attributes or with a document type declaration over 4 KB. Names are read
// as written, prefixes included: no catalogue uses namespaces, so an
// "xmlns" declaration is an attribute like any other.
std::optional<XmlNode> parseXml(const QByteArray& bytes);
std::optional<XmlNode> parseXmlFile(const QString& path);

} // namespace zk
