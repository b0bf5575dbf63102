/*
 * A small editres client: asks the program whose shell window is given for
 * its widget tree, as editres's "Get Tree" does, and prints one line per
 * widget, indented by depth: name, class and window (0x0 when unrealized).
 *
 *   EditresTree WINDOW     exit 0 with the tree, 1 when no answer came
 */
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "EditresClient.h"

int main(int argc, char **argv)
{
    char *end = nullptr;
    const unsigned long target = argc == 2 ? strtoul(argv[1], &end, 0) : 0;
    if (argc != 2 || end == argv[1] || *end != '\0') {
        fprintf(stderr, "usage: EditresTree WINDOW\n");
        return 2;
    }
    try {
        editres::Client client;
        const auto tree = client.Tree(target);
        if (!tree) {
            fprintf(stderr, "EditresTree: %s\n", client.Error().c_str());
            return 1;
        }
        for (const editres::TreeEntry &entry : *tree)
            printf("%*s%s %s 0x%x\n", static_cast<int>(2 * (entry.path.empty() ? 0 : entry.path.size() - 1)),
                   "", entry.name.c_str(), entry.widgetClass.c_str(), entry.window);
    } catch (const std::runtime_error &e) {
        fprintf(stderr, "EditresTree: %s\n", e.what());
        return 2;
    }
    return 0;
}
