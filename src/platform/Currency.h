#pragma once
#include <QtGlobal>

namespace zk {

// The fixed-point currency of prices: a signed count of ten-thousandths.
struct Currency {
    qint64 value = 0;
    friend bool operator==(Currency, Currency) = default;
};

} // namespace zk
