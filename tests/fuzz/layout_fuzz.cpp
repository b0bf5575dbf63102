/*
 * The layout, the painting and the hit test for any window size, any number
 * of rails and any slot counts that validation lets through.
 *
 * A reference picture is built here from the layout rules, in wide integers,
 * with each bead in the cell BeadCell gives it (the hit test holds BeadCell to
 * the rules: a point inside a cell hits that cell's slot): the list of
 * requests the widget would send if the protocol had no limits.
 * The widget's requests are then held against it:
 *  - every request fits the protocol's 16-bit fields (the fake server checks);
 *  - a reference request that fits is sent exactly as it is, in its place;
 *  - one that does not fit shows, in the part of the window that requests
 *    can reach (x and y up to 32767), the same pixels as the reference: a
 *    fill is cut to the window, an outline or arc there has to be dropped
 *    without being missed;
 *  - every pixel a bead's requests can set lies inside its cell.
 * The hit test must map every point to a slot in range, and a point inside a
 * bead's cell to that bead.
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

namespace {

using fake::Kind;

constexpr long long kMinCoord = -32768, kMaxCoord = 32767, kMaxSize = 65535;

/* Pixels from x0 to x1 and from y0 to y1, all included. */
struct Box {
    long long x0, y0, x1, y1;
    bool Empty() const { return x1 < x0 || y1 < y0; }
    bool Contains(const Box &b) const { return b.Empty() || (x0 <= b.x0 && b.x1 <= x1 && y0 <= b.y0 && b.y1 <= y1); }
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

bool Fits(const fake::Request &r)
{
    return r.x >= kMinCoord && r.x <= kMaxCoord && r.y >= kMinCoord && r.y <= kMaxCoord && r.width >= 0 &&
           r.width <= kMaxSize && r.height >= 0 && r.height <= kMaxSize;
}

using fake::FloorDiv;
long long CeilDiv(long long a, long long b) { return -FloorDiv(-a, b); }

/* The layout, in wide integers, step by step as the rules give it. */
WideLayout Lay(AbacusWidget w)
{
    const AbacusPart &a = w->abacus;
    WideLayout l;
    l.gapX = 8;
    l.gapY = 2;
    l.pitchX = (static_cast<long long>(w->core.width) - l.gapX) / a.bars;
    if (l.pitchX < l.gapX)
        l.pitchX = l.gapX;
    l.pitchY = (static_cast<long long>(w->core.height) - 2 * l.gapY - 2) /
               (static_cast<long long>(a.decks[DECK_TOP].slots) + a.decks[DECK_BOTTOM].slots);
    if (l.pitchY < l.gapY)
        l.pitchY = l.gapY;
    l.frameWidth = l.pitchX * a.bars + l.gapX + 2;
    l.topHeight = l.pitchY * a.decks[DECK_TOP].slots + l.gapY + 2;
    l.bottomHeight = l.pitchY * a.decks[DECK_BOTTOM].slots + l.gapY + 2;
    l.originX = (static_cast<long long>(w->core.width) - l.frameWidth + 2) / 2;
    l.originY = (static_cast<long long>(w->core.height) - (l.topHeight + l.bottomHeight) + 2) / 2;
    l.beadX = l.pitchX - l.gapX;
    l.beadY = l.pitchY - l.gapY;
    l.width = w->core.width;
    l.height = w->core.height;
    return l;
}

/* A reference request, with the cell that holds it when it belongs to a bead. */
struct Ref {
    fake::Request request;
    bool inCell;
    Box cell;
};

class Picture {
public:
    Picture(fake::Abacus &abacus, const WideLayout &l) : abacus_(abacus), a_(abacus.part()), l_(l) {}
    const std::vector<Ref> &Refs() const { return refs_; }
    void Clear() { refs_.clear(); }

