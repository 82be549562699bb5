#pragma once
// The rules of the photo upload: the order session's answer, upload names,
// the size limit of small formats, and `UploadBody`, the multipart body of
// one photo.
#include "lab/rules/OrderDescription.h"
#include "order/rules/Order.h"
#include "order/rules/OrderOptions.h"

#include <QByteArray>
#include <QSize>
#include <QString>

#include <optional>
#include <vector>

// ---------------------------------------------------------------------------
// Order session

// The order number in the session answer: the text between the first
// "<sesja>" and the first "</sesja>", read as decimal digits that fit an int.
// Anything else (no closing tag, the tags out of order, an empty number,
// letters, blanks, a sign, "$" hex, overflow) gives 0. The caller passes only
// the body of an accepted answer.
int SessionAnswer(const QByteArray& body);

// ---------------------------------------------------------------------------
// Names and formats

// The file name with ' ` " and every control character replaced by "_", and
// the lower-case ź ż ś ę ć ó ł ą replaced by z z s e c o l a; ń and the
// capital letters stay. Applying it twice gives the same as once.
QString CleanUploadName(const QString& fileName);

// The name a photo goes up under: its file name without the folder, cleaned;
// of a longer one only its last 50 characters; prefixed with the photo's
// position in the order (`sourceIndex` + 1) with at least three digits and
// "_": "001_Łaka zolta.jpg". Numbering by the position keeps the numbers of a
// resumed send apart from those already sent.
QString UploadName(const QString& filePath, int sourceIndex);

// A photo is decoded, limited and given a thumbnail when the last four
// characters of its file name are ".jpg" in any letter case.
bool IsJpegUpload(const QString& filePath);

struct UploadFormat {
    QString format;  // the print format, a placeholder resolved ("10x...30" -> "10x15")
    QString surface; // "Matowy", "Błysk", "Metalik", "Jedwab", or the carried value
};

// Splits a photo's format caption as the order description does (a caption
// without a surface word keeps `carriedSurface`) and resolves a placeholder.
UploadFormat SplitUploadFormat(const QString& formatCaption, const QString& carriedSurface);

// The size limit of the small formats "10x15", "9x13" and "13x18": the last two
// characters of the format times 110 (1650, 1430, 1980 pixels); nullopt for
// any other format.
std::optional<int> SmallFormatLimit(const QString& format);

// The size a photo of `size` pixels is resampled to before it goes up: the
// longer side (the width when the photo is square) cut to the limit, the other
// side in proportion, rounded. nullopt when no resample is needed (another
// format, or the longer side within the limit).
std::optional<QSize> UploadSizeLimit(const QString& format, QSize size);

// The thumbnail of a JPEG photo: 160 pixels wide when the photo is wider than
// high, else 100 pixels high; the other side in proportion, rounded, at
// least 1. An empty size for an empty photo.
QSize UploadThumbnailSize(QSize size);

// ---------------------------------------------------------------------------
// The upload body

inline constexpr char kUploadBoundary[] = "77tordex77-77";
inline constexpr char kUploadContentType[] = "multipart/form-data; boundary=\"77tordex77-77\"";

// What one photo's body is made of beside the order's options.
struct UploadBodyInput {
    QString uploadName;                  // UploadName(); cleaned again here
    QByteArray photo;                    // the bytes that go up (the file, or the limited JPEG)
    std::optional<QByteArray> thumbnail; // JPEG photos only; no thumbnail part without it
    int SessionId = 0;
    QString format;           // SplitUploadFormat().format; sent for prints and photo books
    QString FormatName;       // the photo's TOpis; sent for the other products
    QString surface;          // SplitUploadFormat().surface
    QString CopiesCaption;    // the photo's copies caption (CaptionCopies applies)
    OrderPlace place;         // TakeOrderPlace, once per run: punktid and adres
    bool WantProfile = false; // the photo's TOpis
    int ProgramVersion = 0;
};

// One photo's request body, built once and sent as often as the lab refuses
// it. It is immutable: the text runs between the binary parts are owned
// segments, and the photo and thumbnail are the caller's QByteArrays, shared
// (not copied). Reads are const and safe from any thread.
//
// To stream it to libcurl: POSTFIELDSIZE_LARGE := size(); the READFUNCTION
// calls read(offset, buffer, n) and advances its own offset by the result; a
// retry (or a SEEKFUNCTION rewind) starts again at offset 0.
class UploadBody {
public:
    qint64 size() const { return size_; }
    // Copies up to `n` bytes from `offset` into `buffer`; returns the count, 0
    // at or past the end (and for a negative offset or count).
    qint64 read(qint64 offset, char* buffer, qint64 n) const;
    // The whole body in one array (a copy: for small bodies and tests).
    QByteArray toByteArray() const;
    const std::vector<QByteArray>& segments() const { return segments_; }

private:
    friend struct UploadBodyBuilder;
    std::vector<QByteArray> segments_;
    std::vector<qint64> starts_; // offset of each segment in the body
    qint64 size_ = 0;
};

struct UploadBodyResult {
    std::optional<UploadBody> body;
    QString error; // set when there is no body: which part holds the boundary
    bool ok() const { return body.has_value(); }
};

// Builds the body: the photo part, the thumbnail part when there is a
// thumbnail, then the text parts orginalnanazwa sesja format grad papier kopie
// adres punktid faktura ramka [ramkakolor] wymusformat chceprofil szyfrowany
// uwagi wersja, and the closing line; every text in Windows-1250, every line
// ended by CR LF. A value never holds a line end (CR and LF become blanks).
// When the boundary text occurs in the photo, the thumbnail, the name or a
// value, no body is built: such a part would cut the body short at the lab.
// The remarks (options.Uwagi) go out after CleanOrderText.
UploadBodyResult BuildUploadBody(const OrderOptions& options, const UploadBodyInput& input);
