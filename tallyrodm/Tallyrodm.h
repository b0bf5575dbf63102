/* tallyrodm as a routine, for its main and for tests that run it in their own process. */
#ifndef TALLYROD_TALLYRODM_H
#define TALLYROD_TALLYRODM_H

/* Makes tallyrodm's window from the command line and handles its events
 * until the application's exit flag is set; the exit status. */
int RunTallyrodm(int argc, char **argv);

#endif