    long long DeckTop(int deck) const { return deck == DECK_TOP ? l_.originY : l_.originY + l_.topHeight; }
    long long BoxHeight(int deck) const { return l_.pitchY * a_.decks[deck].slots + l_.gapY; }
    tallyrod::BeadBox Cell(int deck, int rail, int slot) const { return tallyrod::BeadCell(l_, a_.bars, deck, rail, slot); }
    /* Left column of the cells of the leftmost rail; column c lies c pitches to its right. */
    long long FirstCellX() const { return Cell(DECK_TOP, a_.bars - 1, 1).x; }

    /* Columns whose rail line has an x the protocol can carry; the others
     * send nothing and show nothing. */
    void RailColumns(long long &first, long long &last) const
    {
        const long long x0 = FirstCellX() + l_.beadX / 2;
        first = std::max(CeilDiv(kMinCoord - x0, l_.pitchX), 0LL);
        last = std::min(FloorDiv(kMaxCoord - x0, l_.pitchX), a_.bars - 1LL);
    }

    /* Columns whose cells reach into the protocol's x range. */
    void CellColumns(long long &first, long long &last) const
    {
        const long long x0 = FirstCellX();
        first = std::max(CeilDiv(kMinCoord - l_.beadX - x0, l_.pitchX), 0LL);
        last = std::min(FloorDiv(kMaxCoord - x0, l_.pitchX), a_.bars - 1LL);
    }

    void Frame(GC gc)
    {
        const long long W = l_.pitchX * a_.bars + l_.gapX - 1;
        long long first, last;
        RailColumns(first, last);
        for (int deck : {DECK_TOP, DECK_BOTTOM}) {
            const long long Yd = DeckTop(deck), H = BoxHeight(deck);
            Fill(gc, l_.originX, Yd, W, 1);
            Fill(gc, l_.originX, Yd + H - 1, W, 1);
            Fill(gc, l_.originX, Yd, 1, H - 1);
            Fill(gc, l_.originX + W, Yd, 1, H);
            for (long long c = first; c <= last; c++)
                Fill(gc, FirstCellX() + l_.beadX / 2 + c * l_.pitchX, Yd + l_.gapY / 2, 1, H - 2);
        }
    }

    void AllBeads(GC fill, GC outline)
    {
        long long first, last;
        CellColumns(first, last);
        for (long long c = last; c >= first; c--) {
            const int rail = static_cast<int>(a_.bars - 1 - c);
            for (int deck : {DECK_BOTTOM, DECK_TOP}) {
                const int counted = a_.decks[deck].counted[rail];
                for (int slot = 1; slot <= counted; slot++)
                    Bead(fill, outline, deck, rail, slot);
                for (long long slot = counted + a_.spaces + 1LL; slot <= a_.decks[deck].slots; slot++)
                    Bead(fill, outline, deck, rail, static_cast<int>(slot));
            }
        }
        refs_.push_back({{Kind::Report, nullptr, 0, 0, 0, 0, 0, 0, {}}, false, {}});
    }

    void Bead(GC fill, GC outline, int deck, int rail, int slot)
    {
        const tallyrod::BeadBox cell = Cell(deck, rail, slot);
        const long long X = cell.x, Y = cell.y, bx = cell.width, by = cell.height;
        if (fill == a_.eraseGC && outline == a_.eraseGC) {
            /* The erased rail piece runs on over the background row below the cell. */
            cell_ = {X, Y, X + bx, Y + by + 1};
            Fill(fill, X, Y, bx + 1, by + 1, true);
            Fill(a_.frameGC, X + bx / 2, Y, 1, by + 2, true);
            return;
        }
        cell_ = {X, Y, X + bx, Y + by};
        if (bx > by) {
            const long long d = by - 1, xl = X + bx / 2 - (bx - by) / 2, xr = X + bx / 2 + (bx - by) / 2;
            const long long cy = Y + (by - 1) / 2;
            Circle(Kind::DrawArc, outline, d, xl, cy);
            Circle(Kind::DrawArc, outline, d, xr, cy);
            Add(Kind::DrawRectangle, outline, xl, Y, bx - by, by, true);
            Circle(Kind::FillArc, fill, d, xl, cy);
            Circle(Kind::FillArc, fill, d, xr, cy);
            Fill(fill, xl, Y, bx - by, by, true);
        } else if (bx < by) {
            const long long d = bx - 1, cx = X + (bx - 1) / 2;
            const long long yt = Y + by / 2 - (by - bx) / 2, yb = Y + by / 2 + (by - bx) / 2;
            Circle(Kind::DrawArc, outline, d, cx, yt);
            Circle(Kind::DrawArc, outline, d, cx, yb);
            Add(Kind::DrawRectangle, outline, X, yt, bx, by - bx, true);
            Circle(Kind::FillArc, fill, d, cx, yt);
            Circle(Kind::FillArc, fill, d, cx, yb);
            Fill(fill, X, yt, bx, by - bx, true);
        } else {
            const long long d = by - 1, cx = X + (bx - 1) / 2, cy = Y + (by - 1) / 2;
            Circle(Kind::FillArc, fill, d, cx, cy);
            Circle(Kind::DrawArc, outline, d, cx, cy);
        }
    }

