/*
 * Tests the XML reader. decodeXmlBytes chooses the encoding from a byte order mark, the
 * declaration or the bytes themselves: when no usable encoding is declared, valid UTF-8 stays
 * UTF-8 and anything else becomes Windows-1250. parseXml builds an XmlNode tree from the decoded
 * text or gives nothing for malformed input, and parseXmlFile does the same for a path. Element
 * and attribute lookups ignore case. Input past fixed limits on size, nesting, attributes per
 * element and document type length is refused, and namespace prefixes stay part of the names.
 */
#include "platform/text/Xml.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QStringEncoder>
#include <QTemporaryDir>

namespace {

// Non-ASCII Polish letters, so decoding with the wrong one of the tested encodings changes the
// compared text.
const QString Polish = QStringLiteral(u"Zażółć ĄĆĘŁŃÓŚŹŻ");

// Encodes through a Qt encoder picked by codec name.
QByteArray encoded(const char* codec, const QString& text)
{
    QStringEncoder e(codec);
    return e.encode(text);
}

QByteArray document(const QString& declaration)
{
    // The same Polish text sits both in the Nazwa attribute and as the element's text.
    return (declaration + QStringLiteral("<Root><Item Nazwa=\"%1\">%1</Item></Root>").arg(Polish)).toUtf8();
}

} // namespace

TEST(TextXml, DecodesByTheDeclaredEncodingOrByTheBytes)
{
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    const QString cp = QStringLiteral("<?xml version=\"1.0\" encoding=\"windows-1250\"?>");
    // Each case re-encodes the UTF-8 document into the bytes it names; the UTF-16 case also
    // carries U+FEFF as its byte order mark. The last two cases declare an unknown or impossible
    // encoding over Windows-1250 bytes.
    const Case cases[] = {
        {"windows-1250", encoded("windows-1250", QString::fromUtf8(document(cp)))},
        {"cp1250 in single quotes",
         encoded("windows-1250", QString::fromUtf8(document("<?xml version='1.0' encoding='CP1250' ?>")))},
        {"iso-8859-2",
         encoded("iso-8859-2", QString::fromUtf8(document("<?xml version=\"1.0\" encoding=\"ISO-8859-2\"?>")))},
        {"utf-8", document("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")},
        {"utf-8 BOM beats the declaration", "\xEF\xBB\xBF" + document(cp)},
        {"utf-16 with BOM", encoded("utf-16le", QChar(0xFEFF) + QString::fromUtf8(document(
                                                                    "<?xml version=\"1.0\" encoding=\"UTF-16\"?>")))},
        {"no declaration, utf-8", document({})},
        {"no declaration, windows-1250", encoded("windows-1250", QString::fromUtf8(document({})))},
        {"declaration without encoding, windows-1250",
         encoded("windows-1250", QString::fromUtf8(document("<?xml version=\"1.0\"?>")))},
        {"unknown encoding, windows-1250",
         encoded("windows-1250", QString::fromUtf8(document("<?xml version=\"1.0\" encoding=\"bogus\"?>")))},
        {"utf-16 claimed by 8-bit bytes",
         encoded("windows-1250", QString::fromUtf8(document("<?xml version=\"1.0\" encoding=\"utf-16\"?>")))},
    };
    // Whatever the route, the attribute and the text must both equal Polish exactly.
    for (const Case& c : cases) {
        const auto root = zk::parseXml(c.bytes);
        ASSERT_TRUE(root) << c.what;
        ASSERT_EQ(root->children.size(), 1u) << c.what;
        EXPECT_EQ(root->children[0].attribute("Nazwa"), Polish) << c.what;
        EXPECT_EQ(root->children[0].text, Polish) << c.what;
    }
}

TEST(TextXml, UndeclaredBytesThatAreNotUtf8AreWindows1250)
{
    // 0xC5 0x82 is "ł" in UTF-8 but "Ĺ‚" in Windows-1250; a cut-off UTF-8
    // sequence at the very end makes the whole text Windows-1250.
    EXPECT_EQ(zk::decodeXmlBytes("<a>\xC5\x82</a>"), QStringLiteral(u"<a>ł</a>"));
    EXPECT_EQ(zk::decodeXmlBytes("<a>\xB3\xB9</a>"), QStringLiteral(u"<a>łą</a>"));
    EXPECT_EQ(zk::decodeXmlBytes("<a/>\xC5"), QStringLiteral(u"<a/>Ĺ"));
}

