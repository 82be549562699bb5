/*
 * Implements the upload rules: reading the session answer, cleaning and numbering upload names,
 * sizing limited photos and thumbnails, and assembling the multipart body. BuildUploadBody first
 * checks the name, photo and thumbnail for the boundary. It then writes the file parts through
 * UploadBodyBuilder, followed by the text parts from textFields, with each value passed through
 * valueBytes and checked again. The builder gathers header text into one run and closes it into a
 * segment whenever binary data arrives, so UploadBody holds alternating text and data segments
 * with their start offsets, and read serves any byte range from them without joining them.
 */
#include "lab/rules/Upload.h"

#include "lab/rules/OrderText.h"
#include "order/rules/Captions.h"
#include "order/rules/Order.h"
#include "platform/text/Win1250.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

// ---------------------------------------------------------------------------
// Order session

int SessionAnswer(const QByteArray& body)
{
    static const QByteArray open = "<sesja>";
    const qsizetype close = body.indexOf("</sesja>");
    const qsizetype start = body.indexOf(open);
    // Also 0 when the closing tag comes before the opening one, as in "</sesja><sesja>1".
    if (close < 0 || start < 0 || start > close)
        return 0;
    const QByteArrayView digits = QByteArrayView(body).sliced(start + open.size(), close - start - open.size());
    if (digits.isEmpty())
        return 0;
    qint64 value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return 0;
        value = value * 10 + (c - '0');
        // Checking after each digit keeps the value below ten times INT_MAX, well inside qint64:
        // "<sesja>42</sesja>" gives 42, and "2147483648" gives 0.
        if (value > INT_MAX)
            return 0;
    }
    return static_cast<int>(value);
}

// ---------------------------------------------------------------------------
// Names and formats

QString CleanUploadName(const QString& fileName)
{
    QString out = fileName;
    for (QChar& c : out) {
        switch (c.unicode()) {
        case u'\'':
        case u'`':
        case u'"':
            c = u'_';
            break;
        case u'ź':
        case u'ż':
            c = u'z';
            break;
        case u'ś':
            c = u's';
            break;
        case u'ę':
            c = u'e';
            break;
        case u'ć':
            c = u'c';
            break;
        case u'ó':
            c = u'o';
            break;
        case u'ł':
            c = u'l';
            break;
        case u'ą':
            c = u'a';
            break;
        default:
            // The control category covers CR, LF and tab among others, so no name can break a
            // header line.
            if (c.category() == QChar::Other_Control)
                c = u'_';
            break;
        }
    }
    return out;
}

QString UploadName(const QString& filePath, int sourceIndex)
{
    constexpr qsizetype kMaxName = 50;
    // lastIndexOf gives -1 when there is no slash, so mid(0) keeps the whole name.
    QString name = CleanUploadName(filePath.mid(filePath.lastIndexOf(QLatin1Char('/')) + 1));
    // Counted in characters, each of which becomes one Windows-1250 byte.
    const QList<uint> chars = name.toUcs4();
    // Counting code points rather than UTF-16 units keeps a character outside the basic plane
    // whole when the name is cut.
    if (chars.size() > kMaxName)
        name =
            QString::fromUcs4(reinterpret_cast<const char32_t*>(chars.constData()) + chars.size() - kMaxName, kMaxName);
    // The index is widened to qint64 so that sourceIndex INT_MAX cannot overflow. rightJustified
    // pads but never cuts: index 0 gives "001", and 1233 gives "1234".
    return QString::number(qint64(sourceIndex) + 1).rightJustified(3, QLatin1Char('0')) + QLatin1Char('_') + name;
}

bool IsJpegUpload(const QString& filePath)
{
    return filePath.right(4).compare(QLatin1String(".jpg"), Qt::CaseInsensitive) == 0;
}

UploadFormat SplitUploadFormat(const QString& formatCaption, const QString& carriedSurface)
{
    const FormatCaptionParts parts = SplitFormatCaption(formatCaption);
    return {ResolvePlaceholderFormat(parts.format), parts.surface.isEmpty() ? carriedSurface : parts.surface};
}

std::optional<int> SmallFormatLimit(const QString& format)
{
    if (format == QLatin1String("10x15") || format == QLatin1String("9x13") || format == QLatin1String("13x18"))
        return format.right(2).toInt() * 110;
    return std::nullopt;
}

namespace {

// `side` scaled by `to`/`from`, rounded, at least 1.
int proportional(int side, int to, int from)
{
    // Adding `from` before dividing by 2*from rounds half up: side 3, to 1, from 2 gives (6 + 2) /
    // 4 = 2. The 64-bit product keeps large sides from overflowing.
    const qint64 scaled = (qint64(side) * to * 2 + from) / (qint64(from) * 2);
    return int(std::max<qint64>(scaled, 1));
}

} // namespace

