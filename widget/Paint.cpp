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
 * The requests go out in one of two ways, from the layout's wide values:
 * Direct for a part of the picture that Reach found wholly inside the
 * protocol's 16-bit range, Checked for the rest.  For the usual abacus that
 * is the whole picture, and a repaint then checks nothing per request.
 * Measured with callgrind over the 601 repaints of the default abacus that
 * `bench/probe repaint -n 300 -rounds 1` asks for, a repaint takes 124,700
 * instructions so, 132,300 (6.1% more) when every request is checked, and
 * 129,600 with one class that asks a flag at each request; the client CPU a
 * repaint may take is a goal of bench/RESULTS.md.
 *
 * Direct: a part of the picture that lies wholly in the protocol's range;
 * each request goes out as it is, the wide values narrowed at the call.
 */
class Direct {
public:
    explicit Direct(AbacusWidget w) : display_(XtDisplay(AsWidget(w))), window_(XtWindow(AsWidget(w))) {}

    static bool Shows(const BeadBox &) { return true; }

    void Fill(GC gc, long long x, long long y, long long width, long long height) const
    {
        XFillRectangle(display_, window_, gc, static_cast<int>(x), static_cast<int>(y),
                       static_cast<unsigned>(width), static_cast<unsigned>(height));
    }
    void Outline(GC gc, long long x, long long y, long long width, long long height) const
    {
        XDrawRectangle(display_, window_, gc, static_cast<int>(x), static_cast<int>(y),
                       static_cast<unsigned>(width), static_cast<unsigned>(height));
    }
    /* A circle of diameter d round (cx, cy); one smaller than a pixel is not drawn. */
    void FillCircle(GC gc, long long d, long long cx, long long cy) const
    {
        if (d >= 1)
            XFillArc(display_, window_, gc, static_cast<int>(cx - d / 2), static_cast<int>(cy - d / 2),
                     static_cast<unsigned>(d), static_cast<unsigned>(d), 0, kFullCircle);
    }
    void OutlineCircle(GC gc, long long d, long long cx, long long cy) const
    {
        if (d >= 1)
            XDrawArc(display_, window_, gc, static_cast<int>(cx - d / 2), static_cast<int>(cy - d / 2),
                     static_cast<unsigned>(d), static_cast<unsigned>(d), 0, kFullCircle);
    }

private:
    Display *display_;
    Window window_;
};

/*
 * Checked: a part of the picture that may reach beyond the protocol's range;
 * each request is checked.  A fill too large for the protocol is cut to the part
 * that lies in the window, since the server would show nothing else of it;
 * an outline or a circle that does not fit is dropped, as it cannot show.
 * The window is the size the layout was made for: within set_values the
 * widget's own fields may hold a size that has been asked for and not yet
 * granted.
 */
class Checked {
public:
    explicit Checked(AbacusWidget w)
        : out_(w), width_(w->abacus.priv->layout.width), height_(w->abacus.priv->layout.height)
    {}

    /* A cell wholly outside the protocol's range cannot show. */
    static bool Shows(const BeadBox &b)
    {
        return b.x <= kMaxCoord && b.y <= kMaxCoord && b.x + b.width >= kMinCoord &&
               b.y + b.height >= kMinCoord;
    }

    void Fill(GC gc, long long x, long long y, long long width, long long height) const
    {
        if (!Fits(x, y, width, height)) {
            const long long x0 = std::max(x, 0LL), y0 = std::max(y, 0LL);
            const long long x1 = std::min(x + width, width_), y1 = std::min(y + height, height_);
            if (x1 <= x0 || y1 <= y0 || x0 > kMaxCoord || y0 > kMaxCoord)
                return;
            x = x0;
            y = y0;
            width = x1 - x0;
            height = y1 - y0;
        }
        out_.Fill(gc, x, y, width, height);
    }
    void Outline(GC gc, long long x, long long y, long long width, long long height) const
    {
        if (Fits(x, y, width, height))
            out_.Outline(gc, x, y, width, height);
    }
    void FillCircle(GC gc, long long d, long long cx, long long cy) const
    {
        if (Fits(cx - d / 2, cy - d / 2, d, d))
            out_.FillCircle(gc, d, cx, cy);
    }
    void OutlineCircle(GC gc, long long d, long long cx, long long cy) const
    {
        if (Fits(cx - d / 2, cy - d / 2, d, d))
            out_.OutlineCircle(gc, d, cx, cy);
    }

private:
    static bool Fits(long long x, long long y, long long width, long long height)
    {
        return CoordFits(x) && CoordFits(y) && SizeFits(width) && SizeFits(height);
    }

    Direct out_;
    long long width_, height_;
};

/*
 * Which parts of the picture the protocol carries as they are, worked out
 * once per picture: the whole of it, or else per deck the rows of its box and
 * per rail the columns of its cells.  Every request of the frame lies in the
 * frame's box, every request of a bead (its erasure too) in its cell widened
 * by one column and two rows, and the cells of a rail in a deck in the
 * columns of the rail and the rows of the deck's box.
 */
class Reach {
public:
    explicit Reach(const AbacusPart &a)
        : l_(a.priv->layout), bars_(a.bars),
          all_(SpanFits(l_.originX, l_.frameWidth) && SpanFits(l_.originY, l_.topHeight + l_.bottomHeight))
    {
        for (int deck : {DECK_BOTTOM, DECK_TOP})
            rows_[deck] = all_ || SpanFits(DeckTop(l_, deck), BoxHeight(a, l_, deck));
    }

