/* Abacus widget: layout, and painting of the frame, rails and beads. */
#include <algorithm>

#include "AbacusInt.h"

namespace tallyrod {

namespace {

constexpr int kFullCircle = 360 * 64;
constexpr long long kMinCoord = -32768;
constexpr long long kMaxCoord = 32767;
constexpr long long kMaxSize = 65535;

bool CoordFits(long long v) { return v >= kMinCoord && v <= kMaxCoord; }
bool SizeFits(long long v) { return v >= 0 && v <= kMaxSize; }

/* Whether every coordinate from `from` to from + length lies in the
 * protocol's range; a request drawn within them then fits as it is. */
bool SpanFits(long long from, long long length) { return from >= kMinCoord && from + length <= kMaxCoord; }

/* Height of a deck's box. */
long long BoxHeight(const AbacusPart &a, const WideLayout &l, int deck)
{
    return l.pitchY * a.decks[deck].slots + l.gapY;
}

/*
 * The painter: sends the requests of the picture from the layout's wide
 * values, a part of the picture at a time (a deck's box, a rail's line
 * through a deck, a bead in its cell), each part first marking the box that
 * all its requests lie in (Within).  When that box lies in the protocol's
 * 16-bit range, as the whole of the usual abacus does, the part's requests
 * go out as they are.  Otherwise each request is checked: a fill too large
 * for the protocol is cut to the part that lies in the window, since the
 * server would show nothing else of it, and an outline or a circle that
 * does not fit is dropped, as it cannot show.  A request that fits goes out
 * the same either way: the flag spares the usual abacus the checks alone
 * (bench/RESULTS.md, "Repaint CPU", counts a repaint's instructions).
 * The window is the size the layout was made for: within set_values the
 * widget's own fields may hold a size that has been asked for and not yet
 * granted.
 */
class Painter {
public:
    explicit Painter(AbacusWidget w)
        : display_(XtDisplay(AsWidget(w))), window_(XtWindow(AsWidget(w))), a_(w->abacus), l_(a_.priv->layout)
    {}

    /* The four sides of a deck's box, from its top row Yd and height H, W
     * columns from its left edge to its right edge. */
    void Box(GC gc, long long W, long long Yd, long long H)
    {
        Within(l_.originX, Yd, W + 1, H);
        Fill(gc, l_.originX, Yd, W, 1);
        Fill(gc, l_.originX, Yd + H - 1, W, 1);
        Fill(gc, l_.originX, Yd, 1, H - 1);
        Fill(gc, l_.originX + W, Yd, 1, H);
    }

    /* The line of a rail, one column wide, from row y down. */
    void Rail(GC gc, long long x, long long y, long long height)
    {
        Within(x, y, 1, height);
        Fill(gc, x, y, 1, height);
    }

    /*
     * One bead in its cell b: with the erase GC for both, the cell cleared
     * and its piece of the rail drawn again (over the row below the cell);
     * otherwise the bead's shape, outlined and filled: two half circles and
     * a bar between them along the longer side, or a circle when the cell is
     * square.  Every request lies in the cell, one column wider and two rows
     * taller.
     */
    void Bead(GC fillGC, GC outlineGC, const BeadBox &b)
    {
        const long long x = b.x, y = b.y, sx = b.width, sy = b.height;
        Within(x, y, sx + 1, sy + 2);

        if (fillGC == a_.eraseGC && outlineGC == a_.eraseGC) {
            Fill(fillGC, x, y, sx + 1, sy + 1);
            Fill(a_.frameGC, x + sx / 2, y, 1, sy + 2);
            return;
        }
        /* A cell wholly outside the protocol's range cannot show. */
        if (check_ && !(x <= kMaxCoord && y <= kMaxCoord && x + sx >= kMinCoord && y + sy >= kMinCoord))
            return;

        if (sx > sy) {
            const long long d = sy - 1;
            const long long xl = x + sx / 2 - (sx - sy) / 2, xr = x + sx / 2 + (sx - sy) / 2;
            const long long cy = y + (sy - 1) / 2;
            OutlineCircle(outlineGC, d, xl, cy);
            OutlineCircle(outlineGC, d, xr, cy);
            Outline(outlineGC, xl, y, sx - sy, sy);
            FillCircle(fillGC, d, xl, cy);
            FillCircle(fillGC, d, xr, cy);
            Fill(fillGC, xl, y, sx - sy, sy);
        } else if (sx < sy) {
            const long long d = sx - 1;
            const long long cx = x + (sx - 1) / 2;
            const long long yt = y + sy / 2 - (sy - sx) / 2, yb = y + sy / 2 + (sy - sx) / 2;
            OutlineCircle(outlineGC, d, cx, yt);
            OutlineCircle(outlineGC, d, cx, yb);
            Outline(outlineGC, x, yt, sx, sy - sx);
            FillCircle(fillGC, d, cx, yt);
            FillCircle(fillGC, d, cx, yb);
            Fill(fillGC, x, yt, sx, sy - sx);
        } else {
            const long long d = sy - 1;
            const long long cx = x + (sx - 1) / 2, cy = y + (sy - 1) / 2;
            FillCircle(fillGC, d, cx, cy);
            OutlineCircle(outlineGC, d, cx, cy);
        }
    }

private:
    /* The box that every request up to the next call lies in. */
    void Within(long long x, long long y, long long width, long long height)
    {
        check_ = !(SpanFits(x, width) && SpanFits(y, height));
    }

