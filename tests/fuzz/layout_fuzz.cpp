/*
 * The layout, the painting and the hit test for any window size, any number
 * of rails and any slot counts that validation lets through.
 *
 * Each is held to what it must give, not to a second copy of the code that
 * gives it.  The layout: the widest pitch that fits the window (or the
 * smallest pitch allowed), beads a gap narrower than the pitch, decks as
 * tall as their slots, the picture centred with an odd pixel to the right
 * and below, and the record's 16-bit fields equal to the layout wherever a
 * value fits.  The cells of the beads are where the manual's rules put them
 * (ManualLayout.h).  Of the painting, this fuzzer checks what only it can,
 * for layouts far beyond the 16-bit range of the protocol:
 *  - every request fits the protocol's 16-bit fields (the fake server checks);
 *  - the frame is, per deck, the outline of a box as wide as the picture and
 *    as tall as the deck's rows, and a line down the middle of each rail's
 *    cells inside it;
 *  - a fill (a frame edge, a rail, an erased cell and its rail piece) covers
 *    exactly its part in the window that requests can reach (x and y up to
 *    32767): sent whole when it fits, cut otherwise, left out only when none
 *    of it shows;
 *  - every pixel a bead's requests can set lies inside its cell, and the
 *    cells painted are those of the beads on the rails that can show.
 * The exact requests of a bead are the painting tests'.  The hit test must map
 * every point to a deck, rail and slot in range, to the slot whose band
 * holds it as the manual says (or the nearest), and a point inside a bead's
 * cell to that bead; it finds a bead exactly where the model (Gap) has one.
 *
 * Input, read from the front: width, height, mode and value of bars and of
 * spaces, top and bottom beads, visibility, the rails' bead positions, then
 * operations until the input ends.
 */
#include <sys/mman.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "FakeServer.h"
#include "LayoutFields.h"
#include "Limits.h"
#include "ManualLayout.h"

