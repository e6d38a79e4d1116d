// Registration of peripheral models.
//
// Each model folder (simulator/src/models/<name>/) registers one installer
// that creates its models and maps them on the machine's bus:
//
//   SIM_MODEL_INSTALLER(uart, [](sim::Machine &m) { ... });
//
// The machine runs every installer once, in order of name, when it is built.
#pragma once

#include "sim/machine.h"

namespace sim {

using ModelInstallFn = void (*)(Machine &machine);

struct ModelInstaller {
    ModelInstaller(const char *name, ModelInstallFn fn);
    const char *name;
    ModelInstallFn fn;
    ModelInstaller *next;
};

// Runs every registered installer (called by the machine).
void install_models(Machine &machine);

}  // namespace sim

#define SIM_MODEL_INSTALLER(name, fn) static ::sim::ModelInstaller sim_model_installer_##name(#name, fn)
