/*
 * Puts a widget at a chosen address through an allocate procedure linked at the head of its
 * class's extension chain. MapPlaces maps the pages first; a Placement then stores one address in
 * the shared next, and Place uses it up when the toolkit creates the widget. As next is a single
 * variable, each widget must be created before another Placement is constructed.
 */
#include "Placed.h"

#include <sys/mman.h>

#include <cstdlib>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#define TALLYROD_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TALLYROD_LEAK_CHECKED 1
#endif
#endif
#ifdef TALLYROD_LEAK_CHECKED
#include <sanitizer/lsan_interface.h>
#endif

namespace {

constexpr unsigned long kPlace = 2 * 4096;

/* The address for the allocation in progress. */
void *next = nullptr;

void Place(WidgetClass widgetClass, Cardinal *constraintSize, Cardinal *moreBytes, ArgList, Cardinal *,
           XtTypedArgList, Cardinal *, Widget *widget, XtPointer *moreBytesReturn)
{
    const Cardinal size = widgetClass->core_class.widget_size;
    // A second widget of the class under one Placement aborts here, since the first cleared next;
    // so does a total above 8192 bytes.
    if (next == nullptr || size + *constraintSize + *moreBytes > kPlace)
        abort();
    memset(next, 0, size + *constraintSize + *moreBytes);
    *widget = static_cast<Widget>(next);
    (*widget)->core.constraints = *constraintSize != 0 ? static_cast<char *>(next) + size : nullptr;
    if (moreBytesReturn != nullptr)
        *moreBytesReturn = static_cast<char *>(next) + size + *constraintSize;
    next = nullptr;
}

/* The pages stay mapped for the life of the process. */
void Unplace(Widget, XtPointer) {}

bool MapAt(unsigned long address)
{
    void *page = mmap(reinterpret_cast<void *>(address), kPlace, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
    if (page == reinterpret_cast<void *>(address)) {
#ifdef TALLYROD_LEAK_CHECKED
        /* What the widgets there point to is not lost. */
        __lsan_register_root_region(page, kPlace);
#endif
        return true;
    }
    // A kernel that does not know MAP_FIXED_NOREPLACE takes the address as a hint and may map
    // elsewhere; that mapping is given back and counts as a failure.
    if (page != MAP_FAILED)
        munmap(page, kPlace);
    return false;
}

} // namespace

unsigned long MapPlaces(const std::vector<unsigned long> &offsets)
{
    for (unsigned long base = 0x5a0000000000UL; base < 0x7e0000000000UL; base += 0x10000000000UL) {
        bool free = true;
        for (unsigned long offset : offsets)
            free = free && MapAt(base + offset);
        if (free)
            return base;
    }
    abort();
}

// The old head of the chain becomes next_extension, so the class's other extension records stay
// reachable.
Placement::Placement(WidgetClass widgetClass, unsigned long address)
    : class_(widgetClass),
      extension_{widgetClass->core_class.extension, NULLQUARK, XtObjectExtensionVersion,
                 sizeof(ObjectClassExtensionRec), Place, Unplace}
{
    next = reinterpret_cast<void *>(address);
    class_->core_class.extension = &extension_;
}

// Puts back the head saved at construction, so nested Placements of one class must end in reverse
// order.
Placement::~Placement() { class_->core_class.extension = extension_.next_extension; }
