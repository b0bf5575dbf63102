/* The programs under test, and what a test reads of their windows. */
#ifndef TALLYROD_TEST_SCREEN_H
#define TALLYROD_TEST_SCREEN_H

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "Program.h"

struct Binary {
    std::string name; /* "tallyrod" or "tallyrodm": also the argv[0] given */
    std::string path;
    bool motif;
};
/* Test parameters print as the program's name. */
inline void PrintTo(const Binary &binary, std::ostream *out) { *out << binary.name; }
/* tallyrod, and tallyrodm when it is built. */
std::vector<Binary> Binaries();
/* For test names. */
std::string BinaryName(const testing::TestParamInfo<Binary> &info);

/*
 * The program's shell window once it is viewable (0 if none in time).  For
 * tallyrod this is Program::FindWindow; tallyrodm's hidden Motif windows carry
 * the shell's class hint too, so for it the one viewable window of class
 * "Abacus" on the test's own server is taken.
 */
Window FindShell(Program &program, bool motif, double seconds = 10);
/* The abacus window under a program's shell. */
Window AbacusWindow(Display *display, Window shell, bool motif);
/* Both: the program's abacus window once its shell shows (0 if none in time). */
Window FindAbacus(Program &program, bool motif, double seconds = 10);

/* Centre of a bead cell in the default 400 x 200 layout: origin (4, 3),
 * pitch (32, 17), cells 25 x 16, the lower deck 72 rows below the upper. */
std::pair<int, int> DefaultBead(bool upper, int rail, int slot);

/* Calls done until it is true or the time is up; its last answer. */
bool WaitUntil(const std::function<bool()> &done, double seconds = 10);

/* The contents of a window, read back from the server. */
class Snapshot {
public:
    Snapshot(Display *display, Window window, int x, int y, int width, int height);
    ~Snapshot();
    Snapshot(const Snapshot &) = delete;
    Snapshot &operator=(const Snapshot &) = delete;
    bool ok() const { return image_ != nullptr; }
    /* Relative to the snapshot's own top-left corner. */
    unsigned long At(int x, int y) const { return XGetPixel(image_, x, y); }

private:
    XImage *image_;
};

/* Adds options to ASAN_OPTIONS for the programs started during its life. */
class AsanOptions {
public:
    explicit AsanOptions(const std::string &added);
    ~AsanOptions();
    AsanOptions(const AsanOptions &) = delete;
    AsanOptions &operator=(const AsanOptions &) = delete;

private:
    std::string saved_;
    bool had_;
};

/* Whether a program's standard error holds a report of a sanitizer (its leak check at exit among them). */
bool HasSanitizerReport(const std::string &err);

/* Types q with the pointer over the abacus, as a user ends the program. */
void TypeQuit(Display *display, Window abacus);

/* A synthetic button-1 click at a window position, as XSendEvent delivers it. */
void SendClick(Display *display, Window window, int x, int y, unsigned button = 1);
/* A synthetic key press and release. */
void SendKey(Display *display, Window window, const char *keysym);

#endif