    void Fill(GC gc, long long x, long long y, long long width, long long height) const
    {
        if (check_ && !Fits(x, y, width, height)) {
            const long long x0 = std::max(x, 0LL), y0 = std::max(y, 0LL);
            const long long x1 = std::min(x + width, l_.width), y1 = std::min(y + height, l_.height);
            if (x1 <= x0 || y1 <= y0 || x0 > kMaxCoord || y0 > kMaxCoord)
                return;
            x = x0;
            y = y0;
            width = x1 - x0;
            height = y1 - y0;
        }
        XFillRectangle(display_, window_, gc, static_cast<int>(x), static_cast<int>(y),
                       static_cast<unsigned>(width), static_cast<unsigned>(height));
    }
    void Outline(GC gc, long long x, long long y, long long width, long long height) const
    {
        if (!check_ || Fits(x, y, width, height))
            XDrawRectangle(display_, window_, gc, static_cast<int>(x), static_cast<int>(y),
                           static_cast<unsigned>(width), static_cast<unsigned>(height));
    }
    /* A circle of diameter d round (cx, cy); one smaller than a pixel is not drawn. */
    void FillCircle(GC gc, long long d, long long cx, long long cy) const
    {
        if (d >= 1 && (!check_ || Fits(cx - d / 2, cy - d / 2, d, d)))
            XFillArc(display_, window_, gc, static_cast<int>(cx - d / 2), static_cast<int>(cy - d / 2),
                     static_cast<unsigned>(d), static_cast<unsigned>(d), 0, kFullCircle);
    }
    void OutlineCircle(GC gc, long long d, long long cx, long long cy) const
    {
        if (d >= 1 && (!check_ || Fits(cx - d / 2, cy - d / 2, d, d)))
            XDrawArc(display_, window_, gc, static_cast<int>(cx - d / 2), static_cast<int>(cy - d / 2),
                     static_cast<unsigned>(d), static_cast<unsigned>(d), 0, kFullCircle);
    }

    static bool Fits(long long x, long long y, long long width, long long height)
    {
        return CoordFits(x) && CoordFits(y) && SizeFits(width) && SizeFits(height);
    }

