#include "sim/models.h"

#include <cstring>

namespace sim {

namespace {
ModelInstaller *g_installers = nullptr;
}

ModelInstaller::ModelInstaller(const char *n, ModelInstallFn f) : name(n), fn(f), next(nullptr)
{
    // Keep the list sorted by name so the device is built the same way every time.
    ModelInstaller **link = &g_installers;
    while (*link != nullptr && std::strcmp((*link)->name, n) < 0) {
        link = &(*link)->next;
    }
    next = *link;
    *link = this;
}

void install_models(Machine &machine)
{
    for (ModelInstaller *i = g_installers; i != nullptr; i = i->next) {
        i->fn(machine);
    }
}

}  // namespace sim
