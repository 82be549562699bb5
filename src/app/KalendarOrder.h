#pragma once
#include <memory>

class ComposerOrder;

// The order as the calendar and card composer sees it: the format window's
// selected photo and highlighted surface, and the format chooser's format.
std::unique_ptr<ComposerOrder> formatWindowOrder();
