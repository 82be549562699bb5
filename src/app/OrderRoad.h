#pragma once
// The order's road beyond the format window and the gadget designer: the
// pick-up window, the disc window, the login and the sending window.
#include <memory>

class FormatOrderRoad;

// The format window's road on: the pick-up window, then the disc window or
// the send review, the login, the archive question, the sending window and the
// clean-up of a sent order; its way back to the main window and the program's end.
std::unique_ptr<FormatOrderRoad> formatWindowRoad();

// True when the customer is logged in, after the login window if needed;
// false after the notice that a login is needed.
bool logInToSend();
// The sending window on a fresh send, kept in the archive or not; every order
// needs a new login afterwards. True when the send finished.
bool sendFreshOrder(bool keepInArchive);
