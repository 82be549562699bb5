#pragma once
// Windows-1250, the code page of the lab's text files and HTTP bodies.
#include <QByteArray>
#include <QString>

namespace zk {

// Characters Windows-1250 lacks become '?' (one per code point).
QByteArray toWin1250(const QString& text);

// Every byte maps to one character; the five bytes the code page leaves
// undefined (0x81 0x83 0x88 0x90 0x98) become U+0081 etc., as on Windows.
QString fromWin1250(const QByteArray& bytes);

} // namespace zk
