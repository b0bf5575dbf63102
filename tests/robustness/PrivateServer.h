/* An X server of a test's own, which the test may end when it likes. */
#ifndef TALLYROD_TEST_PRIVATESERVER_H
#define TALLYROD_TEST_PRIVATESERVER_H

#include <sys/types.h>

#include <optional>
#include <string>

#include <X11/Xlib.h>

/*
 * Starts Xvfb on a free display number (one of TALLYROD_DISPLAYS when that
 * names a range) through scripts/xvfb.sh, and points DISPLAY at it, so that
 * a Program made afterwards runs there (and its test connection too); the
 * previous DISPLAY comes back at destruction.  With a window manager, twm is
 * started on it and waited for; twmBindings are lines added to its
 * configuration ("Button1 = : title : f.delete").
 */
class PrivateServer {
public:
    explicit PrivateServer(bool windowManager = false, const std::string &twmBindings = {});
    ~PrivateServer();
    PrivateServer(const PrivateServer &) = delete;
    PrivateServer &operator=(const PrivateServer &) = delete;

    /* ":N" */
    const std::string &name() const { return name_; }
    /* Ends the server (SIGTERM, as at a shutdown) and waits for it. */
    void End();

private:
    pid_t script_ = -1;
    int stdin_ = -1; /* the script's standard input */
    std::string name_;
    std::optional<std::string> previousDisplay_;
};

/*
 * Keeps this process alive when the server behind a connection goes away,
 * so that the test can still report (Xlib would otherwise exit).
 */
void SurviveServerLoss(Display *display);

#endif
