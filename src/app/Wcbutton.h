#pragma once
// The picture button lives with the widgets every window shares.
#include "widgets/Wcbutton.h"
