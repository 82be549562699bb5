#pragma once
// The order's options as the windows hold them, taken where a send run or a
// burn starts.
#include "order/rules/OrderOptions.h"

// Reads the format, pick-up and summary windows (a window that does not exist
// leaves its fields at their defaults) and takes the main window's two colour
// choices as given; window thread only.
OrderOptions TakeOrderOptions(bool professionalMode, bool moreSaturation);