    Display *display_;
    Window window_;
    const AbacusPart &a_;
    const WideLayout &l_;
    bool check_ = true;
};

/* Rails whose column can show in a window of the protocol's range, as a range first..last. */
void ReachableRails(const AbacusWidget w, int &first, int &last)
{
    const AbacusPart &a = w->abacus;
    const WideLayout &l = a.priv->layout;
    /* Cell left of rail r is left0 - r * pitchX, with left0 that of rail 0. */
    const long long left0 = CellLeft(l, a.bars, 0);
    const long long lowest = kMinCoord - l.beadX - 1; /* cells ending before this are never seen */
    const long long highest = kMaxCoord;
    /* left0 - r * p <= highest  <=>  r >= (left0 - highest) / p, rounded up */
    long long lo = left0 > highest ? (left0 - highest + l.pitchX - 1) / l.pitchX : 0;
    /* left0 - r * p >= lowest  <=>  r <= (left0 - lowest) / p, rounded down */
    long long hi = left0 >= lowest ? (left0 - lowest) / l.pitchX : -1;
    first = static_cast<int>(std::max(lo, 0LL));
    last = static_cast<int>(std::min(hi, static_cast<long long>(a.bars) - 1));
}

/* Before the widget is realized, or after it is unrealized, there is nothing
 * to draw on; the moves, the counter and the reports go on all the same. */
bool HasWindow(AbacusWidget w) { return XtWindow(AsWidget(w)) != None; }

} // namespace

void Resize(Widget widget)
{
    AbacusWidget w = AsAbacus(widget);
    StoreLayout(w, w->core.width, w->core.height);
}

void StoreLayout(AbacusWidget w, Dimension width, Dimension height)
{
    AbacusPart &a = w->abacus;
    const WideLayout l =
        ComputeLayout(a.bars, a.decks[DECK_TOP].slots, a.decks[DECK_BOTTOM].slots, width, height);

    /* The layout the widget draws and hit-tests by, and its 16-bit copy for
     * those who read the record (exact wherever a value fits). */
    a.priv->layout = l;
    a.gap.x = static_cast<short>(l.gapX);
    a.gap.y = static_cast<short>(l.gapY);
    a.pitch.x = static_cast<short>(l.pitchX);
    a.pitch.y = static_cast<short>(l.pitchY);
    a.frameWidth = static_cast<short>(l.frameWidth);
    a.decks[DECK_TOP].height = static_cast<short>(l.topHeight);
    a.decks[DECK_BOTTOM].height = static_cast<short>(l.bottomHeight);
    a.origin.x = static_cast<short>(l.originX);
    a.origin.y = static_cast<short>(l.originY);
    a.beadSize.x = static_cast<short>(l.beadX);
    a.beadSize.y = static_cast<short>(l.beadY);
}

void Redisplay(Widget widget, XEvent *, Region)
{
    AbacusWidget w = AsAbacus(widget);

    if (!w->core.visible)
        return;
    PaintFrame(w, w->abacus.frameGC);
    PaintAllBeads(w, w->abacus.beadGC, w->abacus.borderGC);
}

void PaintFrame(AbacusWidget w, GC gc)
{
    if (!HasWindow(w))
        return;
    const AbacusPart &a = w->abacus;
    const WideLayout &l = a.priv->layout;
    Painter painter(w);
    const long long W = l.pitchX * a.bars + l.gapX - 1;
    int first, last;
    ReachableRails(w, first, last);

    for (int deck : {DECK_TOP, DECK_BOTTOM}) {
        const long long Yd = DeckTop(l, deck), H = BoxHeight(a, l, deck);
        painter.Box(gc, W, Yd, H);
        /* Columns run left to right, that is from the last rail down to rail 0. */
        for (int rail = last; rail >= first; rail--) {
            painter.Rail(gc, CellLeft(l, a.bars, rail) + l.beadX / 2, Yd + l.gapY / 2, H - 2);
        }
    }
}

void PaintAllBeads(AbacusWidget w, GC fillGC, GC outlineGC)
{
    const AbacusPart &a = w->abacus;
    int first, last;
    ReachableRails(w, first, last);
    if (!HasWindow(w))
        last = first - 1;
    Painter painter(w);

    for (int rail = first; rail <= last; rail++) {
        for (int deck : {DECK_BOTTOM, DECK_TOP}) {
            const BeadDeck &d = a.decks[deck];
            const int c = d.counted[rail];
            for (int slot = 1; slot <= c; slot++)
                painter.Bead(fillGC, outlineGC, BeadCell(a.priv->layout, a.bars, deck, rail, slot));
            for (int slot = c + a.spaces + 1; slot <= d.slots; slot++)
                painter.Bead(fillGC, outlineGC, BeadCell(a.priv->layout, a.bars, deck, rail, slot));
        }
    }
    /* Every full picture of the beads, an erasing one too, ends by reporting
     * the value, changed or not: the first exposure is how a program learns
     * the value 0, and a later one shows it again with the beads. */
    ReportValue(w);
}

void PaintBead(AbacusWidget w, GC fillGC, GC outlineGC, int deck, int rail, int slot)
{
    if (!HasWindow(w))
        return;
    const AbacusPart &a = w->abacus;
    Painter painter(w);
    painter.Bead(fillGC, outlineGC, BeadCell(a.priv->layout, a.bars, deck, rail, slot));
}

} // namespace tallyrod
