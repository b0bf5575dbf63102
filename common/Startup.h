/* Start-up shared by tallyrod and tallyrodm. */
#ifndef TALLYROD_STARTUP_H
#define TALLYROD_STARTUP_H

#include <array>
#include <cstdint>

#include <X11/Intrinsic.h>

constexpr int kIconSize = 64;
constexpr Cardinal kAbacusOptionCount = 18;

extern XrmOptionDescRec abacusOptions[kAbacusOptionCount];
extern const std::array<unsigned char, kIconSize * kIconSize / 8> iconBitmap;

/* What a program adds to the common start-up. */
struct FrontEnd {
    const char *programName;       /* as named in the usage text */
    const char *keyboardResource;  /* set on the shell beside the icon */
    XtArgVal keyboardValue;
    Widget (*buildPanel)(Widget toplevel); /* returns the abacus' parent; null: the shell */
    XtCallbackProc select;         /* the select procedure */
    void (*beforeRealize)(Widget toplevel); /* may be null */
};

/* Writes the usage text and exits with status 1. */
[[noreturn]] void Usage();

/*
 * Initialises the toolkit, checks the command line, sets up the shell,
 * creates and realizes the abacus and puts the button grab on it.
 * Returns the abacus; the caller enters the main loop.
 */
Widget StartAbacus(int *argc, char **argv, const FrontEnd &frontEnd);


#include <string>

/*
 * A counter text as the programs show it.  The server takes only so much in
 * one property or label, so a value of more than kShownDigits digits shows
 * its leading digits and its length: "123...(1000002 digits)".
 */
constexpr std::size_t kShownDigits = 60000;
std::string ShownValue(const char *value);

#endif
