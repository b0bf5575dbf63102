/*
 * refpaint: the repaint of an abacus at rest in raw Xlib, as a yardstick.
 *
 * It sends, on every exposure, the requests that the abacus' drawing
 * routines prescribe for the same picture (frame, rails, every bead, in the
 * same order, through the same Xlib calls and GCs), then sets its title the
 * way tallyrod does, "argv[0] =0".  What it costs is the server's drawing and
 * the bare protocol: a repaint cannot be cheaper than this.
 *
 *   refpaint [-bars N] [-geometry WxH+X+Y]
 *
 * The window tree is tallyrod's: a top-level window with a border of 1
 * holding one child of the same size that is drawn in.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "BenchLayout.h"

namespace {

constexpr int kFullCircle = 360 * 64;

struct Painter {
    Display *display;
    Window window;
    AbacusShape shape; /* with the window's size */
    GC frameGC, beadGC, borderGC, eraseGC;

    void FillCircle(GC gc, int d, int cx, int cy)
    {
        if (d >= 1)
            XFillArc(display, window, gc, cx - d / 2, cy - d / 2, d, d, 0, kFullCircle);
    }
    void OutlineCircle(GC gc, int d, int cx, int cy)
    {
        if (d >= 1)
            XDrawArc(display, window, gc, cx - d / 2, cy - d / 2, d, d, 0, kFullCircle);
    }

    void Bead(const bench::Layout &l, GC fill, GC outline, int deck, int rail, int slot)
    {
        const int bx = l.beadX, by = l.beadY;
        const int x = l.CellLeft(shape, rail), y = l.CellTop(deck, slot);
        if (bx > by) {
            const int d = by - 1;
            const int xl = x + bx / 2 - (bx - by) / 2, xr = x + bx / 2 + (bx - by) / 2;
            const int cy = y + (by - 1) / 2;
            OutlineCircle(outline, d, xl, cy);
            OutlineCircle(outline, d, xr, cy);
            XDrawRectangle(display, window, outline, xl, y, bx - by, by);
            FillCircle(fill, d, xl, cy);
            FillCircle(fill, d, xr, cy);
            XFillRectangle(display, window, fill, xl, y, bx - by, by);
        } else if (bx < by) {
            const int d = bx - 1;
            const int cx = x + (bx - 1) / 2;
            const int yt = y + by / 2 - (by - bx) / 2, yb = y + by / 2 + (by - bx) / 2;
            OutlineCircle(outline, d, cx, yt);
            OutlineCircle(outline, d, cx, yb);
            XDrawRectangle(display, window, outline, x, yt, bx, by - bx);
            FillCircle(fill, d, cx, yt);
            FillCircle(fill, d, cx, yb);
            XFillRectangle(display, window, fill, x, yt, bx, by - bx);
        } else {
            const int d = by - 1;
            FillCircle(fill, d, x + (bx - 1) / 2, y + (by - 1) / 2);
            OutlineCircle(outline, d, x + (bx - 1) / 2, y + (by - 1) / 2);
        }
    }

    void Frame(const bench::Layout &l, GC gc)
    {
        const int W = l.pitchX * shape.bars + l.gapX - 1;
        for (int deck : {1, 0}) {
            const int Yd = l.DeckTop(deck);
            const int H = l.pitchY * (deck == 1 ? shape.TopSlots() : shape.BottomSlots()) + l.gapY;
            XFillRectangle(display, window, gc, l.originX, Yd, W, 1);
            XFillRectangle(display, window, gc, l.originX, Yd + H - 1, W, 1);
            XFillRectangle(display, window, gc, l.originX, Yd, 1, H - 1);
            XFillRectangle(display, window, gc, l.originX + W, Yd, 1, H);
            for (int c = 0; c < shape.bars; c++)
                XFillRectangle(display, window, gc, l.originX + l.gapX + l.beadX / 2 + c * l.pitchX,
                               Yd + l.gapY / 2, 1, H - 2);
        }
    }

    /* Every rail at rest: the beads of both decks lie below the gap. */
    void AllBeads(const bench::Layout &l)
    {
        for (int rail = 0; rail < shape.bars; rail++)
            for (int deck : {0, 1}) {
                const int slots = deck == 1 ? shape.TopSlots() : shape.BottomSlots();
                for (int slot = shape.spaces + 1; slot <= slots; slot++)
                    Bead(l, beadGC, borderGC, deck, rail, slot);
            }
    }
};

