#pragma once
// The disc window's view of the order windows.
#include <memory>

class DiscHost;

// Reads the order from the format, pick-up, summary and main windows, points
// the format window's photos at their converted files, shows the done dialog
// and makes the program's picture buttons.
std::unique_ptr<DiscHost> makeDiscHost();
