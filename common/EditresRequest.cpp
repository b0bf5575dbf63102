/* The programs' reading of an editres request, against the bytes that came. */
#include "EditresRequest.h"

#include <string>

namespace {

constexpr unsigned long kHeaderSize = 6;

/* Reads big-endian fields of a body; a field past its end leaves it not ok. */
class Fields {
public:
    Fields(const unsigned char *data, unsigned long size) : data_(data), size_(size) {}

    bool ok() const { return ok_; }
    bool AtEnd() const { return pos_ == size_; }

    std::uint32_t Get(unsigned bytes)
    {
        if (!ok_ || size_ - pos_ < bytes) {
            ok_ = false;
            return 0;
        }
        std::uint32_t value = 0;
        for (unsigned i = 0; i < bytes; i++)
            value = value << 8 | data_[pos_++];
        return value;
    }

    std::string String()
    {
        const unsigned long length = Get(2);
        if (!ok_ || size_ - pos_ < length) {
            ok_ = false;
            return {};
        }
        std::string text(reinterpret_cast<const char *>(data_ + pos_), length);
        pos_ += length;
        return text;
    }

    /* A widget list, of at least one id. */
    EditresWidgetPath Path()
    {
        const unsigned long count = Get(2);
        /* Every id must be there before any room is made for them. */
        if (!ok_ || count == 0 || (size_ - pos_) / 4 < count) {
            ok_ = false;
            return {};
        }
        EditresWidgetPath path(count);
        for (std::uint32_t &id : path)
            id = Get(4);
        return path;
    }

    /* A count of widget lists, no fewer than least, and the lists. */
    std::vector<EditresWidgetPath> Paths(unsigned long least)
    {
        const unsigned long count = Get(2);
        ok_ = ok_ && count >= least;
        std::vector<EditresWidgetPath> paths;
        for (unsigned long i = 0; ok_ && i < count; i++)
            paths.push_back(Path());
        return paths;
    }

    short Signed16()
    {
        const std::uint32_t value = Get(2);
        return static_cast<short>(value >= 0x8000 ? static_cast<long>(value) - 0x10000
                                                  : static_cast<long>(value));
    }

private:
    const unsigned char *data_;
    unsigned long size_;
    unsigned long pos_ = 0;
    bool ok_ = true;
};

EditresReading Failure(std::string message) { return {EditresReading::kFailure, {}, std::move(message)}; }

} // namespace

EditresReading ReadEditresRequest(const unsigned char *data, unsigned long length, unsigned char serial)
{
    if (length < kHeaderSize)
        return Failure(kEditresImproper);
    Fields header(data, kHeaderSize);
    EditresRequest request;
    request.serial = static_cast<unsigned char>(header.Get(1));
    if (request.serial != serial)
        return {EditresReading::kIgnored, {}, {}};
    const std::uint32_t command = header.Get(1);
    if (header.Get(4) != length - kHeaderSize)
        return Failure(kEditresImproper);
    request.command = static_cast<EditresCommand>(command);
    Fields body(data + kHeaderSize, length - kHeaderSize);
    switch (request.command) {
    case EditresCommand::kSendWidgetTree:
        break;
    case EditresCommand::kSetValues:
        request.name = body.String();
        request.type = body.String();
        request.value = body.String();
        request.widgets = body.Paths(0);
        /* A value of any other type would go into the widget as raw bytes
         * (a callback list or a pointer among them). */
        if (request.type != "String")
            return Failure(kEditresImproper);
        break;
    case EditresCommand::kGetResources:
    case EditresCommand::kGetGeometry:
        request.widgets = body.Paths(0);
        break;
    case EditresCommand::kFindChild:
        request.widgets.push_back(body.Path());
        request.x = body.Signed16();
        request.y = body.Signed16();
        break;
    case EditresCommand::kGetValues:
        request.name = body.String();
        request.widgets = body.Paths(1);
        break;
    default:
        return Failure("Unknown Protocol request " + std::to_string(command) + ".");
    }
    if (!body.ok() || !body.AtEnd())
        return Failure(kEditresImproper);
    return {EditresReading::kRequest, std::move(request), {}};
}
