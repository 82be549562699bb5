/*
 * Parses a photo upload body strictly, in one fixed layout, and returns either the parsed upload
 * or a reason for refusal that names a byte offset. Cursor moves forward through the body one CR
 * LF line at a time, or one binary data run at a time. parseInto reads the parts in order: the
 * photo, then a thumbnail only for a ".jpg" name, then the text fields in a fixed sequence. It
 * checks each field's values as it reads them. Each field is stored in the output as soon as it is
 * read, so later steps (ramkakolor, the papier/grad check) can see earlier values through
 * values(). parseUploadBody wraps the result.
 */
#include "UploadParser.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <initializer_list>

namespace labsim {

namespace {

// The closing line starts with kPartLine too, so kDataEnd also ends the data of the last part
// before the closing line.
const std::string kPartLine = "--" + std::string(kBoundary);
const std::string kClosingLine = kPartLine + "--";
const std::string kDataEnd = "\r\n" + kPartLine;

struct Refusal {
    std::string text;
};

// Walks the body line by line; every failure names the byte offset.
class Cursor {
public:
    explicit Cursor(std::string_view body) : body_(body) {}

    size_t pos() const { return pos_; }
    bool atEnd() const { return pos_ == body_.size(); }

    // Returned as an optional so callers whose own result is std::optional<Refusal> can pass it
    // straight up.
    std::optional<Refusal> fail(const std::string& what) const
    {
        return Refusal{"at byte " + std::to_string(pos_) + ": " + what};
    }

    // The next line without its CR LF; a bare CR or LF inside it is refused.
    std::optional<std::string_view> peekLine(std::string* error) const
    {
        // Does not move the cursor; when no CR LF follows, the message tells whether the body
        // ended exactly here or partway through a line.
        const size_t end = body_.find("\r\n", pos_);
        if (end == std::string_view::npos) {
            *error = "at byte " + std::to_string(pos_) +
                     (pos_ == body_.size() ? ": the body ends too early" : ": the body ends inside a line");
            return std::nullopt;
        }
        const std::string_view line = body_.substr(pos_, end - pos_);
        if (line.find_first_of("\r\n") != std::string_view::npos) {
            *error =
                "at byte " + std::to_string(pos_) + ": bare CR or LF inside the line \"" + std::string(line) + "\"";
            return std::nullopt;
        }
        return line;
    }

    std::optional<std::string_view> readLine(std::string* error)
    {
        auto line = peekLine(error);
        // The 2 skips the CR LF that peekLine left out of the line.
        if (line)
            pos_ += line->size() + 2;
        return line;
    }

    // The next line must be exactly `expected`.
    std::optional<Refusal> expect(std::string_view expected)
    {
        std::string error;
        // Saved before reading, so that a mismatch reports where the line starts rather than where
        // the next one starts.
        const size_t at = pos_;
        auto line = readLine(&error);
        if (!line)
            return Refusal{error + " (expected \"" + std::string(expected) + "\")"};
        if (*line != expected)
            return Refusal{"at byte " + std::to_string(at) + ": expected \"" + std::string(expected) + "\", found \"" +
                           std::string(*line) + "\""};
        return std::nullopt;
    }

