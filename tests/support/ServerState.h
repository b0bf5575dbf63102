/*
 * Test support: state of the X server that a test changes and must put
 * back, as it found it, also when it fails (an assertion returns from the
 * test, and the destructor still runs), so that the tests after it on the
 * same server, or the desktop of a developer's own display, do not inherit
 * it.  Each keeps a connection of its own, which outlives the test's.
 */
#ifndef TALLYROD_TEST_SERVERSTATE_H
#define TALLYROD_TEST_SERVERSTATE_H

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <X11/Xlib.h>

/* Root window properties, each with its type, format and value, or absent. */
class RootPropertiesKept {
public:
    explicit RootPropertiesKept(const std::vector<std::string> &names) : display_(XOpenDisplay(nullptr))
    {
        if (display_ == nullptr)
            throw std::runtime_error("cannot open the test display");
        const Window root = DefaultRootWindow(display_);
        for (const std::string &name : names) {
            Kept kept{XInternAtom(display_, name.c_str(), False), std::nullopt};
            Atom type = None;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char *data = nullptr;
            if (XGetWindowProperty(display_, root, kept.atom, 0, 1 << 24, False, AnyPropertyType, &type, &format,
                                   &count, &after, &data) == Success &&
                type != None) {
                const std::size_t bytes = count * (format == 8 ? 1 : format == 16 ? sizeof(short) : sizeof(long));
                kept.value = Value{type, format, static_cast<int>(count),
                                   std::string(reinterpret_cast<const char *>(data), bytes)};
            }
            if (data != nullptr)
                XFree(data);
            kept_.push_back(std::move(kept));
        }
    }
    ~RootPropertiesKept()
    {
        const Window root = DefaultRootWindow(display_);
        for (const Kept &kept : kept_) {
            if (kept.value)
                XChangeProperty(display_, root, kept.atom, kept.value->type, kept.value->format, PropModeReplace,
                                reinterpret_cast<const unsigned char *>(kept.value->bytes.data()),
                                kept.value->count);
            else
                XDeleteProperty(display_, root, kept.atom);
        }
        XCloseDisplay(display_);
    }
    RootPropertiesKept(const RootPropertiesKept &) = delete;
    RootPropertiesKept &operator=(const RootPropertiesKept &) = delete;

    /* Deletes them all for now, so that a test starts from none. */
    void DeleteAll()
    {
        for (const Kept &kept : kept_)
            XDeleteProperty(display_, DefaultRootWindow(display_), kept.atom);
        XSync(display_, False);
    }

private:
    struct Value {
        Atom type;
        int format;
        int count;
        std::string bytes; /* as Xlib gives them: 16- and 32-bit items as shorts and longs */
    };
    struct Kept {
        Atom atom;
        std::optional<Value> value;
    };
    Display *display_;
    std::vector<Kept> kept_;
};

/*
 * Motif's virtual key bindings on the root window: those set as xmbind sets
 * them (_MOTIF_BINDINGS), and those a Motif program that found none there
 * leaves for the next (_MOTIF_DEFAULT_BINDINGS), which the next program
 * takes in place of its own defaults.  A test of the keys starts from none
 * (DeleteAll) and puts back what there was.
 */
class MotifBindingsKept : public RootPropertiesKept {
public:
    MotifBindingsKept() : RootPropertiesKept({"_MOTIF_BINDINGS", "_MOTIF_DEFAULT_BINDINGS"}) {}
};

/* The keyboard map: the keysyms of every key. */
class KeyboardMapKept {
public:
    KeyboardMapKept() : display_(XOpenDisplay(nullptr))
    {
        if (display_ == nullptr)
            throw std::runtime_error("cannot open the test display");
        XDisplayKeycodes(display_, &low_, &high_);
        KeySym *map = XGetKeyboardMapping(display_, static_cast<KeyCode>(low_), high_ - low_ + 1, &per_);
        if (map != nullptr) {
            map_.assign(map, map + static_cast<std::size_t>(per_) * static_cast<std::size_t>(high_ - low_ + 1));
            XFree(map);
        }
    }
    ~KeyboardMapKept()
    {
        if (!map_.empty())
            XChangeKeyboardMapping(display_, low_, per_, map_.data(), high_ - low_ + 1);
        XCloseDisplay(display_);
    }
    KeyboardMapKept(const KeyboardMapKept &) = delete;
    KeyboardMapKept &operator=(const KeyboardMapKept &) = delete;

private:
    Display *display_;
    int low_ = 0, high_ = 0, per_ = 0;
    std::vector<KeySym> map_;
};

#endif
