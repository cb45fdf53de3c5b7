/* The same steps through the flat C interface: connects to the register the connection URI
   names, reads its model, beeps and prints the result code and its text after each step. */
#include <stdio.h>

#include "classic_interface_c.h"

/* The result of the last call, as the driver reports it; false when it failed. */
static bool report(void** driver, const char* step) {
    char text[256];
    Get_ResultCodeDescription(driver, text, sizeof text);
    const int code = Get_ResultCode(driver);
    printf("%s: %d %s\n", step, code, text);
    return code == 0;
}

static int run(void** driver, const char* uri) {
    Set_ConnectionURI(driver, uri, -1);
    Connect(driver);
    if (!report(driver, "Connect")) return 1;
    GetDeviceMetrics(driver);
    if (!report(driver, "GetDeviceMetrics")) return 1;
    char description[256];
    Get_UDescription(driver, description, sizeof description);
    printf("model: %d %s\n", Get_UModel(driver), description);
    Beep(driver);
    const bool beeped = report(driver, "Beep");
    Disconnect(driver);
    return beeped ? 0 : 1;
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s CONNECTION_URI\n", argv[0]);
        return 2;
    }
    void** driver = c_classic_init(NULL);
    if (driver == NULL) {
        fprintf(stderr, "no driver object\n");
        return 1;
    }
    const int status = run(driver, argv[1]);
    c_classic_deinit(driver);
    return status;
}
