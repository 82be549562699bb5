#pragma once
// Strict reader of the photo upload body. The lab expects every byte of the
// body in one fixed layout; anything else is refused with a reason, so the
// client's bodies are checked byte for byte.
//
// Layout (every text line ends with CR LF, text is Windows-1250):
//   --77tordex77-77
//   Content-disposition: form-data; name="plik"; filename="NAME"
//   Content-Type: image/jpeg
//   Content-Transfer-Encoding: 8bit
//   (empty line)
//   photo bytes, CR LF
//   -- only when NAME ends in ".jpg" (any case): the same five lines with
//      name="thumb" and the same NAME, then the thumbnail bytes, CR LF
//   one text part per field, in this order:
//     orginalnanazwa sesja format grad papier kopie adres punktid faktura
//     ramka [ramkakolor, only with a border] wymusformat chceprofil
//     szyfrowany uwagi wersja
//   each: the boundary line, 'Content-disposition: form-data; name="FIELD"',
//   "Content-type: text/plain", "Content-Transfer-Encoding: 8bit", an empty
//   line, then its value lines (none, one or two)
//   --77tordex77-77--
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace labsim {

inline constexpr std::string_view kBoundary = "77tordex77-77";
inline constexpr std::string_view kUploadContentType = "multipart/form-data; boundary=\"77tordex77-77\"";

// One text part of the body: its name and its value lines, as raw bytes.
struct Field {
    std::string name;
    std::vector<std::string> lines;

    bool operator==(const Field&) const = default;
};

struct ParsedUpload {
    std::string name;                 // upload name from the photo part, raw bytes
    std::string photo;                // photo bytes
    std::optional<std::string> thumb; // thumbnail bytes, only for a .jpg name
    std::vector<Field> fields;        // in body order

    // The value lines of a field; empty when the field is absent.
    std::vector<std::string> values(std::string_view field) const;
};

struct ParseResult {
    std::optional<ParsedUpload> upload; // set when the body is accepted
    std::string error;                  // why it was refused, with the byte offset
};

ParseResult parseUploadBody(std::string_view body);

} // namespace labsim
