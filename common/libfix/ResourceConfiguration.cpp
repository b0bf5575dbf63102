/*
 * The toolkit's Resource Configuration Management lets a customisation tool
 * change resources through a property on every application shell, so it
 * selects PropertyChange there, and every title the program sets would wake
 * it a second time with a PropertyNotify.  The programs do not take part:
 * without the toolkit's handler, _XtResourceConfigurationEH (libXt, declared
 * in its private ResConfigP.h), the shell's window is made without
 * PropertyChangeMask.  Everything else the toolkit does with the shell stays.
 */
#include "LibFix.h"

#include <X11/ResConfigP.h>

void LeaveResourceConfiguration(Widget shell)
{
    XtRemoveEventHandler(
        shell, PropertyChangeMask, False,
        reinterpret_cast<XtEventHandler>(reinterpret_cast<void (*)()>(_XtResourceConfigurationEH)), nullptr);
}
