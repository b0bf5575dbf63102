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

/*
 * Sends a filled rectangle.  One that the protocol can carry goes out as it
 * is; a larger one is cut to the part that lies in the window, since the
 * server would show nothing else of it.  The window is the size the layout
 * was made for: within set_values the widget's own fields may hold a size
 * that has been asked for and not yet granted.
 */
void FillRect(AbacusWidget w, GC gc, long long x, long long y, long long width, long long height)
{
    if (!(CoordFits(x) && CoordFits(y) && SizeFits(width) && SizeFits(height))) {
        const long long x0 = std::max(x, 0LL), y0 = std::max(y, 0LL);
        const long long x1 = std::min(x + width, w->abacus.layout.width);
        const long long y1 = std::min(y + height, w->abacus.layout.height);
        if (x1 <= x0 || y1 <= y0 || x0 > kMaxCoord || y0 > kMaxCoord)
            return;
        x = x0;
        y = y0;
        width = x1 - x0;
        height = y1 - y0;
    }
    XFillRectangle(XtDisplay(AsWidget(w)), XtWindow(AsWidget(w)), gc,
                   static_cast<int>(x), static_cast<int>(y), static_cast<unsigned>(width),
                   static_cast<unsigned>(height));
}

void DrawRect(AbacusWidget w, GC gc, long long x, long long y, long long width, long long height)
{
    if (!(CoordFits(x) && CoordFits(y) && SizeFits(width) && SizeFits(height)))
        return;
    XDrawRectangle(XtDisplay(AsWidget(w)), XtWindow(AsWidget(w)), gc,
                   static_cast<int>(x), static_cast<int>(y), static_cast<unsigned>(width),
                   static_cast<unsigned>(height));
}

/* Height of a deck's box. */
long long BoxHeight(const AbacusPart &a, const WideLayout &l, int deck)
{
    return l.pitchY * a.decks[deck].slots + l.gapY;
}

/* Rails whose column can show in a window of the protocol's range, as a range first..last. */
void ReachableRails(const AbacusWidget w, int &first, int &last)
{
    const AbacusPart &a = w->abacus;
    const WideLayout &l = a.layout;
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

/* The arc of a circle of diameter d round (cx, cy), when the protocol can carry it. */
bool CircleBox(long long diameter, long long cx, long long cy, long long &x, long long &y)
{
    if (diameter < 1)
        return false;
    x = cx - diameter / 2;
    y = cy - diameter / 2;
    return CoordFits(x) && CoordFits(y) && SizeFits(diameter);
}

void FillCircle(Display *display, Drawable drawable, GC gc, long long diameter, long long cx, long long cy)
{
    long long x, y;
    if (CircleBox(diameter, cx, cy, x, y))
        XFillArc(display, drawable, gc, static_cast<int>(x), static_cast<int>(y), static_cast<unsigned>(diameter),
                 static_cast<unsigned>(diameter), 0, kFullCircle);
}

void OutlineCircle(Display *display, Drawable drawable, GC gc, long long diameter, long long cx, long long cy)
{
    long long x, y;
    if (CircleBox(diameter, cx, cy, x, y))
        XDrawArc(display, drawable, gc, static_cast<int>(x), static_cast<int>(y), static_cast<unsigned>(diameter),
                 static_cast<unsigned>(diameter), 0, kFullCircle);
}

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

    /* The 16-bit fields hold the layout wherever it fits; the painting and the
     * hit test work from the wide values. */
    a.layout = l;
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
    const AbacusPart &a = w->abacus;
    const WideLayout &l = a.layout;
    const long long W = l.pitchX * a.bars + l.gapX - 1;
    int first, last;
    ReachableRails(w, first, last);

    for (int deck : {DECK_TOP, DECK_BOTTOM}) {
        const long long Yd = DeckTop(l, deck), H = BoxHeight(a, l, deck);
        FillRect(w, gc, l.originX, Yd, W, 1);
        FillRect(w, gc, l.originX, Yd + H - 1, W, 1);
        FillRect(w, gc, l.originX, Yd, 1, H - 1);
        FillRect(w, gc, l.originX + W, Yd, 1, H);
        /* Columns run left to right, that is from the last rail down to rail 0. */
        for (int rail = last; rail >= first; rail--)
            FillRect(w, gc, CellLeft(l, a.bars, rail) + l.beadX / 2, Yd + l.gapY / 2, 1, H - 2);
    }
}

void PaintAllBeads(AbacusWidget w, GC fillGC, GC outlineGC)
{
    const AbacusPart &a = w->abacus;
    int first, last;
    ReachableRails(w, first, last);

    for (int rail = first; rail <= last; rail++) {
        for (int deck : {DECK_BOTTOM, DECK_TOP}) {
            const BeadDeck &d = a.decks[deck];
            const int c = d.counted[rail];
            for (int slot = 1; slot <= c; slot++)
                PaintBead(w, fillGC, outlineGC, deck, rail, slot);
            for (int slot = c + a.spaces + 1; slot <= d.slots; slot++)
                PaintBead(w, fillGC, outlineGC, deck, rail, slot);
        }
    }
    ReportValue(w);
}

void PaintBead(AbacusWidget w, GC fillGC, GC outlineGC, int deck, int rail, int slot)
{
    const AbacusPart &a = w->abacus;
    const BeadBox b = BeadCell(a.layout, a.bars, deck, rail, slot);
    const long long x = b.x, y = b.y, sx = b.width, sy = b.height;

    if (fillGC == a.eraseGC && outlineGC == a.eraseGC) {
        FillRect(w, fillGC, x, y, sx + 1, sy + 1);
        FillRect(w, a.frameGC, x + sx / 2, y, 1, sy + 2);
        return;
    }
    /* A cell wholly outside the protocol's range cannot show. */
    if (x > kMaxCoord || y > kMaxCoord || x + sx < kMinCoord || y + sy < kMinCoord)
        return;

    Display *display = XtDisplay(AsWidget(w));
    const Window window = XtWindow(AsWidget(w));

    if (sx > sy) {
        const long long d = sy - 1;
        const long long xl = x + sx / 2 - (sx - sy) / 2, xr = x + sx / 2 + (sx - sy) / 2;
        const long long cy = y + (sy - 1) / 2;
        OutlineCircle(display, window, outlineGC, d, xl, cy);
        OutlineCircle(display, window, outlineGC, d, xr, cy);
        DrawRect(w, outlineGC, xl, y, sx - sy, sy);
        FillCircle(display, window, fillGC, d, xl, cy);
        FillCircle(display, window, fillGC, d, xr, cy);
        FillRect(w, fillGC, xl, y, sx - sy, sy);
    } else if (sx < sy) {
        const long long d = sx - 1;
        const long long cx = x + (sx - 1) / 2;
        const long long yt = y + sy / 2 - (sy - sx) / 2, yb = y + sy / 2 + (sy - sx) / 2;
        OutlineCircle(display, window, outlineGC, d, cx, yt);
        OutlineCircle(display, window, outlineGC, d, cx, yb);
        DrawRect(w, outlineGC, x, yt, sx, sy - sx);
        FillCircle(display, window, fillGC, d, cx, yt);
        FillCircle(display, window, fillGC, d, cx, yb);
        FillRect(w, fillGC, x, yt, sx, sy - sx);
    } else {
        const long long d = sy - 1;
        const long long cx = x + (sx - 1) / 2, cy = y + (sy - 1) / 2;
        FillCircle(display, window, fillGC, d, cx, cy);
        OutlineCircle(display, window, outlineGC, d, cx, cy);
    }
}

} // namespace tallyrod
