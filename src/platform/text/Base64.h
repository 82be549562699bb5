#pragma once
// Base64 in the layout the lab expects: RFC 2045 alphabet, "=" padding,
// lines of 76 characters, each line (the last included) ended by CR LF.
#include <QByteArray>

namespace zk {

// Empty input gives empty output, never an empty line.
QByteArray base64Lines(const QByteArray& data);

// Skips every character outside the alphabet (line ends included). A "="
// ends the current group, so damaged or concatenated input decodes as far
// as it can; a lone trailing character that cannot make a byte is dropped.
QByteArray base64Decode(const QByteArray& text);

} // namespace zk
