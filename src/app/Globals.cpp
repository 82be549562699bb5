#include "app/Globals.h"

#include "app/Main.h"

TA* A = nullptr;

void createGlobals()
{
    if (A)
        return;
    A = new TA;
}

void destroyGlobals()
{
    delete A;
    A = nullptr;
}
