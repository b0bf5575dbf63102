/*
 * tallyrodm asks the server for its keyboard map once, not once more for
 * every key of Motif's virtual bindings.
 *
 * Motif 2.3.8 makes its virtual key bindings (osfUp, osfActivate, ...) as
 * its display object is created: for each binding it finds a keycode of the
 * keysym (XKeysymToKeycode) and then, to learn the modifier the keysym needs
 * on that key, asks the server for that one key's keysyms
 * (XGetKeyboardMapping with a count of 1, lib/Xm/VirtKeys.c,
 * CvtStringToVirtualBinding, compiled with FIX_1604).  That is a round trip
 * for each of some thirty bindings, right after the same routine has had the
 * toolkit fetch the whole map (XtGetKeysymTable).
 *
 * The mend: this definition of XGetKeyboardMapping, which the executable's
 * own symbol gives libXm too, answers a request for one key of the
 * program's display from the toolkit's copy of the map.  The server's reply
 * for one key holds the same keysyms as the whole map holds for it, and the
 * same number of keysyms per key (the map's), so the answer is the server's
 * own; the toolkit fetches its copy again at every MappingNotify, before
 * anyone else sees the event.  Any other request, and every request before
 * the display is handed over, goes to libX11.
 *
 * It can go when libXm reads the modifiers from the map it already has.
 */
#include <dlfcn.h>

#include <cstdlib>
#include <cstring>

#include <X11/Intrinsic.h>

#include "MotifFix.h"

namespace {

/* The display whose keys the toolkit's map answers for; set once at start-up. */
Display *toolkitDisplay = nullptr;

using GetKeyboardMapping = KeySym *(*)(Display *, KeyCode, int, int *);

GetKeyboardMapping Xlibs()
{
    static const auto real = reinterpret_cast<GetKeyboardMapping>(dlsym(RTLD_NEXT, "XGetKeyboardMapping"));
    return real;
}

} // namespace

void AnswerOneKeyFromTheToolkit(Display *display) { toolkitDisplay = display; }

extern "C" __attribute__((visibility("default"))) KeySym *XGetKeyboardMapping(Display *display,
                                                                              KeyCode first, int count,
                                                                              int *perKeycode)
{
    /* The toolkit's own fetch of the map comes through here too. */
    static bool fetching = false;
    if (display != toolkitDisplay || count != 1 || fetching)
        return Xlibs()(display, first, count, perKeycode);
    fetching = true;
    KeyCode min = 0;
    int per = 0;
    const KeySym *map = XtGetKeysymTable(display, &min, &per);
    fetching = false;
    int low = 0, high = 0;
    XDisplayKeycodes(display, &low, &high);
    if (map == nullptr || per <= 0 || first < low || first > high || first < min)
        return Xlibs()(display, first, count, perKeycode);
    /* Xlib's caller gives it back with XFree, which is free. */
    auto *keysyms = static_cast<KeySym *>(malloc(sizeof(KeySym) * static_cast<std::size_t>(per)));
    if (keysyms == nullptr)
        return nullptr;
    memcpy(keysyms, map + static_cast<std::size_t>(first - min) * static_cast<std::size_t>(per),
           sizeof(KeySym) * static_cast<std::size_t>(per));
    *perKeycode = per;
    return keysyms;
}
