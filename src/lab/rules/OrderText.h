#pragma once
// Cleaning of the free text a customer types into an order (the remarks).
#include <QByteArray>
#include <QString>

// Maps, byte for byte, CR and LF to a blank; * ' ` \ " to an underscore; and
// the Polish lower-case letters ź ż ś ę ć ó ł ą (Windows-1250) to z z s e c o l a.
// Every other byte stays, ń and the capital letters included. The result has
// the length of the input, so the text stays one line of an order file.
QByteArray CleanOrderText(QByteArray win1250);

// The same over a text: encoded as Windows-1250 (a character the code page
// lacks becomes "?"), cleaned, decoded. The result has one character per
// Windows-1250 byte, so it encodes back to exactly the cleaned bytes.
QString CleanOrderText(const QString& text);
