/* tallyrodm's own main under another name, so that the panel tests run the
 * program's start-up in their process. */
#define main TallyrodmMain
#include "main.cpp"