/* GCs with equal values are one GC, as the toolkit's shared GCs are. */
GC SharedGC(Display *display, Window window, unsigned long fg, unsigned long bg)
{
    static std::map<std::pair<unsigned long, unsigned long>, GC> cache;
    auto found = cache.find({fg, bg});
    if (found != cache.end())
        return found->second;
    XGCValues values;
    values.foreground = fg;
    values.background = bg;
    GC gc = XCreateGC(display, window, GCForeground | GCBackground, &values);
    cache[{fg, bg}] = gc;
    return gc;
}

[[noreturn]] void Usage()
{
    fprintf(stderr, "usage: refpaint [-bars N] [-geometry WxH+X+Y]\n");
    exit(1);
}

} // namespace

int main(int argc, char **argv)
{
    Painter p{};
    int x = 0, y = 0;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "-bars") == 0 && i + 1 < argc) {
            p.shape.bars = atoi(argv[++i]);
        } else if (strcmp(argv[i], "-geometry") == 0 && i + 1 < argc) {
            unsigned w = 0, h = 0;
            const int mask = XParseGeometry(argv[++i], &x, &y, &w, &h);
            if (mask & WidthValue)
                p.shape.width = static_cast<int>(w);
            if (mask & HeightValue)
                p.shape.height = static_cast<int>(h);
        } else {
            Usage();
        }
    }
    if (p.shape.bars < 1)
        Usage();

    p.display = XOpenDisplay(nullptr);
    if (p.display == nullptr) {
        fprintf(stderr, "refpaint: cannot open the display\n");
        return 1;
    }
    Display *d = p.display;
    const int screen = DefaultScreen(d);
    const unsigned long black = BlackPixel(d, screen), white = WhitePixel(d, screen);

    XSetWindowAttributes attributes;
    attributes.background_pixel = white;
    attributes.border_pixel = black;
    Window top =
        XCreateWindow(d, RootWindow(d, screen), x, y, p.shape.width, p.shape.height, 1, CopyFromParent,
                      InputOutput, CopyFromParent, CWBackPixel | CWBorderPixel, &attributes);
    p.window = XCreateWindow(d, top, 0, 0, p.shape.width, p.shape.height, 0, CopyFromParent, InputOutput,
                             CopyFromParent, CWBackPixel, &attributes);
    XSelectInput(d, p.window, ExposureMask);
    XStoreName(d, top, "refpaint");
    p.frameGC = SharedGC(d, p.window, black, white);
    p.beadGC = SharedGC(d, p.window, black, white);
    p.borderGC = SharedGC(d, p.window, black, white);
    p.eraseGC = SharedGC(d, p.window, white, white);
    XMapSubwindows(d, top);
    XMapWindow(d, top);

    const std::string prefix = std::string(argv[0]) + " =";
    for (;;) {
        XEvent event;
        XNextEvent(d, &event);
        if (event.type != Expose || event.xexpose.count != 0)
            continue;
        const bench::Layout l(p.shape);
        p.Frame(l, p.frameGC);
        p.AllBeads(l);
        /* The report: the value of an abacus at rest, in the title. */
        const std::string title = prefix + "0";
        XTextProperty property;
        char *text = const_cast<char *>(title.c_str());
        if (XStringListToTextProperty(&text, 1, &property) != 0) {
            XSetWMName(d, top, &property);
            XFree(property.value);
        }
    }
}