    // Binary data up to the CR LF that precedes the next boundary line.
    std::optional<std::string_view> readData()
    {
        // Binary data ends at the first CR LF that is followed by a part line; any bytes before
        // that, including CR and LF, count as data.
        const size_t end = body_.find(kDataEnd, pos_);
        if (end == std::string_view::npos)
            return std::nullopt;
        const std::string_view data = body_.substr(pos_, end - pos_);
        // Only the CR LF is consumed, so the cursor rests on the boundary line that the caller
        // expects next.
        pos_ = end + 2;
        return data;
    }

private:
    std::string_view body_;
    size_t pos_ = 0;
};

// Accepts only plain decimal digits with no leading zero except "0" itself. For example, "1001"
// passes, while "007", "", "-1" and an 11-digit string with maxDigits 10 fail.
bool isCanonicalNumber(std::string_view s, size_t maxDigits)
{
    if (s.empty() || s.size() > maxDigits)
        return false;
    if (!std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    return s == "0" || s.front() != '0';
}

bool oneOf(std::string_view s, std::initializer_list<std::string_view> allowed)
{
    return std::find(allowed.begin(), allowed.end(), s) != allowed.end();
}

std::string joinLines(const std::vector<std::string>& lines)
{
    std::string out = "[";
    for (size_t i = 0; i < lines.size(); ++i)
        out += (i ? ", \"" : "\"") + lines[i] + "\"";
    return out + "]";
}

// The value rules of each field; returns an error text or nothing.
std::optional<std::string> checkValues(const std::string& field, const std::vector<std::string>& v,
                                       const std::string& uploadName)
{
    const auto exactlyOne = [&]() -> std::optional<std::string> {
        if (v.size() != 1)
            return "field " + field + " needs one value line, has " + std::to_string(v.size());
        return std::nullopt;
    };
    // With mayBeEmpty, zero value lines pass; otherwise there must be exactly one line and it must
    // be in the allowed set. For grad, no lines passes, "10" passes and "4" fails.
    const auto oneFrom = [&](std::initializer_list<std::string_view> allowed,
                             bool mayBeEmpty) -> std::optional<std::string> {
        if (v.empty() && mayBeEmpty)
            return std::nullopt;
        if (auto e = exactlyOne())
            return e;
        if (!oneOf(v[0], allowed))
            return "field " + field + " has the value \"" + v[0] + "\"";
        return std::nullopt;
    };

    if (field == "orginalnanazwa") {
        if (auto e = exactlyOne())
            return e;
        if (v[0] != uploadName)
            return "field orginalnanazwa \"" + v[0] + "\" differs from the file name \"" + uploadName + "\"";
        return std::nullopt;
    }
    if (field == "sesja" || field == "wersja") {
        if (auto e = exactlyOne())
            return e;
        if (!isCanonicalNumber(v[0], 10))
            return "field " + field + " is not a decimal number: \"" + v[0] + "\"";
        return std::nullopt;
    }
    if (field == "grad")
        return oneFrom({"0", "1", "2", "3", "10"}, true);
    if (field == "papier")
        return oneFrom({"0", "1", "2", "4", "5", "10", "20", "30", "40"}, true);
    if (field == "faktura" || field == "wymusformat" || field == "szyfrowany")
        return oneFrom({"0", "1"}, false);
    if (field == "chceprofil")
        return oneFrom({"0", "1", "2", "3"}, false);
    if (field == "ramkakolor")
        return oneFrom({"0", "1", "2", "3", "4", "5"}, false);
    if (field == "ramka") {
        // The whole list of lines is compared, so the order matters: {"1","2"} passes and
        // {"2","1"} fails.
        const std::vector<std::vector<std::string>> allowed = {{"0"}, {"1"}, {"2"}, {"1", "2"}};
        if (std::find(allowed.begin(), allowed.end(), v) == allowed.end())
            return "field ramka has the lines " + joinLines(v);
        return std::nullopt;
    }
    // format, kopie, adres, punktid, uwagi: one line of any text.
    return exactlyOne();
}

std::string lower(std::string_view s)
{
    std::string out(s);
    // The cast to unsigned char keeps Windows-1250 bytes above 127 from reaching tolower as
    // negative values.
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::optional<Refusal> parseInto(std::string_view body, ParsedUpload& out)
{
    Cursor cur(body);
    std::string error;

    // Photo part.
    if (auto r = cur.expect(kPartLine))
        return r;
    static const std::string kPhotoPrefix = "Content-disposition: form-data; name=\"plik\"; filename=\"";
    const size_t dispositionAt = cur.pos();
    auto disposition = cur.readLine(&error);
    if (!disposition)
        return Refusal{error};
    // The prefix already ends in a quote, so a line equal to the prefix alone passes starts_with
    // and ends_with. The size test refuses it before the substr length below could wrap around.
    if (!disposition->starts_with(kPhotoPrefix) || !disposition->ends_with("\"") ||
        disposition->size() < kPhotoPrefix.size() + 1)
        return Refusal{"at byte " + std::to_string(dispositionAt) +
                       ": expected the photo part's disposition line, found \"" + std::string(*disposition) + "\""};
    // The name is the text between the prefix and the final quote.
    out.name = std::string(disposition->substr(kPhotoPrefix.size(), disposition->size() - kPhotoPrefix.size() - 1));
    if (out.name.empty())
        return Refusal{"at byte " + std::to_string(dispositionAt) + ": empty file name"};
    if (out.name.find('"') != std::string::npos)
        return Refusal{"at byte " + std::to_string(dispositionAt) + ": double quote inside the file name"};
    for (std::string_view line : {"Content-Type: image/jpeg", "Content-Transfer-Encoding: 8bit", ""})
        if (auto r = cur.expect(line))
            return r;
    auto photo = cur.readData();
    if (!photo)
        return cur.fail("the photo data is not followed by CR LF and a boundary line");
    out.photo = std::string(*photo);

    // Thumbnail part, exactly for a .jpg name.
    const bool jpeg = out.name.size() >= 4 && lower(out.name.substr(out.name.size() - 4)) == ".jpg";
    // A part line always follows the photo data: it opens either the thumbnail part or the first
    // text part.
    if (auto r = cur.expect(kPartLine))
        return r;
    if (jpeg) {
        const std::string thumbLine = "Content-disposition: form-data; name=\"thumb\"; filename=\"" + out.name + "\"";
        for (std::string_view line : {std::string_view(thumbLine), std::string_view("Content-Type: image/jpeg"),
                                      std::string_view("Content-Transfer-Encoding: 8bit"), std::string_view("")})
            if (auto r = cur.expect(line))
                return r;
        auto thumb = cur.readData();
        if (!thumb)
            return cur.fail("the thumbnail data is not followed by CR LF and a boundary line");
        if (thumb->empty())
            return cur.fail("empty thumbnail");
        out.thumb = std::string(*thumb);
        // Reads the boundary that opens the first text part, matching the jpeg-less path, where
        // the read above served that role.
        if (auto r = cur.expect(kPartLine))
            return r;
    }

    // Text parts in their fixed order. The boundary line before each part has been read.
    static const std::array<const char*, 16> kFields = {
        "orginalnanazwa", "sesja", "format",     "grad",        "papier",     "kopie",      "adres", "punktid",
        "faktura",        "ramka", "ramkakolor", "wymusformat", "chceprofil", "szyfrowany", "uwagi", "wersja"};
    // The boundary before the first text part has already been read, so only later parts read
    // their own boundary.
    bool first = true;
    for (const char* name : kFields) {
        const std::string field = name;
        if (field == "ramkakolor") {
            const auto ramka = out.values("ramka");
            // Skipped only when ramka is the single line "0"; with "1", "2" or "1","2", the
            // ramkakolor part must follow.
            if (ramka.size() == 1 && ramka[0] == "0")
                continue; // no border: no colour part at all
        }
        if (!first) {
            if (auto r = cur.expect(kPartLine))
                return r;
        }
        first = false;
        const size_t partAt = cur.pos();
        const std::string expected = "Content-disposition: form-data; name=\"" + field + "\"";
        auto line = cur.readLine(&error);
        if (!line)
            return Refusal{error};
        if (*line != expected) {
            std::string what = "at byte " + std::to_string(partAt) + ": expected the part \"" + field + "\", found \"" +
                               std::string(*line) + "\"";
            if (jpeg == false && line->find("name=\"thumb\"") != std::string_view::npos)
                what += " (a thumbnail part is sent only for a .jpg file)";
            return Refusal{what};
        }
        // The text parts spell the header "Content-type" with a lowercase t, unlike the photo
        // part's "Content-Type"; comparison is exact.
        for (std::string_view h : {"Content-type: text/plain", "Content-Transfer-Encoding: 8bit", ""})
            if (auto r = cur.expect(h))
                return r;
        Field f{field, {}};
        for (;;) {
            // The line is peeked so that the boundary ending the values stays in place for the
            // expect at the top of the next pass.
            auto value = cur.peekLine(&error);
            if (!value)
                return Refusal{error};
            if (*value == kPartLine || *value == kClosingLine)
                break;
            f.lines.emplace_back(*value);
            cur.readLine(&error);
        }
        // The reported offset is where the value lines end, not where the part starts.
        if (auto e = checkValues(field, f.lines, out.name))
            return cur.fail(*e);
        out.fields.push_back(std::move(f));
    }

    // papier of a product category goes with grad "10", a print paper with a surface.
    const auto papier = out.values("papier");
    const auto grad = out.values("grad");
    if (!papier.empty()) {
        // A product papier (10, 20, 30 or 40) needs grad to be exactly "10", and any other papier
        // needs grad not to be "10". For example, papier "20" with grad "3" fails, papier "1" with
        // grad "10" fails, and papier "1" with no grad lines passes. Without papier lines, nothing
        // is checked.
        const bool product = oneOf(papier[0], {"10", "20", "30", "40"});
        const bool gradProduct = grad.size() == 1 && grad[0] == "10";
        if (product != gradProduct)
            return cur.fail("grad " + joinLines(grad) + " does not fit papier \"" + papier[0] + "\"");
    }

    if (auto r = cur.expect(kClosingLine))
        return r;
    if (!cur.atEnd())
        return cur.fail(std::to_string(body.size() - cur.pos()) + " bytes after the closing line");
    return std::nullopt;
}

} // namespace

// Returns the first field with this name; parseInto adds each name at most once.
std::vector<std::string> ParsedUpload::values(std::string_view field) const
{
    for (const Field& f : fields)
        if (f.name == field)
            return f.lines;
    return {};
}

ParseResult parseUploadBody(std::string_view body)
{
    // Exactly one of upload and error is filled; error stays empty when the body is accepted.
    ParseResult result;
    ParsedUpload upload;
    if (auto refusal = parseInto(body, upload))
        result.error = refusal->text;
    else
        result.upload = std::move(upload);
    return result;
}

} // namespace labsim
