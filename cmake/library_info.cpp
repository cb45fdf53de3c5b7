// The version the shared library exports, so a host can check what it loaded: the CMake
// project's version, the same one DriverVersion and the version getters give.
#include "catalogue/settings.hpp"

extern "C" __attribute__((visibility("default"))) const char* classic_orvanta_version() {
    // A view of a string literal, so it ends in a NUL.
    return orvanta::settings::kDriverVersion.data();
}
