// Connects to the register the connection URI names, reads its model, beeps and prints the
// result code and its text after each step.
#include <cstdio>
#include <string>

#include "classic_interface.h"

namespace {

// The result of the last call, as the driver reports it; false when it failed.
bool report(classic_interface& driver, const char* step) {
    std::printf("%s: %d %s\n", step, driver.Get_ResultCode(), driver.Get_ResultCodeDescription().c_str());
    return driver.Get_ResultCode() == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CONNECTION_URI\n", argv[0]);
        return 2;
    }
    classic_interface driver;
    driver.Set_ConnectionURI(argv[1]);
    driver.Connect();
    if (!report(driver, "Connect")) return 1;
    driver.GetDeviceMetrics();
    if (!report(driver, "GetDeviceMetrics")) return 1;
    std::printf("model: %d %s\n", driver.Get_UModel(), driver.Get_UDescription().c_str());
    driver.Beep();
    const bool beeped = report(driver, "Beep");
    driver.Disconnect();
    return beeped ? 0 : 1;
}
