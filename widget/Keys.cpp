/*
 * Abacus widget: the keys under any keyboard layout.
 *
 * The toolkit matches a translation on a key by the keysym the key gives in
 * the keyboard group in use: with a Russian or Greek layout active the key
 * that gives q under a Latin layout gives Cyrillic_shorti or semicolon, and
 * "<KeyPress>q: quit()" never matches.  AbacusLatinKeysym reads such a key
 * as its Latin keysym, for a host's key translator (see Abacus.h): a key of
 * a group that has Latin letters keeps its keysym (an AZERTY q is where q is
 * printed, a German z where z is), as does a key that means the same in
 * every group (Return, the arrows, the function keys, Motif's virtual keys);
 * any other key of a group without Latin letters gives the keysym it has in
 * the first group of the keyboard that has them (with the same modifiers,
 * so that Shift still makes Q), or, on a keyboard that has no such group,
 * the keysym of the key in the same place on the US layout, found by the
 * key's XKB name (AD01 for the key of q).
 */
#include <cstring>

#include <X11/XKBlib.h>
#include <X11/keysym.h>

#include <tallyrod/Abacus.h>

namespace {

constexpr int kMaxGroups = 4;
/* The bits of a key event's state that name its group (XkbGroupForCoreState). */
constexpr unsigned kGroupBits = 0x6000;

/* Keysyms that mean the same in every group: the keypad, function, cursor
 * and modifier keys (0xfd00-0xffff, dead keys and group switches among
 * them) and the vendors' (Motif's osf keysyms). */
bool SameInEveryGroup(KeySym keysym)
{
    return keysym == NoSymbol || (keysym >= 0xfd00 && keysym <= 0xffff) || (keysym & 0x10000000) != 0;
}

/* The groups the key has: XKB gives NoSymbol beyond them. */
int GroupsOfKey(Display *display, KeyCode keycode)
{
    int groups = 0;
    while (groups < kMaxGroups && XkbKeycodeToKeysym(display, keycode, groups, 0) != NoSymbol)
        groups++;
    return groups;
}

/* Whether any key of the keyboard gives a Latin letter in the group, unshifted. */
bool GroupIsLatin(Display *display, int group)
{
    int low = 0, high = 0;
    XDisplayKeycodes(display, &low, &high);
    for (int keycode = low; keycode <= high; keycode++) {
        const KeySym keysym = XkbKeycodeToKeysym(display, static_cast<KeyCode>(keycode), group, 0);
        if (keysym >= XK_a && keysym <= XK_z)
            return true;
    }
    return false;
}

/* The US layout's printing keys by their XKB names: a row of names, its
 * keysyms unshifted and shifted (ASCII, whose keysyms are their codes). */
struct UsRow {
    const char *prefix; /* "AE" for AE01, AE02, ...; a whole name for a single key */
    const char *plain;
    const char *shifted;
};
constexpr UsRow kUsLayout[] = {
    {"AE", "1234567890-=", "!@#$%^&*()_+"},
    {"AD", "qwertyuiop[]", "QWERTYUIOP{}"},
    {"AC", "asdfghjkl;'", "ASDFGHJKL:\""},
    {"AB", "zxcvbnm,./", "ZXCVBNM<>?"},
    {"TLDE", "`", "~"},
    {"BKSL", "\\", "|"},
};

/* The keysym of the key named name (4 characters, not terminated) on the US layout, or NoSymbol. */
KeySym UsKeysym(const char *name, bool shifted)
{
    for (const UsRow &row : kUsLayout) {
        const size_t prefix = strlen(row.prefix);
        if (strncmp(name, row.prefix, prefix) != 0)
            continue;
        size_t index = 0;
        if (prefix == 2) {
            if (name[2] < '0' || name[2] > '9' || name[3] < '0' || name[3] > '9')
                return NoSymbol;
            index = static_cast<size_t>((name[2] - '0') * 10 + (name[3] - '0'));
            if (index < 1 || index > strlen(row.plain))
                return NoSymbol;
            index--;
        }
        return static_cast<unsigned char>((shifted ? row.shifted : row.plain)[index]);
    }
    return NoSymbol;
}

/* The US keysym of the key, by its XKB name (one request to the server). */
KeySym UsKeysymOfKey(Display *display, KeyCode keycode, Modifiers modifiers)
{
    XkbDescPtr keyboard = XkbAllocKeyboard();
    if (keyboard == nullptr)
        return NoSymbol;
    int low = 0, high = 0;
    XDisplayKeycodes(display, &low, &high);
    keyboard->device_spec = XkbUseCoreKbd;
    keyboard->min_key_code = static_cast<KeyCode>(low);
    keyboard->max_key_code = static_cast<KeyCode>(high);
    if (XkbGetNames(display, XkbKeyNamesMask, keyboard) != Success) {
        XkbFreeKeyboard(keyboard, 0, True);
        return NoSymbol;
    }
    KeySym keysym = NoSymbol;
    if (keyboard->names != nullptr && keyboard->names->keys != nullptr && keycode >= keyboard->min_key_code &&
        keycode <= keyboard->max_key_code) {
        const bool shift = (modifiers & ShiftMask) != 0;
        keysym = UsKeysym(keyboard->names->keys[keycode].name, shift);
        /* Caps Lock makes a letter a capital, and Shift a small one again. */
        if (keysym >= XK_a && keysym <= XK_z && (modifiers & LockMask) != 0)
            keysym = UsKeysym(keyboard->names->keys[keycode].name, !shift);
        else if (keysym >= XK_A && keysym <= XK_Z && (modifiers & LockMask) != 0)
            keysym = UsKeysym(keyboard->names->keys[keycode].name, false);
    }
    XkbFreeKeyboard(keyboard, 0, True);
    return keysym;
}

} // namespace

extern "C" KeySym AbacusLatinKeysym(Display *display, unsigned int keycode, Modifiers modifiers,
                                    KeySym keysym)
{
    if (SameInEveryGroup(keysym) || keycode > 255)
        return keysym;
    const auto key = static_cast<KeyCode>(keycode);
    const int groups = GroupsOfKey(display, key);
    if (groups == 0) /* the core protocol alone, or a key without keysyms */
        return keysym;
    /* A group beyond the key's wraps round, XKB's default. */
    const int group = static_cast<int>((modifiers & kGroupBits) >> 13) % groups;
    if (GroupIsLatin(display, group))
        return keysym;
    for (int other = 0; other < groups; other++) {
        if (other == group || !GroupIsLatin(display, other))
            continue;
        Modifiers consumed = 0;
        KeySym latin = NoSymbol;
        if (XkbLookupKeySym(display, key, (modifiers & ~kGroupBits) | static_cast<Modifiers>(other << 13),
                            &consumed, &latin) &&
            latin != NoSymbol)
            return latin;
    }
    for (int other = 0; other < kMaxGroups; other++)
        if (other != group && GroupIsLatin(display, other))
            return keysym; /* the keyboard has a Latin group, this key has no keysym there */
    const KeySym us = UsKeysymOfKey(display, key, modifiers);
    return us != NoSymbol ? us : keysym;
}