TEST(TextXml, MalformedOrEmptyDocumentsGiveNothing)
{
    // Each entry breaks one rule: only whitespace or text, a declaration without a root or left
    // unclosed, an unclosed or mismatched element, two roots, a repeated attribute, an undefined
    // entity, an unquoted value, a lone byte order mark, a cut-off UTF-16 document, or a NUL
    // character. The explicit lengths keep the embedded NULs.
    const QByteArray cases[] = {
        "",
        "   \r\n",
        "just text",
        "<?xml version=\"1.0\" encoding=\"windows-1250\"?>",
        "<?xml version=\"1.0\" encoding=\"windows-1250\"",
        "<a>",
        "<a></b>",
        "<a/><b/>",
        "<a x='1' x='2'/>",
        "<a>&undefined;</a>",
        "<a b=c/>",
        "\xEF\xBB\xBF",
        QByteArray("\xFF\xFE<\0a\0", 6),
        QByteArray("<a>\0</a>", 8),
    };
    for (const QByteArray& bytes : cases)
        EXPECT_FALSE(zk::parseXml(bytes)) << bytes.toHex().toStdString();

    // Absurd nesting is refused, not followed to a stack overflow.
    EXPECT_FALSE(zk::parseXml(QByteArray("<a>").repeated(100000) + QByteArray("</a>").repeated(100000)));
    // 100 levels stay within the nesting limit.
    EXPECT_TRUE(zk::parseXml(QByteArray("<a>").repeated(100) + QByteArray("</a>").repeated(100)));
}

TEST(TextXml, TreeAttributesAndText)
{
    // The processing instruction before the root and the comment are skipped, so Katalog ends up
    // with two children.
    const auto root =
        zk::parseXml("<?xml-stylesheet href='x.css'?>"
                     "<Katalog>"
                     "<FormatList>\n"
                     "  <Format NAZWA=\"10x15\" papier=\"1\" Mini='a&amp;b.jpg'/>\n"
                     "  <format Nazwa=\"13x18\" nazwa=\"second\"> text <![CDATA[<raw>]]> &lt;x&gt; </format>\n"
                     "</FormatList>"
                     "<!-- comment --><Dostepnosc/>"
                     "</Katalog>");
    ASSERT_TRUE(root);
    EXPECT_EQ(root->name, "Katalog");
    ASSERT_EQ(root->children.size(), 2u);
    EXPECT_EQ(root->children[1].name, "Dostepnosc");

    // child matches the name ignoring case and gives nullptr when nothing matches.
    const zk::XmlNode* list = root->child("formatlist");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(root->child("missing"), nullptr);
    // childrenNamed collects both "Format" and "format".
    const auto formats = list->childrenNamed("FORMAT");
    ASSERT_EQ(formats.size(), 2u);

    const zk::XmlNode& first = *formats[0];
    EXPECT_EQ(first.attribute("Nazwa"), "10x15");
    EXPECT_EQ(first.attribute("PAPIER"), "1");
    // Entity references inside values are decoded.
    EXPECT_EQ(first.attribute("mini"), "a&b.jpg");
    EXPECT_TRUE(first.hasAttribute("nazwa"));
    EXPECT_FALSE(first.hasAttribute("Dynamik"));
    EXPECT_EQ(first.attribute("Dynamik", "0"), "0");
    // Without a default, a missing attribute reads as an empty QString.
    EXPECT_EQ(first.attribute("MinIlosc"), QString());
    EXPECT_EQ(first.attributes.size(), 3);

    const zk::XmlNode& second = *formats[1];
    // Nazwa and nazwa are two attributes to the parser, so the element is not refused, though
    // lookups see one name.
    EXPECT_EQ(second.attribute("NAZWA"), "13x18") << "the first of two spellings wins";
    // Text, CDATA content and decoded entities join in document order, with surrounding spaces
    // kept.
    EXPECT_EQ(second.text, " text <raw> <x> ");
    EXPECT_EQ(second.trimmedText(), "text <raw> <x>");
    // FormatList holds only whitespace between its children, which trims to nothing.
    EXPECT_EQ(list->trimmedText(), "");
}

TEST(TextXml, ReadsFiles)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/formaty.xml";
    // A file that does not exist gives nothing.
    EXPECT_FALSE(zk::parseXmlFile(path));
    // Raw Windows-1250 bytes on disk, decoded as the declaration says.
    zk::test::writeAll(path, "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\r\n<a n=\"\xA3\xF3\x64\x9F\"/>\r\n");
    const auto root = zk::parseXmlFile(path);
    ASSERT_TRUE(root);
    EXPECT_EQ(root->attribute("N"), QStringLiteral(u"Łódź"));
    // A folder path gives nothing as well.
    EXPECT_FALSE(zk::parseXmlFile(dir.path()));
}

namespace {

// One element with `count` distinct attributes, its values holding the
// characters that must not end a tag or count as one.
QByteArray manyAttributes(int count, QByteArray inValue = "v")
{
    // Every attribute name is distinct, so only the count can make the parser refuse.
    QByteArray out = "<katalog><pozycja";
    for (int i = 0; i < count; ++i)
        out += " a" + QByteArray::number(i) + "=\"" + inValue + "\"";
    return out + "/></katalog>";
}

} // namespace