    bool All() const { return all_; }
    /* The cells of a rail in a deck, and the rail's line through that deck. */
    bool Column(int deck, int rail) const
    {
        return rows_[deck] && (all_ || SpanFits(CellLeft(l_, bars_, rail), l_.beadX + 1));
    }

private:
    const WideLayout &l_;
    int bars_;
    bool all_;
    bool rows_[2];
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

/* The four sides of a deck's box, from its top row Yd and height H. */
template <class Out>
void PaintBox(const Out &out, GC gc, const WideLayout &l, long long W, long long Yd, long long H)
{
    out.Fill(gc, l.originX, Yd, W, 1);
    out.Fill(gc, l.originX, Yd + H - 1, W, 1);
    out.Fill(gc, l.originX, Yd, 1, H - 1);
    out.Fill(gc, l.originX + W, Yd, 1, H);
}

/*
 * One bead in its cell b: with the erase GC for both, the cell cleared and
 * its piece of the rail drawn again; otherwise the bead's shape, outlined
 * and filled: two half circles and a bar between them along the longer
 * side, or a circle when the cell is square.
 */
template <class Out>
void PaintBeadIn(const Out &out, const AbacusPart &a, GC fillGC, GC outlineGC, const BeadBox &b)
{
    const long long x = b.x, y = b.y, sx = b.width, sy = b.height;

    if (fillGC == a.eraseGC && outlineGC == a.eraseGC) {
        out.Fill(fillGC, x, y, sx + 1, sy + 1);
        out.Fill(a.frameGC, x + sx / 2, y, 1, sy + 2);
        return;
    }
    if (!out.Shows(b))
        return;

    if (sx > sy) {
        const long long d = sy - 1;
        const long long xl = x + sx / 2 - (sx - sy) / 2, xr = x + sx / 2 + (sx - sy) / 2;
        const long long cy = y + (sy - 1) / 2;
        out.OutlineCircle(outlineGC, d, xl, cy);
        out.OutlineCircle(outlineGC, d, xr, cy);
        out.Outline(outlineGC, xl, y, sx - sy, sy);
        out.FillCircle(fillGC, d, xl, cy);
        out.FillCircle(fillGC, d, xr, cy);
        out.Fill(fillGC, xl, y, sx - sy, sy);
    } else if (sx < sy) {
        const long long d = sx - 1;
        const long long cx = x + (sx - 1) / 2;
        const long long yt = y + sy / 2 - (sy - sx) / 2, yb = y + sy / 2 + (sy - sx) / 2;
        out.OutlineCircle(outlineGC, d, cx, yt);
        out.OutlineCircle(outlineGC, d, cx, yb);
        out.Outline(outlineGC, x, yt, sx, sy - sx);
        out.FillCircle(fillGC, d, cx, yt);
        out.FillCircle(fillGC, d, cx, yb);
        out.Fill(fillGC, x, yt, sx, sy - sx);
    } else {
        const long long d = sy - 1;
        const long long cx = x + (sx - 1) / 2, cy = y + (sy - 1) / 2;
        out.FillCircle(fillGC, d, cx, cy);
        out.OutlineCircle(outlineGC, d, cx, cy);
    }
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
    const Direct direct(w);
    const Checked checked(w);
    const Reach reach(a);
    const long long W = l.pitchX * a.bars + l.gapX - 1;
    int first, last;
    ReachableRails(w, first, last);

    for (int deck : {DECK_TOP, DECK_BOTTOM}) {
        const long long Yd = DeckTop(l, deck), H = BoxHeight(a, l, deck);
        if (reach.All())
            PaintBox(direct, gc, l, W, Yd, H);
        else
            PaintBox(checked, gc, l, W, Yd, H);
        /* Columns run left to right, that is from the last rail down to rail 0. */
        for (int rail = last; rail >= first; rail--) {
            const long long x = CellLeft(l, a.bars, rail) + l.beadX / 2;
            if (reach.Column(deck, rail))
                direct.Fill(gc, x, Yd + l.gapY / 2, 1, H - 2);
            else
                checked.Fill(gc, x, Yd + l.gapY / 2, 1, H - 2);
        }
    }
}

void PaintAllBeads(AbacusWidget w, GC fillGC, GC outlineGC)
{
    const AbacusPart &a = w->abacus;
    const Direct direct(w);
    const Checked checked(w);
    const Reach reach(a);
    int first, last;
    ReachableRails(w, first, last);
    if (!HasWindow(w))
        last = first - 1;

    for (int rail = first; rail <= last; rail++) {
        for (int deck : {DECK_BOTTOM, DECK_TOP}) {
            const BeadDeck &d = a.decks[deck];
            const bool fits = reach.Column(deck, rail);
            const auto paint = [&](int slot) {
                const BeadBox b = BeadCell(a.priv->layout, a.bars, deck, rail, slot);
                if (fits)
                    PaintBeadIn(direct, a, fillGC, outlineGC, b);
                else
                    PaintBeadIn(checked, a, fillGC, outlineGC, b);
            };
            const int c = d.counted[rail];
            for (int slot = 1; slot <= c; slot++)
                paint(slot);
            for (int slot = c + a.spaces + 1; slot <= d.slots; slot++)
                paint(slot);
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
    const BeadBox b = BeadCell(a.priv->layout, a.bars, deck, rail, slot);
    /* Its requests lie within the cell, one column wider and two rows taller (see Reach). */
    if (SpanFits(b.x, b.width + 1) && SpanFits(b.y, b.height + 2))
        PaintBeadIn(Direct(w), a, fillGC, outlineGC, b);
    else
        PaintBeadIn(Checked(w), a, fillGC, outlineGC, b);
}

} // namespace tallyrod
