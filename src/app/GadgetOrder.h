#pragma once
#include <memory>

class GadgetOrderRoad;

// The gadget designer's road to the pick-up window, the login and the
// sending window.
std::unique_ptr<GadgetOrderRoad> designerOrderRoad();