TEST(TextXml, ElementsWithMoreAttributesThanACatalogueNeedsAreRefused)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        bool read;
    };
    // 256 attributes on one element pass and 257 fail. '=' and '>' inside quoted values, text or
    // comments count as no attribute. A long document type declaration is refused, while a short
    // one with an entity is read. The last case is 7 bytes, "<a>" and "</a>", over kMaxXmlBytes.
    const Case cases[] = {
        {"256 attributes", manyAttributes(256), true},
        {"257 attributes", manyAttributes(257), false},
        {"300,000 attributes", manyAttributes(300000), false},
        {"'=' and '>' inside quoted values count for nothing", manyAttributes(200, "x=y>z='w'"), true},
        {"'=' in text and comments", "<a><!-- a=b c=d -->" + QByteArray("x=y ").repeated(1000) + "</a>", true},
        {"a long document type declaration",
         "<!DOCTYPE k [<!ATTLIST p" + QByteArray(" a CDATA \"1\"").repeated(1000) + ">]><k><p/></k>", false},
        {"a short one", "<!DOCTYPE k [<!ENTITY e \"x\">]><k>&e;</k>", true},
        {"larger than any catalogue", "<a>" + QByteArray(zk::kMaxXmlBytes, 'x') + "</a>", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(zk::parseXml(c.bytes).has_value(), c.read);
    }
    // The file reader holds to the same size without reading the file whole.
    QTemporaryDir dir;
    zk::test::writeAll(dir.filePath("big.xml"), "<a>" + QByteArray(zk::kMaxXmlBytes, 'x') + "</a>");
    EXPECT_FALSE(zk::parseXmlFile(dir.filePath("big.xml")).has_value());
}

TEST(TextXml, NamespacesAreNotProcessed)
{
    // 256 namespace declarations on each of 252 nested elements, and the
    // rest of 4 MB in elements named with a prefix the outermost one
    // declares: resolving each name would search every declaration in scope.
    constexpr int Levels = 252;
    constexpr int Declarations = 256;
    // Prefixes such as l3n7 for level 3, declaration 7, unique across the whole document.
    const auto prefix = [](int level, int i) { return "l" + QByteArray::number(level) + "n" + QByteArray::number(i); };
    QByteArray doc;
    for (int level = 0; level < Levels; ++level) {
        // Each element uses the first prefix its own level declares.
        doc += "<" + prefix(level, 0) + ":e";
        for (int i = 0; i < Declarations; ++i)
            doc += " xmlns:" + prefix(level, i) + "=\"u\"";
        doc += ">";
    }
    // Leaves use the outermost element's prefix, declared furthest up.
    const QByteArray leaf = "<l0n0:a/>";
    QByteArray closing;
    for (int level = Levels - 1; level >= 0; --level)
        closing += "</" + prefix(level, 0) + ":e>";
    // Leaves fill the room left up to kMaxXmlBytes, rounded down to whole leaves, so the document
    // stays within the size limit.
    const qsizetype leaves = (zk::kMaxXmlBytes - doc.size() - closing.size()) / leaf.size();
    doc += leaf.repeated(leaves) + closing;
    // Makes sure kMaxXmlBytes leaves room for a document big enough to matter.
    ASSERT_GT(doc.size(), 4'000'000);

    // 252 levels with 256 declarations each fit within the nesting and attribute limits.
    const auto root = zk::parseXml(doc);
    ASSERT_TRUE(root);
    const zk::XmlNode* node = &*root;
    for (int level = 0; level < Levels; ++level) {
        SCOPED_TRACE(level);
        EXPECT_EQ(node->name, prefix(level, 0) + ":e");
        // The declarations stay attributes as written.
        ASSERT_EQ(node->attributes.size(), Declarations);
        // Attributes keep document order, so the last pair is the last declaration.
        EXPECT_EQ(node->attributes.last().first, "xmlns:" + prefix(level, Declarations - 1));
        if (level + 1 < Levels) {
            ASSERT_EQ(node->children.size(), 1u);
            node = &node->children[0];
        }
    }
    // The innermost element holds every leaf.
    ASSERT_EQ(qsizetype(node->children.size()), leaves);
    EXPECT_EQ(node->children.back().name, "l0n0:a");

    // An undeclared prefix is a name like any other.
    const auto undeclared = zk::parseXml("<p:katalog><q:lista r:Nazwa=\"9x13\"/></p:katalog>");
    ASSERT_TRUE(undeclared);
    // The prefix stays in the attribute name, and the lookup still ignores case.
    EXPECT_EQ(undeclared->children.at(0).attribute("r:nazwa"), "9x13");
    EXPECT_FALSE(undeclared->children.at(0).hasAttribute("Nazwa"));
}
