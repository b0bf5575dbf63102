/*
 * The layout's values side by side: as the layout the widget draws by holds
 * them, and as the record's 16-bit fields do, in one order, for the checks
 * that the one is the other narrowed.  Header only, for the fuzzers too.
 */
#ifndef TALLYROD_TEST_LAYOUT_FIELDS_H
#define TALLYROD_TEST_LAYOUT_FIELDS_H

#include <array>

#include "AbacusInt.h"

constexpr std::size_t kLayoutFields = 11;

constexpr std::array<const char *, kLayoutFields> kLayoutFieldNames = {
    "gap.x",      "gap.y",      "pitch.x",       "pitch.y",  "beadSize.x", "beadSize.y",
    "frameWidth", "top height", "bottom height", "origin.x", "origin.y"};

inline std::array<long long, kLayoutFields> DrawnLayout(const WideLayout &l)
{
    return {l.gapX,       l.gapY,      l.pitchX,       l.pitchY,  l.beadX,  l.beadY,
            l.frameWidth, l.topHeight, l.bottomHeight, l.originX, l.originY};
}

inline std::array<short, kLayoutFields> RecordLayout(const AbacusPart &a)
{
    return {a.gap.x,
            a.gap.y,
            a.pitch.x,
            a.pitch.y,
            a.beadSize.x,
            a.beadSize.y,
            a.frameWidth,
            a.decks[DECK_TOP].height,
            a.decks[DECK_BOTTOM].height,
            a.origin.x,
            a.origin.y};
}

#endif
