/* The shape of an editres request, as libXmu's handler reads it. */
#include "EditresRequest.h"

#include <cstring>

namespace {

enum Command : unsigned char {
    kSendWidgetTree = 0,
    kSetValues = 1,
    kGetResources = 2,
    kGetGeometry = 3,
    kFindChild = 4,
    kGetValues = 5,
};

constexpr unsigned long kHeaderSize = 6;

/* Reads big-endian fields; a field past the end leaves it not ok. */
class Fields {
public:
    Fields(const unsigned char *data, unsigned long size) : data_(data), size_(size) {}

    bool ok() const { return ok_; }

    unsigned long Get(int bytes)
    {
        if (!ok_ || size_ - pos_ < static_cast<unsigned long>(bytes)) {
            ok_ = false;
            return 0;
        }
        unsigned long value = 0;
        for (int i = 0; i < bytes; i++)
            value = value << 8 | data_[pos_++];
        return value;
    }

    /* A string (a 16-bit length and the bytes); true if it equals text. */
    bool String(const char *text = nullptr)
    {
        const unsigned long length = Get(2);
        if (!ok_ || size_ - pos_ < length) {
            ok_ = false;
            return false;
        }
        const bool equal = text != nullptr && length == strlen(text) && memcmp(data_ + pos_, text, length) == 0;
        pos_ += length;
        return equal;
    }

    /* A widget list: a 16-bit count, at least 1, of 32-bit ids. */
    void WidgetList()
    {
        const unsigned long count = Get(2);
        ok_ = ok_ && count > 0;
        for (unsigned long i = 0; ok_ && i < count; i++)
            Get(4);
    }

    void WidgetLists()
    {
        for (unsigned long count = Get(2); ok_ && count > 0; count--)
            WidgetList();
    }

private:
    const unsigned char *data_;
    unsigned long size_;
    unsigned long pos_ = 0;
    bool ok_ = true;
};

} // namespace

bool EditresRequestParses(const unsigned char *data, unsigned long length)
{
    if (length < kHeaderSize)
        return false;
    Fields header(data, kHeaderSize);
    header.Get(1); /* the serial, which libXmu matches with the message's */
    const unsigned long command = header.Get(1);
    const unsigned long size = header.Get(4);
    if (size > length - kHeaderSize)
        return false;
    Fields body(data + kHeaderSize, size);
    switch (command) {
    case kSendWidgetTree:
        break;
    case kSetValues: {
        body.String();
        const bool isString = body.String("String");
        body.String();
        body.WidgetLists();
        return body.ok() && isString;
    }
    case kGetResources:
    case kGetGeometry:
        body.WidgetLists();
        break;
    case kFindChild:
        body.WidgetList();
        body.Get(2);
        body.Get(2);
        break;
    case kGetValues:
        body.String();
        if (body.Get(2) == 0)
            return false;
        body.WidgetList();
        break;
    default:
        break;
    }
    return body.ok();
}
