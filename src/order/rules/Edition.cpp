/*
 * Keeps one function-local Edition, default-built on first use; SetEdition overwrites it.
 */
#include "order/rules/Edition.h"

namespace {
Edition& edition()
{
    static Edition e;
    return e;
}
} // namespace

const Edition& CurrentEdition()
{
    return edition();
}

void SetEdition(const Edition& e)
{
    edition() = e;
}
