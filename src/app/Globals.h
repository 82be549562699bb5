#pragma once
// The windows and the data module exist once each, created at start-up in the
// system's order by createGlobals() and reachable through this header.

class TA;

extern TA* A;

// Creates every window once, the main window first. Called by main() and by tests.
void createGlobals();
// Frees them in the reverse order.
void destroyGlobals();
