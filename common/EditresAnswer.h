/* The programs' answers to editres requests, on their widget tree. */
#ifndef TALLYROD_EDITRES_ANSWER_H
#define TALLYROD_EDITRES_ANSWER_H

#include <string>
#include <vector>

#include <X11/Intrinsic.h>

#include "EditresRequest.h"

/* The type of a reply, in its header. */
enum class EditresReplyType : unsigned char {
    kFormatted = 0,        /* the command's answer */
    kFailure = 1,          /* a message */
    kProtocolMismatch = 2, /* the version the program speaks */
};

struct EditresAnswer {
    EditresReplyType type;
    std::vector<unsigned char> body;
};

/* The protocol's failure, with the message. */
EditresAnswer EditresFailure(const std::string &message);

/* The answer to a message of another version than the program's: 5. */
EditresAnswer EditresVersionMismatch();

/*
 * Carries out the request on the widget tree that holds w and gives the
 * answer, byte for byte as libXmu's handler gives it for a well-formed
 * request (the protocol's description is in EditresRequest.h):
 *
 *   SendWidgetTree  a count and, for each widget from the root down (its
 *                   children, then its pop-ups, then widgets it names in a
 *                   resource of type Widget whose parent it is), its list,
 *                   name, class (the application class for an application
 *                   shell) and window (0 unrealized, 2 not a widget); "Xt"
 *   SetValues       a count and, for each message, the widget's list and
 *                   the message: "This widget no longer exists in the
 *                   client." or one for each toolkit warning of the
 *                   XtSetValues; no messages when the value was set
 *   GetResources    a count and, for each widget, its list, 0 and its
 *                   resources (1 for a constraint resource, name, class,
 *                   type), or 1 and the message
 *   GetGeometry     a count and, for each widget, its list, 0, whether it
 *                   is shown, its root x and y, width, height and border
 *                   width (all 0 when not shown), or 1 and the message
 *   FindChild       the list of the last descendant of the widget that
 *                   holds the point (the widget itself when none does), or
 *                   the failure "This widget no longer exists in the client."
 *   GetValues       1 and the value as a string ("NoValue" for a resource
 *                   the widget does not have), or 1 and the message
 *
 * A widget is found when its list names the root, then a child, pop-up or
 * named widget of each widget before, by the low 32 bits of its address:
 * wherever in memory the widgets lie.  Differences from libXmu, where its
 * answer is wrong: FindChild reads a negative x or y as it is (libXmu reads
 * 0), takes a widget's right and bottom edges as outside it, an unrealized
 * widget as holding no point, and answers a widget that is not a rectangle
 * with itself (libXmu reads past its record).
 */
EditresAnswer AnswerEditresRequest(Widget w, const EditresRequest &request);

/* The whole reply: the header (serial, type, length) and the body. */
std::vector<unsigned char> EditresReplyBytes(unsigned char serial, const EditresAnswer &answer);

#endif
