/*
 * Takes the place of the X server, so that the abacus' code can run in a fuzzer without a
 * connection. The linker's --wrap option sends the wrapped Xlib and Xt calls to the __wrap_
 * functions at the end, which check their arguments and append to requests or warnings; a failed
 * check aborts. An Abacus has to be built first, as it sets the widget that the callbacks are
 * checked against. CheckCounter holds the widget's counter against the digits of a RailValue. The
 * records are shared globals that grow until Clear.
 */
#include "FakeServer.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace fake {

std::vector<Request> requests;
std::vector<std::string> warnings;

namespace {

// An invented address: it can be compared and printed but must not be followed.
Display *const kDisplay = reinterpret_cast<Display *>(std::uintptr_t{0xd15b1a0});
constexpr Window kWindow = 0x3c00007;
// X counts angles in 64ths of a degree, so a full circle is 23040.
constexpr int kFullCircle = 360 * 64;

GC FakeGC(int n) { return reinterpret_cast<GC>(std::uintptr_t{0x6c000} + 0x40 * static_cast<unsigned>(n)); }

/* The widget that the fuzzer works on, to check that calls name it. */
AbacusWidget current = nullptr;

void CheckTarget(Display *display, Drawable drawable)
{
    FUZZ_CHECK(display == kDisplay, "a request went to display %p, not the widget's",
               static_cast<void *>(display));
    FUZZ_CHECK(drawable == kWindow, "a request went to drawable 0x%lx, not the widget's window", drawable);
}

/* The protocol carries x and y as INT16 and width and height as CARD16. */
void Record(Kind kind, Display *display, Drawable drawable, GC gc, int x, int y, unsigned width,
            unsigned height, int angle1 = 0, int angle2 = 0)
{
    CheckTarget(display, drawable);
    // Xlib would cut the numbers to 16 bits without a word: an x of 32768 would arrive as -32768
    // and a width of 65536 as 0.
    FUZZ_CHECK(x >= -32768 && x <= 32767 && y >= -32768 && y <= 32767 && width <= 65535 && height <= 65535,
               "%s (%d, %d, %u, %u) does not fit the protocol's 16-bit fields", KindName(kind), x, y, width,
               height);
    requests.push_back({kind, gc, x, y, width, height, angle1, angle2, {}});
}

void RecordArc(Kind kind, Display *display, Drawable drawable, GC gc, int x, int y, unsigned width,
               unsigned height, int angle1, int angle2)
{
    FUZZ_CHECK(angle1 == 0 && angle2 == kFullCircle, "%s with angles %d, %d, not a full circle",
               KindName(kind), angle1, angle2);
    FUZZ_CHECK(width == height, "%s of %u x %u, not a circle", KindName(kind), width, height);
    Record(kind, display, drawable, gc, x, y, width, height, angle1, angle2);
}

} // namespace

// Does not return: the abort is what makes libFuzzer keep the input as a crash.
void Fail(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    fputs("fuzz check failed: ", stderr);
    vfprintf(stderr, format, args);
    fputc('\n', stderr);
    va_end(args);
    abort();
}

const char *KindName(Kind kind)
{
    switch (kind) {
    case Kind::FillRectangle:
        return "XFillRectangle";
    case Kind::DrawRectangle:
        return "XDrawRectangle";
    case Kind::FillArc:
        return "XFillArc";
    case Kind::DrawArc:
        return "XDrawArc";
    case Kind::Flush:
        return "XFlush";
    case Kind::Report:
        return "report";
    }
    return "?";
}

void Clear()
{
    /* Given back, not just emptied: libFuzzer runs an input again to look
     * for leaks whenever the input leaves more allocated than it found. */
    std::vector<Request>().swap(requests);
    std::vector<std::string>().swap(warnings);
}

// The record points into this object and current points at the record, so an Abacus must stay
// where it was built. The latest one built is the current one.
Abacus::Abacus()
{
    screen_.display = kDisplay;
    rec_.core.screen = &screen_;
    rec_.core.window = kWindow;
    rec_.core.visible = True;
    rec_.abacus.frameGC = FakeGC(1);
    rec_.abacus.beadGC = FakeGC(2);
    rec_.abacus.borderGC = FakeGC(3);
    rec_.abacus.eraseGC = FakeGC(4);
    rec_.abacus.base = 10;
    rec_.abacus.pressDeck = -1;
    rec_.abacus.priv = &priv_;
    current = &rec_;
}

const char *Abacus::GCName(GC gc) const
{
    const AbacusPart &a = rec_.abacus;
    const std::pair<GC, const char *> names[] = {
        {a.frameGC, "frame"}, {a.beadGC, "bead"}, {a.borderGC, "border"}, {a.eraseGC, "erase"}};
    for (const auto &[known, name] : names)
        if (gc == known)
            return name;
    return "unknown";
}

std::uint16_t Input::U16()
{
    // Two statements fix the order of the reads, which a single expression would leave open: the
    // low byte comes first, so the bytes 0x34 0x12 give 0x1234.
    const std::uint16_t low = U8();
    return static_cast<std::uint16_t>(low | U8() << 8);
}

std::uint32_t Input::U32()
{
    const std::uint32_t low = U16();
    return low | static_cast<std::uint32_t>(U16()) << 16;
}

// Both ends are included, and low must not exceed high. For -5 to 5 the span is 11, and a U32 of
// 13 gives -5 + 2 = -3.
long long Input::Range(long long low, long long high)
{
    const auto span = static_cast<unsigned long long>(high - low) + 1;
    return low + static_cast<long long>(U32() % span);
}

