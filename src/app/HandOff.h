#pragma once
// The order's options as the windows hold them, taken where a send run or a
// burn starts.
#include "order/rules/OrderOptions.h"

// Reads the format, pick-up, summary and main windows (a window that does not
// exist leaves its fields at their defaults); window thread only.
OrderOptions TakeOrderOptions();
