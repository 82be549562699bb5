/*
 * Builds a FormatCatalogue from XML and answers the format window's questions about it. fromRoot
 * takes the root's first child as the format list and its second as the availability list, and
 * OfferedFormats joins the two by name, surface and paper. The paper helpers map an order's paper
 * code to catalogue papers and surface lists. The caption helpers rebuild a photo's caption from a
 * format and a surface word.
 */
#include "order/rules/FormatCatalogue.h"

#include "order/rules/Captions.h"
#include "order/rules/Order.h"
#include "platform/text/Numbers.h"
#include "platform/text/Xml.h"

#include <QFile>
#include <QFileInfo>

namespace {

const QString kUnnamed = QStringLiteral("???");

int intAttribute(const zk::XmlNode& node, const QString& name, int def)
{
    // An absent attribute gives an empty text, which is no number.
    return zk::StrToIntDef(node.attribute(name), def);
}

FormatCatalogue fromRoot(const zk::XmlNode& root)
{
    FormatCatalogue catalogue;
    // A root without children leaves hasFormatList false, so PaperWithFallback keeps any paper.
    if (root.children.empty())
        return catalogue;
    // Set even when the first child has no entries; an empty format list then sends every paper to
    // the fallback.
    catalogue.hasFormatList = true;
    for (const zk::XmlNode& e : root.children[0].children) {
        CatalogueFormat f;
        f.paper = intAttribute(e, "Papier", 0);
        f.dynamic = intAttribute(e, "Dynamik", 0);
        f.mini = e.attribute("Mini");
        f.name = e.attribute("Nazwa", kUnnamed);
        f.minCount = intAttribute(e, "MinIlosc", -1);
        f.maxCount = intAttribute(e, "MaxIlosc", -1);
        catalogue.formats.push_back(f);
    }
    // With no second child nothing is available, so OfferedFormats returns nothing.
    if (root.children.size() < 2)
        return catalogue;
    for (const zk::XmlNode& e : root.children[1].children) {
        CatalogueAvailability a;
        a.name = e.attribute("Nazwa", kUnnamed);
        a.surface = intAttribute(e, "grad", 0);
        a.paper = intAttribute(e, "Papier", 0);
        catalogue.availability.push_back(a);
    }
    return catalogue;
}

// The format of a caption that is a format followed by a surface word.
std::optional<QString> formatBeforeSurfaceWord(const QString& caption)
{
    // Surfaces are tried in index order, and the first word that ends the caption decides; the
    // format is whatever text comes before that word.
    for (int s = SurfaceGloss; s <= SurfaceSilk; ++s) {
        const QString word = SurfaceWord(s);
        if (caption.endsWith(word))
            return caption.left(caption.size() - word.size());
    }
    return std::nullopt;
}

} // namespace

FormatCatalogue ReadFormatCatalogue(const QByteArray& bytes)
{
    // Whitespace-only input is refused before the parser runs.
    if (bytes.trimmed().isEmpty())
        return {};
    const std::optional<zk::XmlNode> root = zk::parseXml(bytes);
    if (!root)
        return {};
    return fromRoot(*root);
}

FormatCatalogue ReadFormatCatalogueFile(const QString& path)
{
    // Refuses a file over the XML size limit before reading it.
    const std::optional<zk::XmlNode> root = zk::parseXmlFile(path);
    return root ? fromRoot(*root) : FormatCatalogue{};
}

int CataloguePaper(int paperCode)
{
    switch (paperCode) {
    case PaperAgfa:
    case PaperKodak:
    case PaperFuji:
    case PaperTheta:
    case PaperGadgets:
    case PaperPhotoBook:
        return paperCode;
    default:
        // Every code not listed above, negative ones included, maps to PaperAgfa.
        return PaperAgfa;
    }
}

PaperSurfaces SurfacesForPaper(int paperCode)
{
    switch (paperCode) {
    case PaperAgfa:
        return {{SurfaceGloss, SurfaceMatt}, true};
    case PaperKodak:
    case PaperTheta:
        return {{SurfaceGloss, SurfaceMatt, SurfaceMetallic, SurfaceSilk}, true};
    case PaperNone:
        // PaperNone shows the panel with an empty list, while an unlisted code hides it.
        return {{}, true};
    case PaperXerox:
        return {{SurfaceGloss}, false};
    default:
        return {{}, false};
    }
}

int PaperWithFallback(const FormatCatalogue& catalogue, int paper)
{
    if (!catalogue.hasFormatList)
        return paper;
    for (const CatalogueFormat& f : catalogue.formats)
        if (f.paper == paper)
            return paper;
    // A paper with no format entry falls back to PaperKodak.
    return PaperKodak;
}

std::vector<OfferedFormat> OfferedFormats(const FormatCatalogue& catalogue, int paper, int surface, bool dynamicMode)
{
    const int mode = dynamicMode ? 1 : 0;
    std::vector<OfferedFormat> offered;
    for (const CatalogueFormat& f : catalogue.formats) {
        // Dynamik values other than 0 and 1 match neither mode, so such entries are never offered.
        if (f.paper != paper || f.dynamic != mode)
            continue;
        // Repeated matching availability entries offer the same format more than once.
        for (const CatalogueAvailability& a : catalogue.availability)
            if (a.name == f.name && a.surface == surface && a.paper == paper)
                offered.push_back({f.name, f.mini});
    }
    return offered;
}

const CatalogueFormat* FindCatalogueFormat(const FormatCatalogue& catalogue, int paper, const QString& name)
{
    for (const CatalogueFormat& f : catalogue.formats)
        if (f.paper == paper && f.name == name)
            return &f;
    return nullptr;
}

QString PlainMiniName(const QString& mini)
{
    // ".." is refused anywhere in the value, so "a..b" is refused as well.
    if (mini.isEmpty() || mini == QLatin1String(".") || mini.contains(QLatin1String("..")))
        return {};
    for (const QChar c : mini)
        if (c == u'/' || c == u'\\' || c == u':' || c.category() == QChar::Other_Control)
            return {};
    return mini;
}

std::optional<QString> CaptionForSurface(const QString& caption, const QStringList& offered, int surface)
{
    const std::optional<QString> format = formatBeforeSurfaceWord(caption);
    if (!format)
        return std::nullopt;
    QString kept;
    // Example: offered A and B, and a caption of C plus a surface word. C is not offered, so the
    // result is A followed by the chosen surface's word.
    if (offered.contains(*format))
        kept = *format;
    else
        kept = offered.isEmpty() ? kUnnamed : offered.first();
    return kept + SurfaceWord(surface);
}

QString CaptionForFormat(const QString& format, int surface)
{
    return format + SurfaceWord(surface);
}
