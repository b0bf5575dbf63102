/*
 * The keys of both programs under other keyboard layouts, typed through
 * XTest by the key's place (its XKB name: AD01 is where a US keyboard has
 * q, AB03 where it has c) with the focus on the window: a key that gives a
 * Latin letter keeps its letter (the French q is on AC01, the German z on
 * AD06); under a layout whose letters are not Latin (Russian, Greek, and the
 * Russian group of a US and Russian keyboard) the key of q quits, that of
 * c clears, Ctrl with it quits, as on a US keyboard; a user's own
 * translations keep working.  Each case sets the layout with setxkbmap and
 * puts the server's keyboard back as it found it (keymap, rules, locked
 * group), whatever the case's end.
 */
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <X11/XKBlib.h>
#include <X11/Xatom.h>

#include "Binaries.h"
#include "Program.h"

namespace {

/* Runs a command of words on the test's display; its exit status. */
int Run(const std::vector<std::string> &words)
{
    std::string command;
    for (const std::string &word : words)
        command += "'" + word + "' ";
    const int status = system((command + ">/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

/* Every keysym of the server's keyboard map, key by key, group by group
 * and level by level, as the server has it now. */
std::vector<KeySym> ServersKeysyms(Display *display)
{
    std::vector<KeySym> keysyms;
    XkbDescPtr keyboard = XkbGetMap(display, XkbAllClientInfoMask, XkbUseCoreKbd);
    if (keyboard == nullptr)
        return keysyms;
    for (int code = keyboard->min_key_code; code <= keyboard->max_key_code; code++) {
        const auto key = static_cast<KeyCode>(code);
        keysyms.push_back(static_cast<KeySym>(XkbKeyNumGroups(keyboard, key)));
        for (int group = 0; group < XkbKeyNumGroups(keyboard, key); group++)
            for (int level = 0; level < XkbKeyGroupWidth(keyboard, key, group); level++)
                keysyms.push_back(XkbKeySymEntry(keyboard, key, level, group));
    }
    XkbFreeKeyboard(keyboard, 0, True);
    return keysyms;
}

/*
 * The server's keyboard set to a layout for as long as this lives: the
 * keymap (xkbcomp's copy of the whole of it), the rules names setxkbmap
 * writes on the root window and the locked group are kept first and put
 * back at the end, and the keysyms of every key compared with those kept.  The rules
 * names are what setxkbmap reads the next time (_XKB_RULES_NAMES).
 */
class KeyboardLayout {
public:
    KeyboardLayout(Display *display, const std::string &layout, int group)
        : display_(display),
          saved_(std::filesystem::temp_directory_path() / ("keymap-" + std::to_string(getpid()) + ".xkb"))
    {
        const char *name = DisplayString(display);
        kept_ = Run({"xkbcomp", "-w0", "-xkb", name, saved_.string()}) == 0;
        if (!kept_)
            return;
        keptKeysyms_ = ServersKeysyms(display);
        XkbStateRec state{};
        XkbGetState(display, XkbUseCoreKbd, &state);
        lockedGroup_ = state.locked_group;
        rulesAtom_ = XInternAtom(display, "_XKB_RULES_NAMES", False);
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char *data = nullptr;
        if (XGetWindowProperty(display, DefaultRootWindow(display), rulesAtom_, 0, 4096, False, XA_STRING,
                               &type, &format, &count, &after, &data) == Success &&
            type == XA_STRING && format == 8) {
            rulesKept_ = true;
            rules_.assign(reinterpret_cast<char *>(data), count);
        }
        if (data != nullptr)
            XFree(data);
        set_ = Run({"setxkbmap", "-display", name, "-layout", layout}) == 0;
        XkbLockGroup(display, XkbUseCoreKbd, static_cast<unsigned>(group));
        XSync(display, False);
    }
    ~KeyboardLayout()
    {
        if (!kept_)
            return;
        const char *name = DisplayString(display_);
        Run({"xkbcomp", "-w0", saved_.string(), name});
        if (rulesKept_)
            XChangeProperty(display_, DefaultRootWindow(display_), rulesAtom_, XA_STRING, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char *>(rules_.data()),
                            static_cast<int>(rules_.size()));
        else
            XDeleteProperty(display_, DefaultRootWindow(display_), rulesAtom_);
        XkbLockGroup(display_, XkbUseCoreKbd, static_cast<unsigned>(lockedGroup_));
        XSync(display_, False);
        EXPECT_TRUE(ServersKeysyms(display_) == keptKeysyms_) << "the server's keymap is put back";
        XkbStateRec state{};
        XkbGetState(display_, XkbUseCoreKbd, &state);
        EXPECT_EQ(state.locked_group, lockedGroup_) << "and its group";
        std::filesystem::remove(saved_);
    }
    KeyboardLayout(const KeyboardLayout &) = delete;
    KeyboardLayout &operator=(const KeyboardLayout &) = delete;

    bool set() const { return kept_ && set_; }

private:
    Display *display_;
    std::filesystem::path saved_;
    std::vector<KeySym> keptKeysyms_;
    bool kept_ = false;
    bool set_ = false;
    int lockedGroup_ = 0;
    Atom rulesAtom_ = None;
    bool rulesKept_ = false;
    std::string rules_; /* the rules, model, layout, variant and options, each ended by a null */
};

/* The keycode of the key of this XKB name, or 0. */
KeyCode KeyNamed(Display *display, const char *name)
{
    XkbDescPtr keyboard = XkbGetMap(display, 0, XkbUseCoreKbd);
    if (keyboard == nullptr)
        return 0;
    KeyCode found = 0;
    if (XkbGetNames(display, XkbKeyNamesMask, keyboard) == Success)
        for (int code = keyboard->min_key_code; code <= keyboard->max_key_code; code++)
            if (strncmp(keyboard->names->keys[code].name, name, XkbKeyNameLength) == 0)
                found = static_cast<KeyCode>(code);
    XkbFreeKeyboard(keyboard, 0, True);
    return found;
}

/* Types the key of that name, with Ctrl if asked. */
void TypeKey(Display *display, const char *name, bool control)
{
    const KeyCode code = KeyNamed(display, name);
    ASSERT_NE(code, 0) << name;
    user::KeyByCode(display, code, control ? KeyNamed(display, "LCTL") : 0);
}

/* Nothing: the program goes on, with the bead still counted. */
enum class Effect { Quits, Clears, Nothing };

struct LayoutCase {
    const char *name;
    const char *layout;
    int group;       /* the group locked, 0 the first */
    const char *key; /* the XKB name of the key typed */
    bool control;
    Effect effect;
    const char *translations = nullptr; /* the user's, for the abacus */
};

/* A host that must not end on q or Ctrl+C, as Abacus(3) shows it (c kept,
 * for tallyrodm's panel, where these are the accelerators too). */
constexpr char kQuitTakenOff[] = "#override <KeyPress>q: \\n Ctrl<KeyPress>C: \\n <KeyPress>c: clear()";

const LayoutCase kCases[] = {
    {"us_q", "us", 0, "AD01", false, Effect::Quits},
    {"us_c", "us", 0, "AB03", false, Effect::Clears},
    {"us_ctrl_c", "us", 0, "AB03", true, Effect::Quits},
    {"de_q", "de", 0, "AD01", false, Effect::Quits},
    {"de_c", "de", 0, "AB03", false, Effect::Clears},
    {"de_ctrl_c", "de", 0, "AB03", true, Effect::Quits},
    /* QWERTZ: the key of the US y gives z, which the user bound. */
    {"de_z_bound", "de", 0, "AD06", false, Effect::Clears, "#override <KeyPress>z: clear()"},
    {"de_us_z_unbound", "de", 0, "AB01", false, Effect::Nothing, "#override <KeyPress>z: clear()"},
    /* AZERTY: q where q is printed, and the key of the US q gives a. */
    {"fr_q", "fr", 0, "AC01", false, Effect::Quits},
    {"fr_a_on_the_us_q", "fr", 0, "AD01", false, Effect::Nothing},
    {"fr_c", "fr", 0, "AB03", false, Effect::Clears},
    {"fr_ctrl_c", "fr", 0, "AB03", true, Effect::Quits},
    {"ru_q", "ru", 0, "AD01", false, Effect::Quits},
    {"ru_c", "ru", 0, "AB03", false, Effect::Clears},
    {"ru_ctrl_c", "ru", 0, "AB03", true, Effect::Quits},
    {"ru_other_letter", "ru", 0, "AD02", false, Effect::Nothing},
    {"gr_q", "gr", 0, "AD01", false, Effect::Quits},
    {"gr_c", "gr", 0, "AB03", false, Effect::Clears},
    {"gr_ctrl_c", "gr", 0, "AB03", true, Effect::Quits},
    {"us_ru_russian_q", "us,ru", 1, "AD01", false, Effect::Quits},
    {"us_ru_russian_c", "us,ru", 1, "AB03", false, Effect::Clears},
    {"us_ru_russian_ctrl_c", "us,ru", 1, "AB03", true, Effect::Quits},
    {"ru_us_russian_q", "ru,us", 0, "AD01", false, Effect::Quits},
    {"ru_us_russian_c", "ru,us", 0, "AB03", false, Effect::Clears},
    /* The user's own translations: a key of every layout, q taken off. */
    {"ru_space_bound", "ru", 0, "SPCE", false, Effect::Clears, "#override <KeyPress>space: clear()"},
    {"ru_q_taken_off", "ru", 0, "AD01", false, Effect::Nothing, kQuitTakenOff},
    {"gr_ctrl_c_taken_off", "gr", 0, "AB03", true, Effect::Nothing, kQuitTakenOff},
};

struct ProgramCase {
    LayoutCase layout;
    Binary binary;
};

std::vector<ProgramCase> AllCases()
{
    std::vector<ProgramCase> cases;
    for (const LayoutCase &c : kCases)
        for (const Binary &binary : Binaries())
            cases.push_back({c, binary});
    return cases;
}

std::string CaseName(const testing::TestParamInfo<ProgramCase> &info)
{
    return info.param.binary.name + "_" + info.param.layout.name;
}

void PrintTo(const ProgramCase &c, std::ostream *out) { *out << c.binary.name << " " << c.layout.name; }

class KeysUnderALayout : public testing::TestWithParam<ProgramCase> {};

TEST_P(KeysUnderALayout, ActAsTheirPlaceOrTheirLetterSays)
{
    const LayoutCase &c = GetParam().layout;
    const Binary &binary = GetParam().binary;
    const std::string argv0 = binary.motif ? "tallyrodm" : "tallyrod";
    std::vector<std::string> args = {"-delay", "0"};
    if (c.translations != nullptr) {
        /* tallyrodm's panel takes the abacus' keys as accelerators. */
        args.insert(args.end(), {"-xrm", std::string("*abacus.translations: ") + c.translations});
        if (binary.motif)
            args.insert(args.end(), {"-xrm", std::string("*abacus.accelerators: ") + c.translations});
    }
    Program program(binary.path, argv0, args);
    Display *display = program.display();
    const Window shell = program.FindWindow();
    ASSERT_NE(shell, 0U);
    ASSERT_TRUE(program.WaitForFirstReport(binary.motif));
    const Window abacus = program.FindAbacus(binary.motif);
    ASSERT_NE(abacus, 0U);
    const MotifPanes panes = binary.motif ? FindMotifPanes(display, shell) : MotifPanes{};
    const std::vector<std::string> zeroInk =
        binary.motif ? Ink(display, panes.valueLabel) : std::vector<std::string>{};
    auto showsZero = [&] {
        return binary.motif ? Ink(display, panes.valueLabel) == zeroInk : program.Title() == argv0 + " =0";
    };

    /* A bead counted, so that a clear shows. */
    const Placed place = PlaceOf(display, abacus);
    AbacusShape shape;
    shape.width = place.width;
    shape.height = place.height;
    const auto [x, y] = BeadCentre(shape, DECK_BOTTOM, 0, 3);
    user::Click(display, abacus, static_cast<int>(x), static_cast<int>(y));
    ASSERT_TRUE(WaitUntil([&] {
        if (binary.motif) {
            const std::vector<std::string> ink = Ink(display, panes.valueLabel);
            return !ink.empty() && ink != zeroInk;
        }
        return program.Title() == argv0 + " =1";
    })) << "the move shows";

    /* The focus on the window, the pointer off it. */
    XTestFakeMotionEvent(display, -1, DisplayWidth(display, DefaultScreen(display)) - 2,
                         DisplayHeight(display, DefaultScreen(display)) - 2, CurrentTime);
    XSetInputFocus(display, shell, RevertToPointerRoot, CurrentTime);
    {
        KeyboardLayout layout(display, c.layout, c.group);
        ASSERT_TRUE(layout.set()) << "setxkbmap -layout " << c.layout;
        TypeKey(display, c.key, c.control);
        if (c.effect == Effect::Quits) {
            EXPECT_EQ(program.Wait(), 0) << program.Stderr();
        } else if (c.effect == Effect::Clears) {
            EXPECT_TRUE(WaitUntil(showsZero)) << "the value shows 0 again";
            EXPECT_FALSE(program.Wait(0).has_value()) << "still running";
        } else {
            /* A clear typed after it shows that the key was taken and did nothing. */
            EXPECT_FALSE(showsZero());
            TypeKey(display, c.translations != nullptr && strstr(c.translations, "z:") ? "AD06" : "AB03",
                    false);
            EXPECT_TRUE(WaitUntil(showsZero)) << "the clear typed after it";
            EXPECT_FALSE(program.Wait(0).has_value()) << "still running";
        }
    }
    EXPECT_EQ(program.Stderr(), "");
}

INSTANTIATE_TEST_SUITE_P(Layouts, KeysUnderALayout, testing::ValuesIn(AllCases()), CaseName);

} // namespace
