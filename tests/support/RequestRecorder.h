/*
 * Test support: the drawing requests, flushes and pauses of the widget,
 * caught with the linker's --wrap so that each still reaches the server.
 */
#ifndef TALLYROD_REQUEST_RECORDER_H
#define TALLYROD_REQUEST_RECORDER_H

#include <cstddef>
#include <string>
#include <vector>

#include <tallyrod/AbacusP.h>

namespace recorder {

/* Starts recording afresh. */
void Start();
/* Stops recording and returns what was recorded, one line per call, with
 * the widget's GCs named frame, bead, border and erase:
 *   "XFillRectangle erase 364 179 25 16", "XDrawArc border 365 5 14 14 0 23040",
 *   "XFlush", "pause 100000" (a sleep, in microseconds). */
std::vector<std::string> Stop(const AbacusPart &a);
/* The number of calls recorded since Start, for a callback to tell where
 * in the stream it ran. */
std::size_t Recorded();
/* While on, the widget's pauses are recorded but not slept. */
void SkipPauses(bool skip);

} // namespace recorder

#endif