    /* Holds the widget's requests against the reference, as the file's comment says. */
    void Match(const char *what) const
    {
        const AbacusWidget w = abacus_.widget();
        const Box window{0, 0, w->core.width - 1LL, w->core.height - 1LL};
        const Box reach = Intersect(window, {kMinCoord, kMinCoord, kMaxCoord, kMaxCoord});
        const std::vector<fake::Request> &out = fake::requests;
        std::size_t k = 0;

        for (const Ref &ref : refs_) {
            const fake::Request &r = ref.request;
            const char *name = fake::KindName(r.kind);
            if (r.kind == Kind::Report || Fits(r)) {
                FUZZ_CHECK(k < out.size(), "%s: the widget stopped at request %zu, before %s %s (%lld, %lld, %lld, %lld)",
                           what, k, name, abacus_.GCName(r.gc), r.x, r.y, r.width, r.height);
                const fake::Request &o = out[k];
                FUZZ_CHECK(o.kind == r.kind && o.gc == r.gc && o.x == r.x && o.y == r.y && o.width == r.width &&
                               o.height == r.height,
                           "%s: request %zu is %s %s (%lld, %lld, %lld, %lld), expected %s %s (%lld, %lld, %lld, %lld)",
                           what, k, fake::KindName(o.kind), abacus_.GCName(o.gc), o.x, o.y, o.width, o.height, name,
                           abacus_.GCName(r.gc), r.x, r.y, r.width, r.height);
                k++;
            } else if (r.kind == Kind::FillRectangle) {
                const Box shown = Intersect(Extent(r), reach);
                if (shown.Empty())
                    continue;
                FUZZ_CHECK(k < out.size() && out[k].kind == r.kind && out[k].gc == r.gc,
                           "%s: the part in the window of %s %s (%lld, %lld, %lld, %lld) was not sent", what, name,
                           abacus_.GCName(r.gc), r.x, r.y, r.width, r.height);
                const Box sent = Extent(out[k]);
                FUZZ_CHECK(Intersect(Extent(r), window).Contains(sent) && Intersect(sent, reach) == shown,
                           "%s: %s (%lld, %lld, %lld, %lld) cut to the window is not the next request (%lld, %lld, "
                           "%lld, %lld)",
                           what, name, r.x, r.y, r.width, r.height, out[k].x, out[k].y, out[k].width, out[k].height);
                k++;
            } else {
                FUZZ_CHECK(Intersect(Extent(r), reach).Empty(),
                           "%s: %s (%lld, %lld, %lld, %lld) cannot be sent, yet would show in the window", what, name,
                           r.x, r.y, r.width, r.height);
                continue;
            }
            if (ref.inCell)
                FUZZ_CHECK(ref.cell.Contains(Extent(out[k - 1])),
                           "%s: %s (%lld, %lld, %lld, %lld) leaves its cell (%lld, %lld)-(%lld, %lld)", what,
                           fake::KindName(out[k - 1].kind), out[k - 1].x, out[k - 1].y, out[k - 1].width,
                           out[k - 1].height, ref.cell.x0, ref.cell.y0, ref.cell.x1, ref.cell.y1);
        }
        FUZZ_CHECK(k == out.size(), "%s: %zu requests more than the picture has, the first %s (%lld, %lld, %lld, %lld)",
                   what, out.size() - k, fake::KindName(out[k].kind), out[k].x, out[k].y, out[k].width,
                   out[k].height);
    }

private:
    void Add(Kind kind, GC gc, long long x, long long y, long long width, long long height, bool inCell = false,
             int angle2 = 0)
    {
        refs_.push_back({{kind, gc, x, y, width, height, 0, angle2, {}}, inCell, cell_});
    }
    void Fill(GC gc, long long x, long long y, long long width, long long height, bool inCell = false)
    {
        Add(Kind::FillRectangle, gc, x, y, width, height, inCell);
    }
    void Circle(Kind kind, GC gc, long long d, long long cx, long long cy)
    {
        if (d >= 1)
            Add(kind, gc, cx - d / 2, cy - d / 2, d, d, true, 360 * 64);
    }

