#pragma once
#include <QColor>

namespace zk {

// Colours written as 0xBBGGRR (blue in the high byte), as the system gives them.
constexpr QRgb bgrToRgb(unsigned bgr)
{
    return qRgb(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

inline QColor fromBgr(unsigned bgr)
{
    return QColor(bgrToRgb(bgr));
}

} // namespace zk
