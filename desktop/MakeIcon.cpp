/*
 * Writes the programs' icon picture (common/tallyrod.xbm, the one the shell
 * shows) as a file for the desktop: "MakeIcon out.svg" writes a scalable
 * picture of the same pixels, black squares on white.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "tallyrod.xbm"

namespace {

constexpr int kIconSize = tallyrod_width;
static_assert(tallyrod_height == kIconSize, "the icon is square");
constexpr int kRowBytes = (kIconSize + 7) / 8;

/* XBM puts the leftmost pixel of each byte in its lowest bit; a set bit is drawn. */
bool PixelSet(int row, int column)
{
    return (tallyrod_bits[row * kRowBytes + column / 8] >> (column % 8)) & 1U;
}

/* A run of set pixels in one row, [left, right). */
struct Run {
    int left, right;
    bool operator==(const Run &) const = default;
};

std::vector<Run> RunsOfRow(int row)
{
    std::vector<Run> runs;
    for (int column = 0; column < kIconSize; column++) {
        if (!PixelSet(row, column))
            continue;
        if (!runs.empty() && runs.back().right == column)
            runs.back().right++;
        else
            runs.push_back({column, column + 1});
    }
    return runs;
}

/* One path of rectangles: each run of a row, taken down over the rows below
 * that have the same run. */
std::string Svg()
{
    std::vector<std::vector<Run>> rows;
    for (int row = 0; row < kIconSize; row++)
        rows.push_back(RunsOfRow(row));
    auto contains = [](const std::vector<Run> &runs, const Run &run) {
        for (const Run &r : runs)
            if (r == run)
                return true;
        return false;
    };

    std::string path;
    for (int row = 0; row < kIconSize; row++) {
        for (const Run &run : rows[static_cast<std::size_t>(row)]) {
            if (row > 0 && contains(rows[static_cast<std::size_t>(row - 1)], run))
                continue; /* drawn with the rows above */
            int height = 1;
            while (row + height < kIconSize && contains(rows[static_cast<std::size_t>(row + height)], run))
                height++;
            const int width = run.right - run.left;
            path += "M" + std::to_string(run.left) + " " + std::to_string(row) + "h" + std::to_string(width) +
                    "v" + std::to_string(height) + "h-" + std::to_string(width) + "z";
        }
    }
    const std::string size = std::to_string(kIconSize);
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
           size + "\" height=\"" + size + "\" viewBox=\"0 0 " + size + " " + size +
           "\" shape-rendering=\"crispEdges\">\n"
           "<title>tallyrod</title>\n"
           "<rect width=\"" +
           size + "\" height=\"" + size +
           "\" fill=\"#ffffff\"/>\n"
           "<path fill=\"#000000\" d=\"" +
           path +
           "\"/>\n"
           "</svg>\n";
}

bool EndsWith(const std::string &s, const std::string &tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2 || !EndsWith(argv[1], ".svg")) {
        fprintf(stderr, "usage: %s file.svg\n", argc > 0 ? argv[0] : "MakeIcon");
        return 1;
    }
    const std::string path = argv[1];
    const std::string text = Svg();
    FILE *file = fopen(path.c_str(), "wb");
    bool written = file != nullptr && fwrite(text.data(), 1, text.size(), file) == text.size();
    if (file != nullptr)
        written = fclose(file) == 0 && written;
    if (!written) {
        perror(path.c_str());
        return 1;
    }
    return 0;
}