namespace {

using fake::Kind;

constexpr long long kMinCoord = -32768, kMaxCoord = 32767, kMaxSize = 65535;

/* Pixels from x0 to x1 and from y0 to y1, all included. */
struct Box {
    long long x0, y0, x1, y1;
    bool Empty() const { return x1 < x0 || y1 < y0; }
    bool Contains(const Box &b) const
    {
        return b.Empty() || (x0 <= b.x0 && b.x1 <= x1 && y0 <= b.y0 && b.y1 <= y1);
    }
    bool operator==(const Box &b) const
    {
        return (Empty() && b.Empty()) || (x0 == b.x0 && y0 == b.y0 && x1 == b.x1 && y1 == b.y1);
    }
};

Box Intersect(const Box &a, const Box &b)
{
    return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

/* The pixels a request can set: a fill covers width x height pixels, a thin
 * outline (rectangle or arc) one more in each direction. */
Box Extent(const fake::Request &r)
{
    if (r.kind == Kind::FillRectangle)
        return {r.x, r.y, r.x + r.width - 1, r.y + r.height - 1};
    if (r.kind == Kind::FillArc && r.width == 0)
        return {0, 0, -1, -1};
    return {r.x, r.y, r.x + r.width, r.y + r.height};
}

using fake::FloorDiv;
long long CeilDiv(long long a, long long b) { return -FloorDiv(-a, b); }

/* The shape of the fake abacus, as the manual's rules take it. */
AbacusShape ShapeOf(fake::Abacus &abacus)
{
    const AbacusPart &a = abacus.part();
    return {a.bars,
            a.spaces,
            a.decks[DECK_TOP].beads,
            a.decks[DECK_BOTTOM].beads,
            abacus.widget()->core.width,
            abacus.widget()->core.height};
}

/* The bead model of one rail in one deck: counted[rail] beads above the
 * gap, the gap's spaces empty slots, the deck's other beads below it. */
struct Gap {
    long long first, last; /* its slots */
};
Gap GapOf(const AbacusPart &a, int deck, int rail)
{
    const long long counted = a.decks[deck].counted[rail];
    return {counted + 1, counted + a.spaces};
}

/* A fill the widget must send cut to what the protocol can reach of the window, in its GC. */
struct Fill {
    GC gc;
    Box box;
};

/* A bead's cell whose requests the widget sends together. */
struct CellRef {
    int deck, rail, slot;
    bool erase; /* both GCs the erasing one: the cell filled and its rail piece put back */
};

/*
 * What a painting pass must show, as far as this fuzzer holds the widget to
 * it: the frame's fills, the cells it paints beads in, in order, and whether
 * it reports.  How a bead is drawn inside its cell is the painting tests'
 * business.
 */
class Picture {
public:
    Picture(fake::Abacus &abacus, const WideLayout &l) : abacus_(abacus), a_(abacus.part()), l_(l) {}
    void Clear()
    {
        fills_.clear();
        cells_.clear();
        report_ = false;
    }

    ManualCell Cell(int deck, int rail, int slot) const
    {
        return CellByTheManual(ShapeOf(abacus_), deck, rail, slot);
    }
    /* Left column of the cells of the leftmost rail; column c lies c pitches to its right. */
    long long FirstCellX() const { return Cell(DECK_TOP, a_.bars - 1, 1).x; }

    /* Columns whose rail line has an x the protocol can carry; the others
     * send nothing and show nothing. */
    void RailColumns(long long &first, long long &last) const
    {
        const long long x0 = RailX(0);
        first = std::max(CeilDiv(kMinCoord - x0, l_.pitchX), 0LL);
        last = std::min(FloorDiv(kMaxCoord - x0, l_.pitchX), a_.bars - 1LL);
    }

    /* The column of the rail of screen column c: the middle one of its cells'
     * columns (the cell is one wider than the bead), of two the left one. */
    long long RailX(long long c) const
    {
        const long long columns = l_.beadX + 1;
        return FirstCellX() + c * l_.pitchX + (columns - 1) / 2;
    }

    /* Columns whose cells reach into the protocol's x range. */
    void CellColumns(long long &first, long long &last) const
    {
        const long long x0 = FirstCellX();
        first = std::max(CeilDiv(kMinCoord - l_.beadX - x0, l_.pitchX), 0LL);
        last = std::min(FloorDiv(kMaxCoord - x0, l_.pitchX), a_.bars - 1LL);
    }

    /*
     * Each deck's box, then its rails.  The box spans the picture's columns,
     * frameWidth - 2 from originX, and the deck's rows, its height less 2
     * from its top (originY for the upper deck, topHeight rows lower for the
     * lower one).  Its edges go top, bottom, left and right; the right edge
     * holds both right corners, the bottom edge the bottom left one.  A rail
     * runs down the middle column of its cells (of two, the left one), from
     * the row below the box's top edge to the row above its bottom edge.
     */
    void Frame(GC gc)
    {
        const long long x0 = l_.originX, x1 = l_.originX + l_.frameWidth - 3;
        long long first, last;
        RailColumns(first, last);
        for (int deck : {DECK_TOP, DECK_BOTTOM}) {
            const long long y0 = deck == DECK_TOP ? l_.originY : l_.originY + l_.topHeight;
            const long long y1 = y0 + (deck == DECK_TOP ? l_.topHeight : l_.bottomHeight) - 3;
            Add(gc, {x0, y0, x1 - 1, y0});
            Add(gc, {x0, y1, x1 - 1, y1});
            Add(gc, {x0, y0, x0, y1 - 1});
            Add(gc, {x1, y0, x1, y1});
            for (long long c = first; c <= last; c++) {
                const long long x = RailX(c);
                Add(gc, {x, y0 + 1, x, y1 - 1});
            }
        }
    }

    /* The beads of the rails that can show, from the rightmost rail, the lower
     * deck first, each deck from the top; then the report. */
    void AllBeads(bool erase)
    {
        long long first, last;
        CellColumns(first, last);
        for (long long c = last; c >= first; c--) {
            const int rail = static_cast<int>(a_.bars - 1 - c);
            for (int deck : {DECK_BOTTOM, DECK_TOP}) {
                const Gap gap = GapOf(a_, deck, rail);
                for (long long slot = 1; slot < gap.first; slot++)
                    Bead(erase, deck, rail, static_cast<int>(slot));
                for (long long slot = gap.last + 1; slot <= a_.decks[deck].slots; slot++)
                    Bead(erase, deck, rail, static_cast<int>(slot));
            }
        }
        report_ = true;
    }

    void Bead(bool erase, int deck, int rail, int slot) { cells_.push_back({deck, rail, slot, erase}); }

    /* Holds the widget's requests against the picture, as the file's comment says. */
    void Match(const char *what) const
    {
        const std::vector<fake::Request> &out = fake::requests;
        std::size_t k = 0;
        for (const Fill &f : fills_)
            CutFill(what, f, k);
        for (const CellRef &cell : cells_) {
            const ManualCell b = Cell(cell.deck, cell.rail, cell.slot);
            if (cell.erase) {
                /* The erased rail piece runs on over the background row below the cell. */
                CutFill(what, {a_.eraseGC, {b.x, b.y, b.x + b.width, b.y + b.height}}, k);
                CutFill(what, {a_.frameGC, {b.x + b.width / 2, b.y, b.x + b.width / 2, b.y + b.height + 1}},
                        k);
                continue;
            }
            const Box box{b.x, b.y, b.x + b.width, b.y + b.height};
            for (; k < out.size() && out[k].kind != Kind::Report && InCellOf(out[k], cell); k++)
                FUZZ_CHECK(box.Contains(Extent(out[k])),
                           "%s: %s (%lld, %lld, %lld, %lld) leaves its cell (%lld, %lld)-(%lld, %lld)", what,
                           fake::KindName(out[k].kind), out[k].x, out[k].y, out[k].width, out[k].height,
                           box.x0, box.y0, box.x1, box.y1);
        }
        if (report_) {
            FUZZ_CHECK(k < out.size() && out[k].kind == Kind::Report, "%s: no report after the beads", what);
            k++;
        }
        FUZZ_CHECK(k == out.size(),
                   "%s: %zu requests more than the picture has, the first %s %s (%lld, %lld, %lld, %lld) "
                   "outside the "
                   "cells painted",
                   what, out.size() - k, fake::KindName(out[k].kind), abacus_.GCName(out[k].gc), out[k].x,
                   out[k].y, out[k].width, out[k].height);
    }

private:
    void Add(GC gc, const Box &box) { fills_.push_back({gc, box}); }

    /* A fill covers exactly what the protocol can reach of it in the window,
     * and nothing else: sent whole when it fits the protocol, cut otherwise,
     * and left out only when it does not fit and none of it shows. */
    void CutFill(const char *what, const Fill &f, std::size_t &k) const
    {
        const AbacusWidget w = abacus_.widget();
        const Box window{0, 0, w->core.width - 1LL, w->core.height - 1LL};
        const Box reach = Intersect(window, {kMinCoord, kMinCoord, kMaxCoord, kMaxCoord});
        const Box shown = Intersect(f.box, reach);
        const bool fits = f.box.x0 >= kMinCoord && f.box.x0 <= kMaxCoord && f.box.y0 >= kMinCoord &&
                          f.box.y0 <= kMaxCoord && f.box.x1 - f.box.x0 < kMaxSize &&
                          f.box.y1 - f.box.y0 < kMaxSize;
        if (!fits && shown.Empty())
            return;
        const std::vector<fake::Request> &out = fake::requests;
        FUZZ_CHECK(k < out.size() && out[k].kind == Kind::FillRectangle && out[k].gc == f.gc,
                   "%s: fill %s (%lld, %lld)-(%lld, %lld) was not sent", what, abacus_.GCName(f.gc), f.box.x0,
                   f.box.y0, f.box.x1, f.box.y1);
        const Box sent = Extent(out[k]);
        FUZZ_CHECK(fits ? sent == f.box : f.box.Contains(sent) && Intersect(sent, reach) == shown,
                   "%s: fill %s (%lld, %lld)-(%lld, %lld) sent as (%lld, %lld, %lld, %lld), which is not %s",
                   what, abacus_.GCName(f.gc), f.box.x0, f.box.y0, f.box.x1, f.box.y1, out[k].x, out[k].y,
                   out[k].width, out[k].height, fits ? "the whole of it" : "its part in the window");
        k++;
    }

    /* Whether a request starts in the cell, or in the space that belongs to
     * it up to the next cell to the right and below. */
    bool InCellOf(const fake::Request &r, const CellRef &cell) const
    {
        const ManualCell b = Cell(cell.deck, cell.rail, cell.slot);
        return r.x >= b.x && r.x < b.x + l_.pitchX && r.y >= b.y && r.y < b.y + l_.pitchY;
    }

    fake::Abacus &abacus_;
    const AbacusPart &a_;
    const WideLayout &l_;
    std::vector<Fill> fills_;
    std::vector<CellRef> cells_;
    bool report_ = false;
};

/* Per-rail arrays for up to 2^31 rails: only the pages of the rails that are
 * drawn or hit are ever touched, so a huge count costs no memory. */
class RailArray {
public:
    explicit RailArray(int bars) : bytes_(sizeof(int) * static_cast<std::size_t>(bars))
    {
        void *p =
            mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        FUZZ_CHECK(p != MAP_FAILED, "cannot map %zu bytes for the rails", bytes_);
        data_ = static_cast<int *>(p);
    }
    ~RailArray() { munmap(data_, bytes_); }
    RailArray(const RailArray &) = delete;
    RailArray &operator=(const RailArray &) = delete;
    int *data() { return data_; }

private:
    std::size_t bytes_;
    int *data_;
};

int ChooseCount(fake::Input &in, long long most)
{
    switch (in.U8() % 4) {
    case 0:
        return static_cast<int>(in.Range(1, 24));
    case 1:
        return static_cast<int>(in.Range(1, 70000));
    case 2:
        return static_cast<int>(in.Range(most - 40000, most));
    default:
        return static_cast<int>(in.Range(1, most));
    }
}

/* Whether the free space left of the picture and right of it (above and
 * below) are equal, or the odd pixel lies right (below); a picture larger
 * than the window overhangs on the right (below) by one more. */
bool Centred(long long window, long long picture, long long origin)
{
    const long long free = window - picture, odd = free - 2 * origin;
    return free >= 0 ? odd == 0 || odd == 1 : odd == 0 || odd == -1;
}

void CheckLayout(fake::Abacus &abacus)
{
    const AbacusWidget w = abacus.widget();
    const AbacusPart &a = abacus.part();
    const WideLayout &l = a.priv->layout;
    const long long slots = 0LL + a.decks[DECK_TOP].slots + a.decks[DECK_BOTTOM].slots;
    const long long width = w->core.width, height = w->core.height;
    FUZZ_CHECK(l.width == width && l.height == height, "layout made for %lld x %lld in a window %lld x %lld",
               l.width, l.height, width, height);
    FUZZ_CHECK(l.gapX == 8 && l.gapY == 2, "gap (%lld, %lld)", l.gapX, l.gapY);
    FUZZ_CHECK(l.beadX == l.pitchX - 8 && l.beadY == l.pitchY - 2, "bead (%lld, %lld) at pitch (%lld, %lld)",
               l.beadX, l.beadY, l.pitchX, l.pitchY);
    /* The rails take the widest pitch whose frame (8 columns more) fits the
     * width; the slots the tallest whose two boxes (6 rows more) fit the height. */
    const auto widest = [](long long pitch, long long least, long long count, long long room) {
        return pitch >= least && (pitch == least || pitch * count <= room) && (pitch + 1) * count > room;
    };
    FUZZ_CHECK(widest(l.pitchX, 8, a.bars, width - 8), "pitch.x %lld for %d rails in %lld columns", l.pitchX,
               a.bars, width);
    FUZZ_CHECK(widest(l.pitchY, 2, slots, height - 6), "pitch.y %lld for %lld slots in %lld rows", l.pitchY,
               slots, height);
    FUZZ_CHECK(l.frameWidth == l.pitchX * a.bars + 10, "frameWidth %lld", l.frameWidth);
    FUZZ_CHECK(l.topHeight == l.pitchY * a.decks[DECK_TOP].slots + 4 &&
                   l.bottomHeight == l.pitchY * a.decks[DECK_BOTTOM].slots + 4,
               "deck heights %lld and %lld", l.topHeight, l.bottomHeight);
    FUZZ_CHECK(Centred(width, l.frameWidth - 2, l.originX), "origin.x %lld for a frame %lld wide in %lld",
               l.originX, l.frameWidth - 2, width);
    FUZZ_CHECK(Centred(height, l.topHeight + l.bottomHeight - 2, l.originY),
               "origin.y %lld for a picture %lld tall in %lld", l.originY, l.topHeight + l.bottomHeight - 2,
               height);

    const auto wide = DrawnLayout(l);
    const auto field = RecordLayout(a);
    for (std::size_t i = 0; i < kLayoutFields; i++)
        if (wide[i] >= SHRT_MIN && wide[i] <= SHRT_MAX)
            FUZZ_CHECK(field[i] == wide[i], "the 16-bit %s is %d where %lld fits", kLayoutFieldNames[i],
                       field[i], wide[i]);
}

/*
 * The hit test at any (x, y) gives a deck, rail and slot in range: the slot
 * whose band holds the point, as the manual says (the band of a rail is
 * pitch.x wide and starts 4 pixels left of its beads, that of a slot pitch.y
 * high and starts a row above its beads; a point outside the frame belongs
 * to the nearest rail and slot, one between the decks to the last slot of
 * the upper deck), and a bead there exactly when the model has one there.
 */
void CheckHit(fake::Abacus &abacus, const Picture &picture, int x, int y)
{
    const AbacusPart &a = abacus.part();
    const WideLayout &l = a.priv->layout;
    int deck = -7, rail = -7, slot = -7;
    const bool hit = tallyrod::PointToBead(abacus.widget(), x, y, &deck, &rail, &slot);
    FUZZ_CHECK((deck == DECK_TOP || deck == DECK_BOTTOM) && rail >= 0 && rail < a.bars,
               "(%d, %d) hits deck %d rail %d", x, y, deck, rail);
    FUZZ_CHECK(slot >= 1 && slot <= a.decks[deck].slots, "(%d, %d) hits slot %d of %d", x, y, slot,
               a.decks[deck].slots);

    const long long bands = picture.Cell(DECK_TOP, a.bars - 1, 1).x - 4; /* the leftmost rail's band */
    const long long column = std::clamp(FloorDiv(x - bands, l.pitchX), 0LL, a.bars - 1LL);
    const long long lower = picture.Cell(DECK_BOTTOM, 0, 1).y - 1; /* the lower deck's first band */
    const int wantDeck = y < lower ? DECK_TOP : DECK_BOTTOM;
    const long long first = picture.Cell(wantDeck, 0, 1).y - 1;
    const long long wantSlot =
        std::clamp(FloorDiv(y - first, l.pitchY) + 1, 1LL, 0LL + a.decks[wantDeck].slots);
    FUZZ_CHECK(deck == wantDeck && rail == a.bars - 1 - column && slot == wantSlot,
               "(%d, %d) hits deck %d rail %d slot %d, but lies in the band of deck %d rail %lld slot %lld",
               x, y, deck, rail, slot, wantDeck, a.bars - 1 - column, wantSlot);

    const Gap gap = GapOf(a, deck, rail);
    const bool bead = slot < gap.first || slot > gap.last;
    FUZZ_CHECK(hit == bead, "(%d, %d) in deck %d rail %d slot %d: hit %d where a bead is %s", x, y, deck,
               rail, slot, hit, bead ? "there" : "not there");
}

/* A point inside the cell of (deck, rail, slot) hits that slot. */
void CheckHitInCell(fake::Abacus &abacus, const Picture &picture, fake::Input &in)
{
    const AbacusPart &a = abacus.part();
    const int deck = in.U8() & 1;
    const int rail = static_cast<int>(in.Range(0, a.bars - 1LL));
    const int slot = static_cast<int>(in.Range(1, a.decks[deck].slots));
    const ManualCell cell = picture.Cell(deck, rail, slot);
    const long long x = cell.x + in.Range(0, cell.width), y = cell.y + in.Range(0, cell.height);
    if (x < INT_MIN || x > INT_MAX || y < INT_MIN || y > INT_MAX)
        return;
    int gotDeck, gotRail, gotSlot;
    tallyrod::PointToBead(abacus.widget(), static_cast<int>(x), static_cast<int>(y), &gotDeck, &gotRail,
                          &gotSlot);
    FUZZ_CHECK(gotDeck == deck && gotRail == rail && gotSlot == slot,
               "(%lld, %lld) lies in the cell of deck %d rail %d slot %d, but hits deck %d rail %d slot %d",
               x, y, deck, rail, slot, gotDeck, gotRail, gotSlot);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fake::Input in(data, size);
    fake::Abacus abacus;
    AbacusWidget w = abacus.widget();
    AbacusPart &a = abacus.part();

    w->core.width = in.U16();
    w->core.height = in.U16();
    /* A 32-bit address space holds the two rail arrays, beside the sanitizer's
     * shadow, only for far fewer rails than the widget takes; the layout's
     * arithmetic, the same on every system, meets the most in a 64-bit run. */
    constexpr int kMostMappable = sizeof(void *) >= 8 ? limits::kHere.maxBars : 1 << 27;
    a.bars = ChooseCount(in, kMostMappable);
    a.spaces = ChooseCount(in, limits::kHere.maxSpaces);
    for (BeadDeck &deck : a.decks) {
        deck.beads = static_cast<int>(in.Range(1, 10));
        deck.slots = deck.beads + a.spaces;
        deck.factor = 1;
    }
    w->core.visible = in.U8() % 8 != 0;
    /* The painting reads the counter text only to report it; a short one will do. */
    char digits[] = "00000000000507";
    a.digits = digits;
    a.digitCount = sizeof digits;

    RailArray top(a.bars), bottom(a.bars);
    a.decks[DECK_TOP].counted = top.data();
    a.decks[DECK_BOTTOM].counted = bottom.data();

    tallyrod::Resize(tallyrod::AsWidget(w));
    CheckLayout(abacus);
    Picture picture(abacus, a.priv->layout);

    /* Bead positions for the rails that can show; the others stay at 0, all beads below the gap. */
    long long first, last;
    picture.CellColumns(first, last);
    for (long long c = first; c <= last; c++)
        for (BeadDeck &deck : a.decks)
            deck.counted[a.bars - 1 - c] = in.U8() % (deck.beads + 1);

    const GC pairs[][2] = {
        {a.beadGC, a.borderGC}, {a.borderGC, a.beadGC}, {a.eraseGC, a.eraseGC}, {a.eraseGC, a.beadGC}};
    int paints = 0;
    while (!in.Empty()) {
        fake::Clear();
        picture.Clear();
        switch (in.U8() % 5) {
        case 0:
            if (paints++ >= 2)
                break;
            tallyrod::Redisplay(tallyrod::AsWidget(w), nullptr, nullptr);
            if (w->core.visible) {
                picture.Frame(a.frameGC);
                picture.AllBeads(false);
            }
            picture.Match("expose");
            break;
        case 1:
            if (paints++ >= 2)
                break;
            tallyrod::PaintFrame(w, a.eraseGC);
            tallyrod::PaintAllBeads(w, a.eraseGC, a.eraseGC);
            picture.Frame(a.eraseGC);
            picture.AllBeads(true);
            picture.Match("erasing the picture");
            break;
        case 2: {
            const GC *pair = pairs[in.U8() % 4];
            const int deck = in.U8() & 1;
            /* Mostly a rail near the window, sometimes any rail at all. */
            const int rail = in.U8() % 4 == 0 || first > last
                                 ? static_cast<int>(in.Range(0, a.bars - 1LL))
                                 : static_cast<int>(a.bars - 1 - in.Range(first, last));
            const int slot = static_cast<int>(in.Range(1, a.decks[deck].slots));
            tallyrod::PaintBead(w, pair[0], pair[1], deck, rail, slot);
            picture.Bead(pair[0] == a.eraseGC && pair[1] == a.eraseGC, deck, rail, slot);
            picture.Match("one bead");
            break;
        }
        case 3: {
            const bool anyInt = in.U8() % 8 == 0;
            const int x = anyInt ? static_cast<int>(in.U32()) : static_cast<std::int16_t>(in.U16());
            const int y = anyInt ? static_cast<int>(in.U32()) : static_cast<std::int16_t>(in.U16());
            CheckHit(abacus, picture, x, y);
            break;
        }
        default:
            CheckHitInCell(abacus, picture, in);
            break;
        }
    }
    fake::Clear();
    return 0;
}
