/* Test support: the big-endian fields of an editres request, written as a test means them. */
#ifndef TALLYROD_EDITRES_REQUEST_BYTES_H
#define TALLYROD_EDITRES_REQUEST_BYTES_H

#include <cstdint>
#include <string>
#include <vector>

#include "EditresClient.h"

class Body {
public:
    Body &U8(unsigned v)
    {
        bytes_.push_back(static_cast<unsigned char>(v));
        return *this;
    }
    Body &U16(unsigned v) { return U8(v >> 8).U8(v); }
    Body &U32(std::uint32_t v) { return U16(v >> 16).U16(v & 0xffff); }
    Body &Str(const std::string &s) { return Text(static_cast<unsigned>(s.size()), s); }
    /* A string whose length says length, followed by the text. */
    Body &Text(unsigned length, const std::string &s)
    {
        U16(length);
        bytes_.insert(bytes_.end(), s.begin(), s.end());
        return *this;
    }
    /* A widget list that counts count ids, followed by those given. */
    Body &Path(unsigned count, const editres::WidgetPath &ids)
    {
        U16(count);
        for (std::uint32_t id : ids)
            U32(id);
        return *this;
    }
    Body &Path(const editres::WidgetPath &ids) { return Path(static_cast<unsigned>(ids.size()), ids); }
    Body &Raw(const std::vector<unsigned char> &more)
    {
        bytes_.insert(bytes_.end(), more.begin(), more.end());
        return *this;
    }
    const std::vector<unsigned char> &Bytes() const { return bytes_; }

private:
    std::vector<unsigned char> bytes_;
};

/* A whole request: the header, whose length claims more bytes than the
 * body holds (fewer, when negative), and the body. */
inline std::vector<unsigned char> Request(unsigned char serial, unsigned char command, const Body &body,
                                          long more = 0)
{
    Body request;
    request.U8(serial).U8(command).U32(
        static_cast<std::uint32_t>(static_cast<long>(body.Bytes().size()) + more));
    return request.Raw(body.Bytes()).Bytes();
}

#endif
