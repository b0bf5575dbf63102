/*
 * Test support: what a test reads of the windows on the test server, and the
 * one way to wait for it.
 */
#ifndef TALLYROD_TEST_SCREEN_H
#define TALLYROD_TEST_SCREEN_H

#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <X11/Xlib.h>

/* Calls done until it is true or the time is up; its last answer. */
bool WaitUntil(const std::function<bool()> &done, double seconds = 10);

/* The pixel value of a window position, read back from the server; ~0 when
 * the window has gone (a program that ended takes its windows along). */
unsigned long PixelOf(Display *display, Window window, int x, int y);
/* The pixel value of a colour name on the default colormap (a name the
 * server does not know throws). */
unsigned long NamedPixel(Display *display, const char *name);

/* The contents of a window, or of a part of it, read back from the server. */
class Snapshot {
public:
    /* The whole window. */
    Snapshot(Display *display, Window window);
    Snapshot(Display *display, Window window, int x, int y, int width, int height);
    /* False when the window has gone or the part lies outside it. */
    bool ok() const { return ok_; }
    int width() const { return width_; }
    int height() const { return height_; }
    /* Relative to the snapshot's own top-left corner. */
    unsigned long At(int x, int y) const { return pixels_[static_cast<std::size_t>(y * width_ + x)]; }
    /* Row by row. */
    const std::vector<unsigned long> &Pixels() const { return pixels_; }

private:
    void Take(Display *display, Window window, int x, int y, int width, int height);
    bool ok_ = false;
    int width_ = 0, height_ = 0;
    std::vector<unsigned long> pixels_;
};

/* What a window shows, wherever in it: the rows of its bounding box of pixels
 * other than the background (the pixel at its top-left corner), '#' for such
 * a pixel; nothing for a window not drawn on or gone. */
std::vector<std::string> Ink(Display *display, Window window);

/* A window and its place in its parent. */
struct Placed {
    Window window = 0;
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Placed &) const = default;
};
/* Test messages print it as "0x2a 400x200+3+68". */
void PrintTo(const Placed &placed, std::ostream *out);
/* Where a window is and how large, in its parent; nothing when it has gone. */
Placed PlaceOf(Display *display, Window window);
/* The children of a window, bottom of the stack first. */
std::vector<Window> Children(Display *display, Window window);
/* The first child window of a window (the abacus under tallyrod's shell). */
Window FirstChild(Display *display, Window window);
/* The viewable window whose WM_CLASS name is name, anywhere under the root
 * (a window manager puts the shell in a frame of its own), or 0.  Motif keeps
 * windows of its own with the same class hint, unmapped. */
Window ViewableWindowNamed(Display *display, const std::string &name);

/*
 * tallyrodm's windows, found by their places: the shell holds the outer paned
 * window, which holds the inner one above the abacus; the inner one holds the
 * row-column of the legend above the value label.  Fields the tree does not
 * have stay 0.
 */
struct MotifPanes {
    Window panel = 0, panel2 = 0, abacus = 0, rowcol = 0, valueLabel = 0;
    Placed panel2Place, abacusPlace;
    Placed sash;                /* the outer paned window's: a small window centred between its panes */
    std::vector<Window> legend; /* left to right: text, picture, text, picture */
};
MotifPanes FindMotifPanes(Display *display, Window shell);

/* The abacus window under a program's shell: the shell's child for tallyrod,
 * the lower pane of the outer paned window for tallyrodm (0 if none). */
Window AbacusWindow(Display *display, Window shell, bool motif);

/* The usage text a program gives for a command line with words left over. */
std::string UsageText(const std::string &program);

#endif