    fake::Abacus &abacus_;
    const AbacusPart &a_;
    const WideLayout &l_;
    std::vector<Ref> refs_;
    Box cell_{};
};

/* Per-rail arrays for up to 2^31 rails: only the pages of the rails that are
 * drawn or hit are ever touched, so a huge count costs no memory. */
class RailArray {
public:
    explicit RailArray(int bars) : bytes_(sizeof(int) * static_cast<std::size_t>(bars))
    {
        void *p = mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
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
    case 0: return static_cast<int>(in.Range(1, 24));
    case 1: return static_cast<int>(in.Range(1, 70000));
    case 2: return static_cast<int>(in.Range(most - 40000, most));
    default: return static_cast<int>(in.Range(1, most));
    }
}

void CheckLayoutFields(fake::Abacus &abacus, const WideLayout &l)
{
    const AbacusPart &a = abacus.part();
    const WideLayout &wide = a.layout;
    const long long got[] = {wide.gapX, wide.gapY, wide.pitchX, wide.pitchY, wide.frameWidth, wide.topHeight,
                             wide.bottomHeight, wide.originX, wide.originY, wide.beadX, wide.beadY};
    const long long want[] = {l.gapX, l.gapY, l.pitchX, l.pitchY, l.frameWidth, l.topHeight,
                              l.bottomHeight, l.originX, l.originY, l.beadX, l.beadY};
    const short field[] = {a.gap.x, a.gap.y, a.pitch.x, a.pitch.y, a.frameWidth, a.decks[DECK_TOP].height,
                           a.decks[DECK_BOTTOM].height, a.origin.x, a.origin.y, a.beadSize.x, a.beadSize.y};
    const char *names[] = {"gap.x", "gap.y", "pitch.x", "pitch.y", "frameWidth", "top height", "bottom height",
                           "origin.x", "origin.y", "beadSize.x", "beadSize.y"};
    for (std::size_t i = 0; i < sizeof want / sizeof want[0]; i++) {
        FUZZ_CHECK(got[i] == want[i], "layout %s is %lld, expected %lld", names[i], got[i], want[i]);
        if (want[i] >= SHRT_MIN && want[i] <= SHRT_MAX)
            FUZZ_CHECK(field[i] == want[i], "the 16-bit %s is %d where %lld fits", names[i], field[i], want[i]);
    }
}

/* The hit test at (x, y), against the rules and the cell that holds the point. */
void CheckHit(fake::Abacus &abacus, const WideLayout &l, int x, int y)
{
    const AbacusPart &a = abacus.part();
    int deck = -7, rail = -7, slot = -7;
    const bool hit = tallyrod::PointToBead(abacus.widget(), x, y, &deck, &rail, &slot);

    long long xx = x - l.originX, yy = y - l.originY;
    int wantDeck = DECK_TOP;
    if (yy > l.topHeight) {
        wantDeck = DECK_BOTTOM;
        yy -= l.topHeight;
    }
    const long long wantRail = std::clamp(a.bars - 1 - (xx - l.gapX / 2) / l.pitchX, 0LL, a.bars - 1LL);
    const long long wantSlot = std::clamp((yy - l.gapY / 2) / l.pitchY + 1, 1LL, 0LL + a.decks[wantDeck].slots);
    const int c = a.decks[wantDeck].counted[wantRail];
    const bool wantHit = wantSlot <= c || wantSlot > c + static_cast<long long>(a.spaces);
    FUZZ_CHECK(deck == wantDeck && rail == wantRail && slot == wantSlot && hit == wantHit,
               "(%d, %d) hits deck %d rail %d slot %d (%d), expected deck %d rail %lld slot %lld (%d)", x, y, deck,
               rail, slot, hit, wantDeck, wantRail, wantSlot, wantHit);
}

/* A point inside the cell of (deck, rail, slot) hits that slot. */
void CheckHitInCell(fake::Abacus &abacus, const Picture &picture, fake::Input &in)
{
    const AbacusPart &a = abacus.part();
    const int deck = in.U8() & 1;
    const int rail = static_cast<int>(in.Range(0, a.bars - 1LL));
    const int slot = static_cast<int>(in.Range(1, a.decks[deck].slots));
    const tallyrod::BeadBox cell = picture.Cell(deck, rail, slot);
    const long long x = cell.x + in.Range(0, cell.width), y = cell.y + in.Range(0, cell.height);
    if (x < INT_MIN || x > INT_MAX || y < INT_MIN || y > INT_MAX)
        return;
    int gotDeck, gotRail, gotSlot;
    tallyrod::PointToBead(abacus.widget(), static_cast<int>(x), static_cast<int>(y), &gotDeck, &gotRail, &gotSlot);
    FUZZ_CHECK(gotDeck == deck && gotRail == rail && gotSlot == slot,
               "(%lld, %lld) lies in the cell of deck %d rail %d slot %d, but hits deck %d rail %d slot %d", x, y,
               deck, rail, slot, gotDeck, gotRail, gotSlot);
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
    a.bars = ChooseCount(in, 2147483644);
    a.spaces = ChooseCount(in, 1073741813);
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
    const WideLayout l = Lay(w);
    CheckLayoutFields(abacus, l);
    Picture picture(abacus, l);

    /* Bead positions for the rails that can show; the others stay at 0, all beads below the gap. */
    long long first, last;
    picture.CellColumns(first, last);
    for (long long c = first; c <= last; c++)
        for (BeadDeck &deck : a.decks)
            deck.counted[a.bars - 1 - c] = in.U8() % (deck.beads + 1);

    const GC pairs[][2] = {{a.beadGC, a.borderGC}, {a.borderGC, a.beadGC}, {a.eraseGC, a.eraseGC},
                           {a.eraseGC, a.beadGC}};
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
                picture.AllBeads(a.beadGC, a.borderGC);
            }
            picture.Match("expose");
            break;
        case 1:
            if (paints++ >= 2)
                break;
            tallyrod::PaintFrame(w, a.eraseGC);
            tallyrod::PaintAllBeads(w, a.eraseGC, a.eraseGC);
            picture.Frame(a.eraseGC);
            picture.AllBeads(a.eraseGC, a.eraseGC);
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
            picture.Bead(pair[0], pair[1], deck, rail, slot);
            picture.Match("one bead");
            break;
        }
        case 3: {
            const bool anyInt = in.U8() % 8 == 0;
            const int x = anyInt ? static_cast<int>(in.U32()) : static_cast<std::int16_t>(in.U16());
            const int y = anyInt ? static_cast<int>(in.U32()) : static_cast<std::int16_t>(in.U16());
            CheckHit(abacus, l, x, y);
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
