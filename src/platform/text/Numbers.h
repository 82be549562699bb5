#pragma once
// Reading integers from text with the old platform's rules.
#include <QString>

namespace zk {

// Accepts: leading spaces (spaces only, no tabs), an optional '+' or '-',
// then decimal digits, or hexadecimal digits after '$', "0x" or "0X".
// Decimal values must lie in the 32-bit signed range. Hexadecimal values
// may use all 32 bits and wrap as the old platform did: "$FFFFFFFF" is -1,
// "$80000000" is INT_MIN; a '-' before hex negates the wrapped value.
// Anything else, trailing blanks included, gives def; so does empty text.
int StrToIntDef(const QString& s, int def);

} // namespace zk
