/*
 * Holds the table of print-format shapes and uses it in three ways. CheckShape compares a photo's
 * short-over-long ratio with its format's ratio. ShapeGuideLines turns a marked check into guide
 * lines in the thumbnail cell. EditorCropAspect picks the crop ratio handed to the editor.
 */
#include "order/rules/ShapeCheck.h"

#include <cmath>
#include <iterator>

namespace {

struct AspectRow {
    const char* format;
    float value;
    // False only in the "30,5x20,3" row, which FormatAspect then hides from editor lookups.
    bool editor; // also used for the editor's crop
};

// Held as 32-bit floats: the shape check's arithmetic depends on their exact values.
constexpr AspectRow kAspects[] = {
    {"9x13", 0.7086614f, true},
    {"10x13", 0.75f, true},
    {"10x15", 0.68f, true},
    {"13x17", 0.7501476f, true},
    {"13x18", 0.7055556f, true},
    {"15x20", 0.7342995f, true},
    {"15x21", 0.7238095f, true},
    {"20x27", 0.7499077f, true},
    {"20x30", 0.6655738f, true},
    {"20,3x30,5", 0.6655738f, true},
    {"30,5x20,3", 1.5024631f, false},
    {"30,5x40", 0.7625f, true},
    {"30x40", 0.7625f, true},
    {"30x45", 0.6777778f, true},
    {"30,5x45", 0.6777778f, true},
    {"30,5x24", 1.2708334f, true},
    {"24x30", 1.2708334f, true},
    {"30x60", 0.5083333f, true},
    {"30,5x60", 0.5083333f, true},
    {"30x90", 0.3388889f, true},
    {"30,5x90", 0.3388889f, true},
    {"40x50", 0.8f, true},
    {"40x60", 0.6666667f, true},
    {"50x50", 1.0f, true},
    {"50x60", 0.8333333f, true},
    {"50x70", 0.7142857f, true},
    {"50x80", 0.625f, true},
    {"60x70", 0.8571429f, true},
    {"70x70", 1.0f, true},
    {"70x80", 0.875f, true},
    {"70x90", 0.7777778f, true},
    {"70x100", 0.7f, true},
};
static_assert(std::size(kAspects) == 32);

// The extension of a file name with its dot ("" when none), taken from the name part.
QString Extension(const QString& fileName)
{
    // Taking the part after the last slash first keeps a dot in a folder name from being read as
    // the extension.
    const QString name = fileName.mid(fileName.lastIndexOf(u'/') + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot);
}

} // namespace

std::optional<float> FormatAspect(const QString& format, AspectUse use)
{
    for (const auto& row : kAspects)
        if (format == QLatin1StringView(row.format)) {
            if (use == AspectUse::Editor && !row.editor)
                return std::nullopt;
            return row.value;
        }
    return std::nullopt;
}

ShapeCheckResult CheckShape(const QString& format, bool forcedFormat, const QString& fileName, int width, int height)
{
    ShapeCheckResult result;
    // Unforced orders and ".pdf" names return checked=false. The comparison is case-sensitive, so
    // ".PDF" is still checked.
    if (!forcedFormat || Extension(fileName) == QLatin1StringView(".pdf"))
        return result;
    result.checked = true;
    const std::optional<float> value = FormatAspect(format, AspectUse::ShapeCheck);
    if (!value)
        return result;
    const double h = height;
    const double w = width;
    double r = 0.0;
    // r is the photo's short side over its long side. A zero side gives 0, which is at least 0.01
    // from every table value, so such a photo is marked whenever its format has a row.
    if (height <= width)
        r = width == 0 ? 0.0 : h / w;
    else
        r = height == 0 ? 0.0 : w / h;
    float s = *value;
    // Rows held as long over short are inverted, so "24x30" at 1.2708334 compares as about 0.787.
    if (s > 1.0f)
        s = 1.0f / s;
    result.aspect = s;
    // A 4000x3000 photo gives r = 0.75. Against "10x15" (0.68) the gap of 0.07 is at least 0.01,
    // so it is marked, while "10x13" (0.75) passes.
    result.marked = std::fabs(r - double(s)) >= 0.01;
    return result;
}

std::vector<QLine> ShapeGuideLines(const ShapeCheckResult& check, int width, int height, int left, int top,
                                   int cellWidth, int pictureWidth)
{
    if (!check.marked)
        return {};
    const double s = check.aspect;
    const int y1 = top + kShapeBandTop;
    const int y2 = top + kShapeBandBottom;
    // A portrait photo gets two vertical lines centred in the cell, spaced by the band height
    // times the shape. With s = 0.68, a 120-pixel cell and left 0, x1 = 27 and x2 = 92.
    if (height > width) {
        const double x = left + (cellWidth - kShapeBandHeight * s) / 2.0;
        const int x1 = int(std::trunc(x));
        const int x2 = int(std::trunc(x + kShapeBandHeight * s));
        return {QLine(x1, y1, x1, y2), QLine(x2, y1, x2, y2)};
    }
    if (height <= 0)
        return {};
    // For a landscape photo, width * s is the height the format's shape gives. a is half of the
    // surplus height, in full-size pixels, and v scales it to the 95-pixel band. A negative a
    // means the format does not crop the height, so no lines are drawn.
    const double a = std::trunc((height - width * s) / 2.0);
    if (a < 0)
        return {};
    const int v = int(std::trunc(double(kShapeBandHeight) / height * a));
    const int x1 = int(std::trunc(left + (cellWidth - pictureWidth) / 2.0));
    const int x2 = int(std::trunc(left + pictureWidth + (cellWidth - pictureWidth) / 2.0));
    return {QLine(x1, y1 + v, x2, y1 + v), QLine(x1, y2 - v, x2, y2 - v)};
}

float EditorCropAspect(const QString& format, bool forcedFormat, int width, int height)
{
    if (forcedFormat)
        if (const std::optional<float> value = FormatAspect(format, AspectUse::Editor))
            return *value;
    if (width < 1)
        return 0.75f;
    return float(double(height) / double(width));
}
