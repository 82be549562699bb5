#pragma once
// The button faces live with the widgets every window shares.
#include "widgets/ButtonFaces.h"
