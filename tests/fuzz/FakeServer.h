/*
 * Fuzzing support: an Abacus widget record built in memory, with no server
 * behind it.  The linker's --wrap sends the widget's Xlib and toolkit calls
 * here, where they are checked and recorded instead of sent.
 */
#ifndef TALLYROD_FUZZ_FAKESERVER_H
#define TALLYROD_FUZZ_FAKESERVER_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "AbacusInt.h"

namespace fake {

/* Prints the message and aborts, which libFuzzer reports as a crash. */
[[noreturn]] void Fail(const char *format, ...) __attribute__((format(printf, 1, 2)));
#define FUZZ_CHECK(cond, ...)                                                                                \
    do {                                                                                                     \
        if (!(cond))                                                                                         \
            ::fake::Fail(__VA_ARGS__);                                                                       \
    } while (0)

enum class Kind { FillRectangle, DrawRectangle, FillArc, DrawArc, Flush, Report };
const char *KindName(Kind kind);

/* One call that reached the fake server; a report carries the value text. */
struct Request {
    Kind kind;
    GC gc;
    long long x, y, width, height;
    int angle1, angle2;
    std::string value;
};

/* Everything the widget sent since the last Clear().  Every drawing request
 * has already been checked to fit the protocol's 16-bit fields. */
extern std::vector<Request> requests;
extern std::vector<std::string> warnings;
void Clear();

/* A zeroed widget record with a fake screen, display, window and four
 * distinct fake GCs; the rest is for each fuzzer to set. */
class Abacus {
public:
    Abacus();
    Abacus(const Abacus &) = delete;
    Abacus &operator=(const Abacus &) = delete;
    AbacusWidget widget() { return &rec_; }
    AbacusPart &part() { return rec_.abacus; }
    const char *GCName(GC gc) const;

private:
    AbacusRec rec_{};
    _AbacusLayout layout_{}; /* where the widget's initialize would have put it */
    Screen screen_{};
};

/* Integer division rounded down, for pixels left of or above the origin. */
inline long long FloorDiv(long long a, long long b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

/* Reads a fuzzer's input from the front; past its end every read gives 0. */
class Input {
public:
    Input(const std::uint8_t *data, std::size_t size) : data_(data), size_(size) {}
    bool Empty() const { return pos_ >= size_; }
    std::uint8_t U8() { return pos_ < size_ ? data_[pos_++] : 0; }
    std::uint16_t U16();
    std::uint32_t U32();
    /* A value from low to high, both included. */
    long long Range(long long low, long long high);

private:
    const std::uint8_t *data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

/*
 * The value of an abacus as a big number: per rail its worth (what its
 * beads count, 0 to 200), expanded into decimal digits on demand.  The
 * expansion adds up the rails from the units upwards in one pass, which has
 * nothing in common with the widget's way of adding at one place.
 */
class RailValue {
public:
    explicit RailValue(int bars) : worth_(static_cast<std::size_t>(bars), 0) {}
    int &operator[](int rail) { return worth_[static_cast<std::size_t>(rail)]; }
    /* The counter text of the widget: bars + 2 digits, most significant first. */
    std::string Digits() const;
    /* The same without leading zeros, at least one digit. */
    static std::string Shown(const std::string &digits);

private:
    std::vector<int> worth_;
};

/* Compares the widget's counter text with the model, and its report of it. */
void CheckCounter(Abacus &abacus, const RailValue &model);

} // namespace fake

#endif
