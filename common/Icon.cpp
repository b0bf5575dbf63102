/* The icon: a 64 x 64 abacus with seven rails, beads at rest. */
#include "Startup.h"

namespace {

using Bitmap = std::array<unsigned char, kIconSize * kIconSize / 8>;

constexpr void Set(Bitmap &bits, int row, int column)
{
    bits[static_cast<unsigned>(row * (kIconSize / 8) + column / 8)] |=
        static_cast<unsigned char>(1U << (column % 8));
}

constexpr void SetBlock(Bitmap &bits, int top, int bottom, int left, int right)
{
    for (int row = top; row <= bottom; row++)
        for (int column = left; column <= right; column++)
            Set(bits, row, column);
}

/* A bead 6 wide and 4 tall with cut corners, its top row at row, on the rail at column left. */
constexpr void SetBead(Bitmap &bits, int row, int rail)
{
    SetBlock(bits, row, row, rail - 1, rail + 2);
    SetBlock(bits, row + 1, row + 2, rail - 2, rail + 3);
    SetBlock(bits, row + 3, row + 3, rail - 1, rail + 2);
}

constexpr Bitmap MakeIcon()
{
    Bitmap bits{};
    constexpr int last = kIconSize - 1;
    SetBlock(bits, 0, 2, 0, last);
    SetBlock(bits, last - 2, last, 0, last);
    SetBlock(bits, 0, last, 0, 2);
    SetBlock(bits, 0, last, last - 2, last);
    SetBlock(bits, 19, 20, 0, last);
    for (int rail = 7; rail <= 55; rail += 8) {
        SetBlock(bits, 3, 60, rail, rail + 1);
        for (int row : {10, 15})
            SetBead(bits, row, rail);
        for (int row : {37, 42, 47, 52, 57})
            SetBead(bits, row, rail);
    }
    return bits;
}

} // namespace

constexpr Bitmap iconBitmapData = MakeIcon();
const Bitmap iconBitmap = iconBitmapData;
