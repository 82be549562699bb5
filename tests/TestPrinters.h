#pragma once
// Readable failure messages for Qt types; included into every test source.
#include <QByteArray>
#include <QString>

#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

inline void PrintTo(const QByteArray& b, std::ostream* os)
{
    *os << "QByteArray(" << b.size() << ") \"" << b.left(200).toStdString() << (b.size() > 200 ? "...\"" : "\"");
}
