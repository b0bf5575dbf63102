/* The title and icon name of a shell, in the locale's encoding and in UTF-8. */
#include "WindowName.h"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>

#include <langinfo.h>

#include <X11/Shell.h>
#include <X11/StringDefs.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

namespace {

bool IsAscii(const char *text)
{
    for (const char *c = text; *c != '\0'; c++)
        if (static_cast<unsigned char>(*c) > 0x7f)
            return false;
    return true;
}

/* The C locale (or POSIX), which knows ASCII alone. */
bool InTheCLocale() { return strcmp(nl_langinfo(CODESET), "ANSI_X3.4-1968") == 0; }

/* Set for a program whose only text in the locale is its window's names. */
bool namesAlone = false;
/* For such a program, the locale asked for ("" for the environment's),
 * while it is not set yet (localeWaits). */
std::string askedLocale;
bool localeWaits = false;
/* What the toolkit is told of the locale (its %L in the files it looks for). */
std::string language;

/* The locale the environment names for characters, as the C library reads it. */
std::string EnvironmentLocale()
{
    for (const char *variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char *value = getenv(variable);
        if (value != nullptr && *value != '\0')
            return value;
    }
    return "C";
}

/* Sets the locale asked for, or C where the C library or Xlib lacks it. */
void SetTheLocale(const char *asked)
{
    if (setlocale(LC_ALL, asked) == nullptr || (!InTheCLocale() && !XSupportsLocale()))
        setlocale(LC_ALL, "C");
}

/*
 * The toolkit's own language procedure warns on standard error when the
 * locale of the environment is missing: a program whose only text in that
 * locale is its own name would warn at every start on a system that lacks
 * the user's locale, so this one falls back to C without a word.  C needs
 * nothing of Xlib's locales, so they are not asked for (that is what
 * costs).  A program whose only text is its names sets no locale at all
 * until a name goes beyond ASCII (NameEncodings), and tells the toolkit the
 * one asked for.  The programs open no input method, so the locale
 * modifiers (XMODIFIERS) are not read either.
 */
String SetLocale(Display *, String asked, XtPointer)
{
    if (namesAlone) {
        askedLocale = asked;
        localeWaits = true;
        language = *asked != '\0' ? std::string(asked) : EnvironmentLocale();
    } else {
        SetTheLocale(asked);
        language = setlocale(LC_ALL, nullptr);
    }
    /* The toolkit copies it. */
    return language.data();
}

/* The shell's title and icon name as they stand (XtGetValues: the varargs
 * form would build this list itself). */
void ShellNames(Widget shell, const char *&title, const char *&iconName)
{
    title = nullptr;
    iconName = nullptr;
    Arg args[2];
    XtSetArg(args[0], XtNtitle, &title);
    XtSetArg(args[1], XtNiconName, &iconName);
    XtGetValues(shell, args, XtNumber(args));
}

/* Writes text in UTF-8 to a property of the shell's window, or, for ASCII,
 * deletes the copy that an earlier text left there. */
void Utf8Copy(Widget shell, const char *property, const char *text, bool &written)
{
    Display *display = XtDisplay(shell);
    if (text == nullptr || IsAscii(text)) {
        if (written)
            XDeleteProperty(display, XtWindow(shell), XInternAtom(display, property, False));
        written = false;
        return;
    }
    /* From the locale's encoding; what it cannot hold stays out, as in WM_NAME. */
    char *list[] = {const_cast<char *>(text)};
    XTextProperty utf8{};
    if (XmbTextListToTextProperty(display, list, 1, XUTF8StringStyle, &utf8) < Success)
        return;
    XSetTextProperty(display, XtWindow(shell), &utf8, XInternAtom(display, property, False));
    XFree(utf8.value);
    written = true;
}

} // namespace

void UseTheLocale() { XtSetLanguageProc(nullptr, SetLocale, nullptr); }

void OnlyTheNamesNeedTheLocale() { namesAlone = true; }

/*
 * With a language procedure the toolkit writes a shell's names through the
 * locale (XmbTextListToTextProperty, which loads Xlib's locale at the first
 * use, and again at every new title).  An ASCII name is the same bytes in
 * every locale, STRING as the toolkit writes it without the locale, so it
 * is given that encoding and no locale is loaded for it.  A name beyond
 * ASCII is written through the locale; C knows ASCII alone, and would show a
 * name typed on today's systems, in UTF-8, byte by byte as Latin-1: there
 * the characters are read as UTF-8 (C.UTF-8), where the C library and Xlib
 * have it.
 */
Cardinal NameEncodings(Widget shell, const char *programPath, Arg encodings[2])
{
    const char *title, *iconName;
    ShellNames(shell, title, iconName);
    if ((programPath == nullptr || IsAscii(programPath)) && (title == nullptr || IsAscii(title)) &&
        (iconName == nullptr || IsAscii(iconName))) {
        XtSetArg(encodings[0], XtNtitleEncoding, XA_STRING);
        XtSetArg(encodings[1], XtNiconNameEncoding, XA_STRING);
        return 2;
    }
    if (localeWaits) {
        SetTheLocale(askedLocale.c_str());
        localeWaits = false;
    }
    if (InTheCLocale() && setlocale(LC_CTYPE, "C.UTF-8") != nullptr && !XSupportsLocale())
        setlocale(LC_CTYPE, "C");
    return 0;
}

void ShowNamesInUtf8(Widget shell, Utf8Names &names)
{
    const char *title, *iconName;
    ShellNames(shell, title, iconName);
    Utf8Copy(shell, "_NET_WM_NAME", title, names.title);
    Utf8Copy(shell, "_NET_WM_ICON_NAME", iconName, names.iconName);
}

void SetTitle(Widget shell, const char *title, Utf8Names &names)
{
    Arg arg;
    XtSetArg(arg, XtNtitle, title);
    XtSetValues(shell, &arg, 1);
    if (XtIsRealized(shell))
        Utf8Copy(shell, "_NET_WM_NAME", title, names.title);
}
