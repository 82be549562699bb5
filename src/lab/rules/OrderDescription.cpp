/*
 * Builds, encodes, saves and reads back an order description: a bracketed caption line followed by
 * key=value lines, joined with CR LF, converted to Windows-1250 and stored as Base64 lines.
 * WriteOrderDescription returns both the lines and the bytes. Its sending and disc writers differ
 * in paper names, a bare remark line, frame keys and key order. TakeOrderPlace supplies the place
 * that goes into the input. ReadOrderDescription reverses the encoding and also accepts an
 * unencoded file starting with '['; value then looks up keys.
 */
#include "lab/rules/OrderDescription.h"

#include "lab/rules/OrderText.h"
#include "order/rules/Captions.h"
#include "order/rules/Order.h"
#include "platform/Files.h"
#include "platform/text/Base64.h"
#include "platform/text/Win1250.h"

#include <QtDebug>

namespace {

// A value stays on its line: every CR and LF becomes a blank.
QString oneLine(QString value)
{
    // A line end inside a value would start a new line that the reader could take as a key, so
    // each one becomes a blank.
    for (QChar& c : value) {
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            c = QLatin1Char(' ');
    }
    return value;
}

// The first four codes are named for both writers, the rest only for the sending writer. An empty
// name makes the caller leave out the PAPIER line.
QString paperName(int paperCode, OrderDescriptionWriter writer)
{
    switch (paperCode) {
    case PaperAgfa:
        return QStringLiteral("AGFA");
    case PaperKodak:
        return QStringLiteral("Kodak");
    case PaperFuji:
        return QStringLiteral("Fuji");
    case PaperGadgets:
        return QStringLiteral("Gadżety");
    default:
        break;
    }
    if (writer == OrderDescriptionWriter::Disc)
        return {};
    switch (paperCode) {
    case PaperTheta:
        return QStringLiteral("Theta");
    case PaperXerox:
        return QStringLiteral("Xerox");
    case PaperFrames:
        return QStringLiteral("Ramki");
    case PaperCalendars:
        return QStringLiteral("Kalendarze");
    case PaperPhotoBook:
        return QStringLiteral("Albumy");
    default:
        return {};
    }
}

// Checked in order: WantProfile gives "1"; otherwise the disc writer gives "0". For sending,
// non-professional mode gives "3", professional mode with more saturation "2", and otherwise "0".
QString profileWish(const OrderOptions& o, const OrderDescriptionInput& in)
{
    if (in.WantProfile)
        return QStringLiteral("1");
    if (in.writer == OrderDescriptionWriter::Disc)
        return QStringLiteral("0");
    if (!o.ProfessionalMode)
        return QStringLiteral("3");
    return o.MoreSaturation ? QStringLiteral("2") : QStringLiteral("0");
}

QString flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

OrderPlace TakeOrderPlace(const OrderOptions& options, OrderDescriptionWriter writer, int priceVariant,
                          const QString& labText)
{
    const DeliveryChoice& choice = options.delivery;
    if (writer == OrderDescriptionWriter::Sending) {
        // The same rule as the pick-up window's.
        return PickUpPlaceOf(choice, priceVariant, labText);
    }
    // The disc writer names the city, and post is never "PARTNER" there.
    OrderPlace place{choice.PointSymbol, options.Miasto};
    // The later box overwrites the earlier one: with both post and another address chosen, the
    // other address and its fixed code win.
    if (choice.PocztaBox)
        place = {QStringLiteral("XXX"), QStringLiteral("Odbiór na poczcie")};
    if (choice.InnyBox)
        place = {QStringLiteral("YYY"), choice.Adres};
    return place;
}

OrderDescription WriteOrderDescription(const OrderOptions& o, const OrderDescriptionInput& in)
{
    const bool disc = in.writer == OrderDescriptionWriter::Disc;
    const FormatCaptionParts parts = SplitFormatCaption(in.FormatCaption);

    OrderDescription out;
    // The surface from the caption wins; the carried surface is used only when the caption has
    // none.
    out.surface = parts.surface.isEmpty() ? in.carriedSurface : parts.surface;
    const QString format = disc ? ResolvePlaceholderFormat(parts.format) : parts.format;

    QStringList& l = out.lines;
    auto add = [&l](const char* key, const QString& value) {
        l.append(QLatin1String(key) + QLatin1Char('=') + oneLine(value));
    };

    l.append(QLatin1Char('[') + oneLine(in.Caption) + QLatin1Char(']'));
    add("FORMAT", format);
    add("GRAD", out.surface);
    const QString paper = paperName(o.PaperCode, in.writer);
    if (!paper.isEmpty())
        add("PAPIER", paper);
    if (disc) {
        // A bare line with neither a name nor an equals sign, so a remark can
        // never read as a key.
        l.append(oneLine(CleanOrderText(o.Uwagi)).replace(QLatin1Char('='), QLatin1Char('_')));
    }
    add("KOPIE", CaptionCopies(in.CopiesCaption, o.PaperCode));
    add("PUNKTABR", in.place.code);
    add("PUNKT", in.place.text);
    add("FAKTURA", flag(o.FakturaBox));
    // The disc writer always writes a RAMKA line, "0" when no frame is chosen. With both boxes
    // set, either writer emits two RAMKA lines and value() returns the first, "1".
    if (disc) {
        if (o.Ramka4Box)
            add("RAMKA", QStringLiteral("1"));
        if (o.Ramka10Box)
            add("RAMKA", QStringLiteral("2"));
        if (!o.Ramka4Box && !o.Ramka10Box)
            add("RAMKA", QStringLiteral("0"));
        add("CHCEPROFIL", profileWish(o, in));
        add("SZYFROWANY", flag(o.SzyfrBox));
        add("WYMUS", flag(o.WymusBox));
    } else {
        if (o.Ramka4Box)
            add("RAMKA", QStringLiteral("1"));
        if (o.Ramka10Box)
            add("RAMKA", QStringLiteral("2"));
        // The sending writer adds the frame colour only with a frame and never writes RAMKA 0. It
        // also writes WYMUS before CHCEPROFIL, the reverse of the disc writer.
        if (o.Ramka4Box || o.Ramka10Box)
            add("RAMKAKOLOR", QString::number(o.RamkaKolor));
        add("WYMUS", flag(o.WymusBox));
        add("CHCEPROFIL", profileWish(o, in));
        add("SZYFROWANY", flag(o.SzyfrBox));
    }
    add("ZLECENIE", QStringLiteral("0"));
    add("DATA", in.written.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));

