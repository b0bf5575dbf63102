/*
 * A Motif label asks the server for the size and depth of a pixmap it did
 * not make (a GetGeometry, one round trip each) and keeps them in its pixmap
 * cache under the empty name.  The cache entry is made here as the label
 * would make it, with what the program already knows, through Motif's own
 * entry into its cache, _XmCachePixmap: exported by libXm but declared in no
 * installed header; weak, so that a libXm without it only costs the round
 * trips.
 */
#include "MotifFix.h"

extern "C" Boolean _XmCachePixmap(Pixmap pixmap, Screen *screen, char *imageName, Pixel foreground,
                                  Pixel background, int depth, Dimension width, Dimension height)
    __attribute__((weak));

void CacheMotifPixmap(Pixmap pixmap, Screen *screen, int depth, Dimension width, Dimension height)
{
    if (_XmCachePixmap != nullptr)
        _XmCachePixmap(pixmap, screen, const_cast<char *>(""), 1, 0, depth, width, height);
}