std::optional<QSize> UploadSizeLimit(const QString& format, QSize size)
{
    const std::optional<int> limit = SmallFormatLimit(format);
    if (!limit || size.isEmpty())
        return std::nullopt;
    const int w = size.width();
    const int h = size.height();
    // Only a strictly taller photo limits its height, so a square one takes the width branch.
    // Example: 4000x3000 at 10x15 (limit 1650) gives 1650x1238, because 3000*1650/4000 = 1237.5
    // rounds up.
    if (w < h) {
        if (h <= *limit)
            return std::nullopt;
        return QSize(proportional(w, *limit, h), *limit);
    }
    if (w <= *limit)
        return std::nullopt;
    return QSize(*limit, proportional(h, *limit, w));
}

QSize UploadThumbnailSize(QSize size)
{
    constexpr int kWidth = 160;
    constexpr int kHeight = 100;
    if (size.isEmpty())
        return {};
    if (size.width() > size.height())
        return QSize(kWidth, proportional(size.height(), kWidth, size.width()));
    return QSize(proportional(size.width(), kHeight, size.height()), kHeight);
}

// ---------------------------------------------------------------------------
// The upload body

qint64 UploadBody::read(qint64 offset, char* buffer, qint64 n) const
{
    if (offset < 0 || n <= 0 || offset >= size_)
        return 0;
    // The segment that holds `offset`: the last one starting at or before it.
    auto it = std::upper_bound(starts_.begin(), starts_.end(), offset);
    // Segments are never empty, so starts_ rises strictly from 0. With the offset check above, the
    // iterator is therefore past the first element. Example: starts {0, 120, 5120} and offset 130
    // give segment 1, 10 bytes in.
    size_t i = size_t(it - starts_.begin()) - 1;
    qint64 copied = 0;
    // A read may span several segments; it stops once n bytes are copied or the last segment ends.
    while (copied < n && i < segments_.size()) {
        const QByteArray& seg = segments_[i];
        const qint64 from = offset + copied - starts_[i];
        const qint64 count = std::min<qint64>(seg.size() - from, n - copied);
        std::memcpy(buffer + copied, seg.constData() + from, size_t(count));
        copied += count;
        ++i;
    }
    return copied;
}

QByteArray UploadBody::toByteArray() const
{
    QByteArray out;
    out.reserve(size_);
    for (const QByteArray& seg : segments_)
        out += seg;
    return out;
}

struct UploadBodyBuilder {
    UploadBody body;
    QByteArray text; // the text run not yet closed into a segment

    void line(const QByteArray& bytes)
    {
        text += bytes;
        text += "\r\n";
    }
    void boundaryLine() { line(QByteArray("--") + kUploadBoundary); }
    void push(const QByteArray& bytes)
    {
        // Skipping empty runs keeps every segment non-empty, which the upper_bound lookup in read
        // relies on.
        if (bytes.isEmpty())
            return;
        body.starts_.push_back(body.size_);
        body.segments_.push_back(bytes);
        body.size_ += bytes.size();
    }
    // Binary data as a segment of its own: shared with the caller, not copied.
    void data(const QByteArray& bytes)
    {
        // The pending header text is closed first, so the data lands after it in body order.
        push(text);
        text.clear();
        push(bytes);
        // The CR LF that ends the data's line opens the next text run, ahead of the next boundary
        // line.
        text = "\r\n";
    }
    UploadBody finish()
    {
        push(text);
        text.clear();
        return std::move(body);
    }
};

