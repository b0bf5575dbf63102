/*
 * Writes the programs' icon picture (iconBitmap, the one the shell shows) as
 * a file for the desktop: "MakeIcon out.png" writes a 1-bit grey PNG, black
 * on white; "MakeIcon out.xbm" writes an X bitmap.  The PNG needs no library:
 * its image data goes out in stored (uncompressed) deflate blocks.
 */
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "Startup.h"

namespace {

using Bytes = std::vector<unsigned char>;

constexpr int kRowBytes = kIconSize / 8;

std::uint32_t Crc32(const unsigned char *data, std::size_t size, std::uint32_t crc = 0)
{
    crc = ~crc;
    for (std::size_t i = 0; i < size; i++) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; bit++)
            crc = (crc >> 1) ^ (0xEDB88320U & (0U - (crc & 1U)));
    }
    return ~crc;
}

std::uint32_t Adler32(const Bytes &data)
{
    std::uint32_t a = 1, b = 0;
    for (unsigned char byte : data) {
        a = (a + byte) % 65521U;
        b = (b + a) % 65521U;
    }
    return (b << 16) | a;
}

void Put32(Bytes &out, std::uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<unsigned char>(v >> shift));
}

void PutChunk(Bytes &out, const char type[5], const Bytes &data)
{
    Put32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    Put32(out, Crc32(out.data() + start, out.size() - start));
}

/* XBM puts the leftmost pixel in the lowest bit and draws a set bit; PNG grey
 * puts it in the highest bit, and 0 is black. */
unsigned char PngByte(unsigned char xbm)
{
    unsigned char reversed = 0;
    for (int bit = 0; bit < 8; bit++)
        if (xbm & (1U << bit))
            reversed |= static_cast<unsigned char>(0x80U >> bit);
    return static_cast<unsigned char>(~reversed);
}

Bytes Png()
{
    Bytes raw; /* each row: filter type 0, then the row's bits */
    for (int row = 0; row < kIconSize; row++) {
        raw.push_back(0);
        for (int column = 0; column < kRowBytes; column++)
            raw.push_back(PngByte(iconBitmap[static_cast<std::size_t>(row * kRowBytes + column)]));
    }

    Bytes zlib = {0x78, 0x01};
    /* One stored block holds the whole image: it is far below 65535 bytes. */
    const auto length = static_cast<std::uint16_t>(raw.size());
    zlib.push_back(1); /* final block, stored */
    zlib.push_back(static_cast<unsigned char>(length & 0xFF));
    zlib.push_back(static_cast<unsigned char>(length >> 8));
    zlib.push_back(static_cast<unsigned char>(~length & 0xFF));
    zlib.push_back(static_cast<unsigned char>((~length >> 8) & 0xFF));
    zlib.insert(zlib.end(), raw.begin(), raw.end());
    Put32(zlib, Adler32(raw));

    Bytes header;
    Put32(header, kIconSize);
    Put32(header, kIconSize);
    header.insert(header.end(), {1 /* bit depth */, 0 /* grey */, 0, 0, 0 /* no interlace */});

    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    PutChunk(png, "IHDR", header);
    PutChunk(png, "IDAT", zlib);
    PutChunk(png, "IEND", {});
    return png;
}

std::string Xbm()
{
    std::string text = "#define tallyrod_width " + std::to_string(kIconSize) + "\n" +
                       "#define tallyrod_height " + std::to_string(kIconSize) + "\n" +
                       "static unsigned char tallyrod_bits[] = {";
    char hex[8];
    for (std::size_t i = 0; i < iconBitmap.size(); i++) {
        snprintf(hex, sizeof hex, "0x%02x", iconBitmap[i]);
        text += (i % 12 == 0 ? "\n   " : " ");
        text += hex;
        if (i + 1 < iconBitmap.size())
            text += ",";
    }
    text += "};\n";
    return text;
}

bool EndsWith(const std::string &s, const std::string &tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2 || !(EndsWith(argv[1], ".png") || EndsWith(argv[1], ".xbm"))) {
        fprintf(stderr, "usage: %s {file.png|file.xbm}\n", argc > 0 ? argv[0] : "MakeIcon");
        return 1;
    }
    const std::string path = argv[1];
    Bytes data;
    if (EndsWith(path, ".png")) {
        data = Png();
    } else {
        const std::string text = Xbm();
        data.assign(text.begin(), text.end());
    }
    FILE *file = fopen(path.c_str(), "wb");
    bool written = file != nullptr && fwrite(data.data(), 1, data.size(), file) == data.size();
    if (file != nullptr)
        written = fclose(file) == 0 && written;
    if (!written) {
        perror(path.c_str());
        return 1;
    }
    return 0;
}
