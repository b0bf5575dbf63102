/* The shape of an editres request, checked before libXmu reads it. */
#ifndef TALLYROD_EDITRES_REQUEST_H
#define TALLYROD_EDITRES_REQUEST_H

/*
 * Whether the request in data, length bytes as they arrived, parses as the
 * editres protocol has it: a header whose length the bytes after it hold,
 * and a body with every field its command reads, each widget list naming
 * at least one widget; a new value given as a String; a GetValues naming a
 * widget.  Commands the protocol does not have are left to libXmu's answer.
 */
bool EditresRequestParses(const unsigned char *data, unsigned long length);

#endif