// worth_[0] is the rightmost rail, and a worth above 9 carries to the left. Worths 15 and 3 make
// four places: 5 carry 1, then 3 + 1 = 4, then two zeros, so "0045".
std::string RailValue::Digits() const
{
    const std::size_t places = worth_.size() + 2;
    std::string text(places, '0');
    int carry = 0;
    for (std::size_t place = 0; place < places; place++) {
        const int sum = (place < worth_.size() ? worth_[place] : 0) + carry;
        text[places - 1 - place] = static_cast<char>('0' + sum % 10);
        carry = sum / 10;
    }
    FUZZ_CHECK(carry == 0, "model: the value outgrew bars + 2 digits (a rail worth more than 200?)");
    return text;
}

// "0045" gives "45"; a text of zeros alone gives "0".
std::string RailValue::Shown(const std::string &digits)
{
    const std::size_t start = digits.find_first_not_of('0');
    return start == std::string::npos ? "0" : digits.substr(start);
}

// The model must have as many rails as the widget, since the comparison reads one character of
// a.digits for each digit of the model. With 6 bars that is 8 digits, and digitCount is 9 with the
// terminator.
void CheckCounter(Abacus &abacus, const RailValue &model)
{
    AbacusPart &a = abacus.part();
    const std::string want = model.Digits();

    FUZZ_CHECK(a.digitCount == a.bars + 3, "digitCount %d with %d bars", a.digitCount, a.bars);
    FUZZ_CHECK(a.digits[a.digitCount - 1] == '\0', "the counter text lost its terminator");
    const auto mismatch = std::mismatch(want.begin(), want.end(), a.digits);
    if (mismatch.first != want.end()) {
        const std::size_t at = static_cast<std::size_t>(mismatch.first - want.begin());
        // The excerpt starts up to 20 digits before the mismatch and shows at most 40: a mismatch
        // at 50 prints 30 to 69.
        const std::size_t from = at < 20 ? 0 : at - 20;
        fake::Fail("counter of %d rails wrong at place %zu: ...%.40s..., the model says ...%.40s...", a.bars,
                   want.size() - 1 - at, a.digits + from, want.c_str() + from);
    }
    const bool zero = want.find_first_not_of('0') == std::string::npos;
    FUZZ_CHECK(static_cast<bool>(tallyrod::CounterIsZero(abacus.widget())) == zero,
               "CounterIsZero says %d, the value is %s", tallyrod::CounterIsZero(abacus.widget()),
               zero ? "0" : "not 0");

    // ReportValue has to reach __wrap_XtCallCallbacks, which adds one Report. It is taken off
    // again at the end, so the caller finds its requests as they were.
    const std::size_t before = requests.size();
    tallyrod::ReportValue(abacus.widget());
    FUZZ_CHECK(requests.size() == before + 1 && requests.back().kind == Kind::Report,
               "ReportValue did not call the select callbacks once");
    const std::string shown = RailValue::Shown(want);
    FUZZ_CHECK(requests.back().value == shown, "reported %.60s, the model shows %.60s",
               requests.back().value.c_str(), shown.c_str());
    requests.pop_back();
}

} // namespace fake

using fake::Kind;

extern "C" {

int __wrap_XFillRectangle(Display *d, Drawable w, GC gc, int x, int y, unsigned width, unsigned height)
{
    fake::Record(Kind::FillRectangle, d, w, gc, x, y, width, height);
    return 1;
}

int __wrap_XDrawRectangle(Display *d, Drawable w, GC gc, int x, int y, unsigned width, unsigned height)
{
    fake::Record(Kind::DrawRectangle, d, w, gc, x, y, width, height);
    return 1;
}

int __wrap_XFillArc(Display *d, Drawable w, GC gc, int x, int y, unsigned width, unsigned height, int a1,
                    int a2)
{
    fake::RecordArc(Kind::FillArc, d, w, gc, x, y, width, height, a1, a2);
    return 1;
}

int __wrap_XDrawArc(Display *d, Drawable w, GC gc, int x, int y, unsigned width, unsigned height, int a1,
                    int a2)
{
    fake::RecordArc(Kind::DrawArc, d, w, gc, x, y, width, height, a1, a2);
    return 1;
}

int __wrap_XFlush(Display *d)
{
    // XFlush names no window, so the expected one is passed and only the display is really
    // checked.
    fake::CheckTarget(d, fake::kWindow);
    fake::requests.push_back({Kind::Flush, nullptr, 0, 0, 0, 0, 0, 0, {}});
    return 1;
}

void __wrap_XtWarning(String message) { fake::warnings.emplace_back(message); }

// Xt does not expect an error handler to return, and Fail does not.
void __wrap_XtError(String message) { fake::Fail("XtError: %s", message); }

void __wrap_XtCallCallbacks(Widget widget, String name, XtPointer callData)
{
    FUZZ_CHECK(widget == tallyrod::AsWidget(fake::current), "callbacks called on another widget");
    FUZZ_CHECK(strcmp(name, XtNselectCallback) == 0, "callbacks %s called, not selectCallback", name);
    const auto data = static_cast<AbacusSelectData *>(callData);
    FUZZ_CHECK(data != nullptr && data->value != nullptr, "select callback without a value");
    // The record keeps its own copy of the text, so it can be read after the call data is gone.
    fake::requests.push_back({Kind::Report, nullptr, 0, 0, 0, 0, 0, 0, data->value});
}

} // extern "C"
