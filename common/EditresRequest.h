/* The programs' reading of an editres request, against the bytes that came. */
#ifndef TALLYROD_EDITRES_REQUEST_H
#define TALLYROD_EDITRES_REQUEST_H

#include <cstdint>
#include <string>
#include <vector>

/*
 * The editres protocol, version 5, as editres sends it.  Every field is
 * big-endian; a string is a 16-bit length and its bytes, a widget list a
 * 16-bit count and as many 32-bit ids, a widget's ids from the root of its
 * tree down, each the low 32 bits of the widget's address.
 *
 * A request: serial (8 bits), command (8), length of the body (32), body.
 *   SendWidgetTree  no body
 *   SetValues       name, type, value (strings); a count and as many widget lists
 *   GetResources    a count and as many widget lists
 *   GetGeometry     a count and as many widget lists
 *   FindChild       one widget list; x and y (signed 16 bits, root coordinates)
 *   GetValues       name (a string); a count and as many widget lists (the
 *                   value is read of the first)
 */
enum class EditresCommand : unsigned char {
    kSendWidgetTree = 0,
    kSetValues = 1,
    kGetResources = 2,
    kGetGeometry = 3,
    kFindChild = 4,
    kGetValues = 5,
};

/* A widget as a request names it: the ids from the root down. */
using EditresWidgetPath = std::vector<std::uint32_t>;

struct EditresRequest {
    unsigned char serial = 0;
    EditresCommand command = EditresCommand::kSendWidgetTree;
    std::string name;  /* SetValues, GetValues: the resource */
    std::string type;  /* SetValues: the type of the value */
    std::string value; /* SetValues */
    std::vector<EditresWidgetPath> widgets;
    short x = 0, y = 0; /* FindChild */
};

/* What a reading gives: a request, a failure to answer with, or nothing to answer. */
struct EditresReading {
    enum Outcome { kRequest, kFailure, kIgnored } outcome;
    EditresRequest request;
    std::string failure; /* kFailure: the message */
};

constexpr const char *kEditresImproper = "Client: Improperly formatted protocol request";

/*
 * Reads the request in data, length bytes as they came, announced with the
 * serial.  It is a request when the header's length is that of the bytes
 * after it, and the body holds every field its command has and nothing
 * more: each widget list names at least one widget, a new value is given as
 * a String, a GetValues names a widget; a list of entries may be empty.
 * Anything else is the failure "Client: Improperly formatted protocol
 * request"; a command the protocol does not have, "Unknown Protocol request
 * N.".  A request whose serial is not the one announced belongs to another
 * message, and is not answered.
 */
EditresReading ReadEditresRequest(const unsigned char *data, unsigned long length, unsigned char serial);

#endif