    out.bytes = EncodeOrderDescription(out.lines);
    return out;
}

QByteArray EncodeOrderDescription(const QStringList& lines)
{
    QString text;
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    // Every line, the last included, ends with CR LF before the text is converted to Windows-1250
    // and then to Base64 lines.
    return zk::base64Lines(zk::toWin1250(text));
}

bool SaveOrderDescription(const QString& path, const QByteArray& bytes)
{
    const zk::FileWrite written = zk::writeFileChecked(path, bytes);
    if (!written)
        qWarning("order description: cannot write %s (%s)", qPrintable(path), qPrintable(written.error));
    // A failed write is logged and reported only through the return value.
    return written.ok;
}

QString OrderDescriptionText::value(const QString& key) const
{
    for (const QString& line : lines) {
        // Only the text before the first '=' is compared, without regard to case. The first
        // matching line wins, and a missing key returns the same empty string as an empty value.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq >= 0 && QStringView(line).left(eq).compare(key, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return {};
}

OrderDescriptionText ReadOrderDescription(const QByteArray& bytes)
{
    // A written file is Base64, so a leading '[' marks an unencoded description that is converted
    // from Windows-1250 directly.
    const bool plain = bytes.startsWith('[');
    const QString text = zk::fromWin1250(plain ? bytes : zk::base64Decode(bytes));

    OrderDescriptionText out;
    qsizetype start = 0;
    // CR, LF and CR LF each end a line, and empty lines between ends are kept. A final line end
    // adds no empty line, so "[A]\r\nX=1\r\n" reads as the two lines "[A]" and "X=1".
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        out.lines.append(text.mid(start, i - start));
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        out.lines.append(text.mid(start));
    return out;
}
