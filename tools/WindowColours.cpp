/*
 * Prints the colours that a window shows on the screen, one line each, as
 * "#rrggbb count", the most frequent first.
 *
 *   WindowColours WINDOW    exit 0; 1 when the window cannot be read (not
 *                           mapped yet, or gone)
 *
 * or, with a colour, where the window shows it: "x y" of its lowest pixel,
 * the rightmost of them (exit 1 when it shows nowhere).
 *
 *   WindowColours WINDOW #rrggbb
 */
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <utility>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// Set by NoteError and never cleared, so one X error anywhere before the check in main is enough
// to make the window count as unreadable.
bool failed = false;

// Xlib's default handler ends the process on a protocol error. This one returns, so that a window
// that is gone leads to main's own message and exit status 1.
int NoteError(Display *, XErrorEvent *)
{
    failed = true;
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    char *end = nullptr;
    const unsigned long window = argc == 2 || argc == 3 ? strtoul(argv[1], &end, 0) : 0;
    unsigned red = 0, green = 0, blue = 0;
    char extra;
    // The extra %c catches trailing text: "#ff80001" converts four items instead of three and is
    // refused.
    if ((argc != 2 && argc != 3) || end == argv[1] || *end != '\0' ||
        (argc == 3 && sscanf(argv[2], "#%2x%2x%2x%c", &red, &green, &blue, &extra) != 3)) {
        fprintf(stderr, "usage: WindowColours WINDOW [#rrggbb]\n");
        return 2;
    }
    Display *display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        fprintf(stderr, "WindowColours: cannot open the display\n");
        return 2;
    }
    XSetErrorHandler(NoteError);
    XWindowAttributes attributes;
    XImage *image = nullptr;
    // XGetImage fails with BadMatch on a window that is not viewable, so the map state is checked
    // first.
    if (XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable)
        image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                          static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    XSync(display, False);
    if (image == nullptr || failed) {
        fprintf(stderr, "WindowColours: window 0x%lx cannot be read\n", window);
        return 1;
    }

    if (argc == 3) {
        XColor wanted = {};
        // Multiplying by 257 spreads 8 bits over X's 16-bit range: 0x80 becomes 0x8080 and 0xff
        // becomes 0xffff.
        wanted.red = static_cast<unsigned short>(red * 257);
        wanted.green = static_cast<unsigned short>(green * 257);
        wanted.blue = static_cast<unsigned short>(blue * 257);
        bool found = false;
        // XAllocColor fills in the pixel value to look for. The scan runs from the bottom row up
        // and from right to left, so its first match is the one to print.
        if (XAllocColor(display, attributes.colormap, &wanted))
            for (int y = image->height - 1; !found && y >= 0; y--)
                for (int x = image->width - 1; !found && x >= 0; x--)
                    if (XGetPixel(image, x, y) == wanted.pixel) {
                        printf("%d %d\n", x, y);
                        found = true;
                    }
        XDestroyImage(image);
        XCloseDisplay(display);
        return found ? 0 : 1;
    }

    std::map<unsigned long, long> counts;
    for (int y = 0; y < image->height; y++)
        for (int x = 0; x < image->width; x++)
            counts[XGetPixel(image, x, y)]++;
    XDestroyImage(image);

    std::vector<XColor> colours;
    for (const auto &entry : counts) {
        XColor colour = {};
        colour.pixel = entry.first;
        colours.push_back(colour);
    }
    // Fills in red, green and blue for the whole array in one request; the pixel fields stay as
    // they were and serve as keys into counts below.
    XQueryColors(display, attributes.colormap, colours.data(), static_cast<int>(colours.size()));

    std::vector<std::pair<long, XColor>> rows;
    for (const XColor &colour : colours)
        rows.emplace_back(counts[colour.pixel], colour);
    // Colours with equal counts keep the map's ascending pixel order, which makes the output
    // repeatable.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto &a, const auto &b) { return a.first > b.first; });
    for (const auto &[count, colour] : rows)
        printf("#%02x%02x%02x %ld\n", colour.red >> 8, colour.green >> 8, colour.blue >> 8, count);
    XCloseDisplay(display);
    return 0;
}
