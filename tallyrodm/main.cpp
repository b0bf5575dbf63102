/* tallyrodm: an abacus under a Motif panel that shows its value. */
#include <X11/Intrinsic.h>

#include "Panel.h"

int main(int argc, char **argv)
{
    StartAbacus(&argc, argv, motifFrontEnd);
    XtMainLoop();
    return 0;
}
