// The one symbol the shared library exports before the classic interface stands on it:
// the version, so a host can check what it loaded.
extern "C" __attribute__((visibility("default"))) const char* classic_orvanta_version() {
    return "1.0.0";
}