namespace {

struct TextField {
    const char* name;
    std::vector<QString> values;
};

// A value stays on its line.
QByteArray valueBytes(const QString& value)
{
    QByteArray bytes = zk::toWin1250(value);
    // Only CR and LF are replaced; other bytes, quotes included, go out unchanged.
    bytes.replace('\r', ' ').replace('\n', ' ');
    return bytes;
}

QString gradValue(const OrderOptions& o, const UploadBodyInput& in)
{
    // Any product that is not print paper sends 10, whatever its surface.
    if (!IsPrintPaper(o.PaperCode))
        return QStringLiteral("10");
    static const std::pair<const char16_t*, const char*> surfaces[] = {
        {u"Matowy", "0"}, {u"Błysk", "1"}, {u"Metalik", "2"}, {u"Jedwab", "3"}};
    for (const auto& [surface, code] : surfaces) {
        if (in.surface == QString::fromUtf16(surface))
            return QLatin1String(code);
    }
    // An unknown surface, or one in different letter case, gives empty, which leaves the grad part
    // without a value line.
    return {};
}

QString paperValue(int paperCode)
{
    switch (paperCode) {
    case PaperAgfa:
        return QStringLiteral("0");
    case PaperKodak:
        return QStringLiteral("1");
    case PaperFuji:
        return QStringLiteral("2"); // Fuji goes out as 2
    case PaperTheta:
    case PaperXerox:
    case PaperGadgets:
    case PaperFrames:
    case PaperCalendars:
    case PaperPhotoBook:
        return QString::number(paperCode);
    default:
        // Other codes give empty, and the papier part then carries no value line.
        return {};
    }
}

QString profileValue(const OrderOptions& o, const UploadBodyInput& in)
{
    // The photo's own request comes first; after that, a non-professional order gives 3, and a
    // professional one gives 0 or 2 depending on saturation.
    if (in.WantProfile)
        return QStringLiteral("1");
    if (!o.ProfessionalMode)
        return QStringLiteral("3");
    return o.MoreSaturation ? QStringLiteral("0") : QStringLiteral("2");
}

QString flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

std::vector<QString> optionalLine(const QString& value)
{
    if (value.isEmpty())
        return {};
    return {value};
}

std::vector<TextField> textFields(const OrderOptions& o, const UploadBodyInput& in, const QString& name)
{
    const bool prints = IsPhotoOrder(o.PaperCode);
    const bool border = o.Ramka4Box || o.Ramka10Box;
    std::vector<QString> ramka;
    if (o.Ramka4Box)
        ramka.push_back(QStringLiteral("1"));
    if (o.Ramka10Box)
        ramka.push_back(QStringLiteral("2"));
    // Without a border ramka is "0"; with both boxes ticked it holds two values, each sent on its
    // own line.
    if (!border)
        ramka.push_back(QStringLiteral("0"));

    // format carries the resolved format when IsPhotoOrder holds and the item's name otherwise;
    // grad and papier may carry no value.
    std::vector<TextField> fields = {
        {"orginalnanazwa", {name}},
        {"sesja", {QString::number(in.SessionId)}},
        {"format", {prints ? in.format : in.FormatName}},
        {"grad", optionalLine(gradValue(o, in))},
        {"papier", optionalLine(paperValue(o.PaperCode))},
        {"kopie", {CaptionCopies(in.CopiesCaption, o.PaperCode)}},
        {"adres", {in.place.text}},
        {"punktid", {in.place.code}},
        {"faktura", {flag(o.FakturaBox)}},
        {"ramka", ramka},
    };
    // ramkakolor is sent only when a border is chosen.
    if (border)
        fields.push_back({"ramkakolor", {QString::number(o.RamkaKolor)}});
    fields.push_back({"wymusformat", {flag(o.WymusBox)}});
    fields.push_back({"chceprofil", {profileValue(o, in)}});
    fields.push_back({"szyfrowany", {flag(o.SzyfrBox)}});
    fields.push_back({"uwagi", {CleanOrderText(o.Uwagi)}});
    fields.push_back({"wersja", {QString::number(in.ProgramVersion)}});
    return fields;
}

bool holdsBoundary(const QByteArray& bytes)
{
    return bytes.contains(kUploadBoundary);
}

} // namespace

UploadBodyResult BuildUploadBody(const OrderOptions& options, const UploadBodyInput& in)
{
    UploadBodyResult result;
    // Cleaning is idempotent: a name from UploadName stays as it is, and no
    // other name can bring a quote or a line end into a header line.
    const QString name = CleanUploadName(in.uploadName);
    // The name is encoded once, and the same bytes serve the boundary check and every filename
    // header.
    const QByteArray nameBytes = zk::toWin1250(name);
    if (holdsBoundary(nameBytes)) {
        result.error = QStringLiteral("the upload name holds the boundary");
        return result;
    }
    if (holdsBoundary(in.photo)) {
        result.error = QStringLiteral("the photo holds the boundary");
        return result;
    }
    if (in.thumbnail && holdsBoundary(*in.thumbnail)) {
        result.error = QStringLiteral("the thumbnail holds the boundary");
        return result;
    }

    UploadBodyBuilder b;
    // Each file part is a boundary line, three header lines and a blank line, followed by the
    // bytes as a segment of their own.
    const auto filePart = [&](const char* field, const QByteArray& bytes) {
        b.boundaryLine();
        b.line(QByteArray("Content-disposition: form-data; name=\"") + field + "\"; filename=\"" + nameBytes + '"');
        b.line("Content-Type: image/jpeg");
        b.line("Content-Transfer-Encoding: 8bit");
        b.line({});
        b.data(bytes);
    };
    filePart("plik", in.photo);
    if (in.thumbnail)
        filePart("thumb", *in.thumbnail);

    // The parts appear in the body in the order textFields lists them.
    for (const TextField& field : textFields(options, in, name)) {
        b.boundaryLine();
        b.line(QByteArray("Content-disposition: form-data; name=\"") + field.name + '"');
        b.line("Content-type: text/plain");
        b.line("Content-Transfer-Encoding: 8bit");
        b.line({});
        for (const QString& value : field.values) {
            const QByteArray bytes = valueBytes(value);
            // The check runs on exactly the bytes that go out; on failure, everything built so far
            // is dropped.
            if (holdsBoundary(bytes)) {
                result.error = QStringLiteral("the field %1 holds the boundary").arg(QLatin1String(field.name));
                return result;
            }
            b.line(bytes);
        }
    }
    b.line(QByteArray("--") + kUploadBoundary + "--");
    // finish closes the last text run, which holds the closing line.
    result.body = b.finish();
    return result;
}
