/*
 * The names a window manager shows for a shell: its title and its icon
 * name.  The toolkit writes them to WM_NAME and WM_ICON_NAME in the
 * locale's encoding (STRING for what Latin-1 holds, COMPOUND_TEXT for the
 * rest); today's window managers read _NET_WM_NAME and _NET_WM_ICON_NAME in
 * UTF-8 first, and these are written here for names beyond ASCII.
 */
#ifndef TALLYROD_WINDOWNAME_H
#define TALLYROD_WINDOWNAME_H

#include <X11/Intrinsic.h>

/* Whether a shell's window carries the UTF-8 copies, so that a name that
 * becomes plain ASCII again takes its stale copy away. */
struct Utf8Names {
    bool title = false;
    bool iconName = false;
};

/* Sets the locale the toolkit converts texts through: the environment's (or
 * -xnllanguage's), or C where the C library or Xlib does not support it.
 * Before the toolkit is initialised. */
void UseTheLocale();

/* Before UseTheLocale's procedure runs: the program's only text in the
 * locale is its window's names (tallyrod; Motif's labels are text too), so
 * it sets no locale until a name goes beyond ASCII (NameEncodings). */
void OnlyTheNamesNeedTheLocale();

/* Once the shell is made, before it is realized: how its names are written.
 * For a program whose path, title and icon name are ASCII, fills encodings
 * with the shell's title and icon-name encodings, STRING, and returns 2,
 * for the caller's XtSetValues; otherwise returns 0 (the names go through
 * the locale): in the locale asked for, or in C as UTF-8 where it can. */
Cardinal NameEncodings(Widget shell, const char *programPath, Arg encodings[2]);

/* Writes the UTF-8 copies of the shell's title and icon name as they stand;
 * the shell is realized. */
void ShowNamesInUtf8(Widget shell, Utf8Names &names);

/* Sets the shell's title, with its UTF-8 copy.  An ASCII title costs what
 * the toolkit's XtSetValues costs and no more. */
void SetTitle(Widget shell, const char *title, Utf8Names &names);

#endif
