/*
 * The programs' editres answer, given any request.  In this process, on the
 * live display named by DISPLAY: a shell with the abacus under it, answering
 * through AnswerEditres as tallyrod's does (the message check, the reading
 * of the request and the answer on the tree), and an editres client on a
 * second connection that announces each request, gives its bytes when the
 * shell fetches them and waits for the answer.  The shell and the abacus
 * lie at fixed addresses (ids 0x80001000 and 0x80002000, the abacus 4 GiB
 * above the shell), so that the seeds can name them.  Every request must be
 * answered, with a reply of one of the protocol's three types; one that does
 * not parse, with the failure its reading gives; a list of entries with as
 * many entries as the request named; and the sanitizers must stay silent.
 *
 * Input: the request's bytes, header and all (serial, command, length,
 * body); its first byte is also the serial the message announces.  A new
 * value longer than four characters is left out: rails by the billion are
 * the widget's own matter (validate_fuzz), not the answer's.
 */
#include <cstdio>
#include <cstdlib>
#include <string>

#include <X11/Shell.h>

#include <tallyrod/Abacus.h>

#include "Editres.h"
#include "EditresClient.h"
#include "EditresRequest.h"
#include "InProcess.h"
#include "Placed.h"

namespace {

constexpr unsigned long kShellAddress = 0x80001000UL;
constexpr unsigned long kAbacusAddress = (1UL << 32) + 0x80002000UL;

XtAppContext app = nullptr;
Widget shell = nullptr;
editres::Client *client = nullptr;

[[noreturn]] void Fault(const std::string &what)
{
    fprintf(stderr, "editres_fuzz: %s\n", what.c_str());
    abort();
}

void Start()
{
    const unsigned long base = MapPlaces({kShellAddress, kAbacusAddress});
    Display *display = OpenAsTallyrod(&app);
    if (display == nullptr)
        Fault("cannot open the display (DISPLAY must name a live server)");
    {
        const Placement at(applicationShellWidgetClass, base + kShellAddress);
        shell = XtAppCreateShell("tallyrod", "Abacus", applicationShellWidgetClass, display, nullptr, 0);
    }
    {
        const Placement at(abacusWidgetClass, base + kAbacusAddress);
        XtCreateManagedWidget("abacus", abacusWidgetClass, shell, nullptr, 0);
    }
    AnswerEditres(shell);
    XtRealizeWidget(shell);
    client = new editres::Client;
    AnswerWhileWaiting(*client, app);
}

unsigned long Field(const uint8_t *data, size_t at, int bytes)
{
    unsigned long value = 0;
    for (int i = 0; i < bytes; i++)
        value = value << 8 | data[at + i];
    return value;
}

/* Whether the request sets a value longer than four characters. */
bool SetsALongValue(const uint8_t *data, size_t size)
{
    if (size < 6 || data[1] != 1)
        return false;
    size_t at = 6;
    for (int string = 0; string < 3; string++) {
        if (size - at < 2)
            return false;
        const unsigned long length = Field(data, at, 2);
        if (string == 2)
            return length > 4;
        at += 2 + length;
        if (at > size)
            return false;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (shell == nullptr)
        Start();
    if (SetsALongValue(data, size))
        return -1;
    const std::vector<unsigned char> request(data, data + size);
    const unsigned char serial = size > 0 ? data[0] : 0;
    const auto answer = client->Send(XtWindow(shell), request, {serial});
    if (!answer)
        Fault("no answer: " + client->Error());
    if (answer->type > 2)
        Fault("an answer of type " + std::to_string(answer->type));
    const EditresReading reading = ReadEditresRequest(data, size, serial);
    if (reading.outcome == EditresReading::kFailure &&
        (answer->type != 1 || answer->Text() != reading.failure))
        Fault("a request that does not parse answered with type " + std::to_string(answer->type) + ": " +
              answer->Text());
    if (reading.outcome != EditresReading::kRequest)
        return 0;
    /* SetValues, GetResources and GetGeometry: a list of entries, one for
     * each widget named (SetValues: one for each message). */
    const EditresCommand command = reading.request.command;
    if (command == EditresCommand::kSetValues || command == EditresCommand::kGetResources ||
        command == EditresCommand::kGetGeometry) {
        if (answer->type != 0 || answer->body.size() < 2)
            Fault("a list answered with type " + std::to_string(answer->type));
        const unsigned long entries = Field(answer->body.data(), 0, 2);
        const unsigned long named = reading.request.widgets.size();
        if (command != EditresCommand::kSetValues && entries != named)
            Fault(std::to_string(named) + " widgets named, " + std::to_string(entries) + " answered");
    }
    return 0;
}
