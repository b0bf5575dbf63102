/* tallyrodm: an abacus under a Motif panel that shows its value. */
#include "Tallyrodm.h"

int main(int argc, char **argv) { return RunTallyrodm(argc, argv); }
