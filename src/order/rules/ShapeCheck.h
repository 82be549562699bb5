#pragma once
// The shape of print formats and the check that a photo has the shape of its format.
#include <QLine>
#include <QString>

#include <optional>
#include <vector>

// Which rows of the format shape table a caller uses: the shape check uses every row,
// the editor's crop every row but "30,5x20,3".
enum class AspectUse { ShapeCheck, Editor };

// The shape of a format's print, its short side over its long side ("30,5x20,3",
// "30,5x24" and "24x30" hold long over short). The key is the format name without its
// surface word, compared exactly; a format without a row gives nullopt.
std::optional<float> FormatAspect(const QString& format, AspectUse use = AspectUse::ShapeCheck);

struct ShapeCheckResult {
    bool checked = false; // forced format and not a ".pdf" item
    bool marked = false;  // the photo does not have its format's shape: red caption, guide lines
    float aspect = 0.0f;  // the format's short side over its long side, when checked and in the table
};

// The shape check of one photo of full size width × height whose format (without its
// surface word) is `format`. Only forced-format orders are checked, never ".pdf" items;
// a format without a row passes.
ShapeCheckResult CheckShape(const QString& format, bool forcedFormat, const QString& fileName, int width, int height);

// The thumbnail band in which the guide lines are drawn: from top + 15 to top + 110.
inline constexpr int kShapeBandTop = 15;
inline constexpr int kShapeBandBottom = 110;
inline constexpr int kShapeBandHeight = kShapeBandBottom - kShapeBandTop;

// The dotted guide lines of a marked photo in the thumbnail cell whose top left corner
// is (left, top): two vertical lines for a portrait photo, two horizontal lines for
// another one whose format crops its height, none otherwise (and none when not marked).
// cellWidth is the list's thumbnail cell width, pictureWidth the width of the
// thumbnail picture. Each line runs from p1 to p2.
std::vector<QLine> ShapeGuideLines(const ShapeCheckResult& check, int width, int height, int left, int top,
                                   int cellWidth, int pictureWidth);

// The crop shape handed to the editor: the format's value (editor rows) in forced
// format, else the photo's height over its width, or 0.75 when the width is below 1.
float EditorCropAspect(const QString& format, bool forcedFormat, int width, int height);
