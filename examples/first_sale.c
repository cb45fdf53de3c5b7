/* Sells one item on the register the connection URI names, through the C functions. */
#include <stdio.h>

#include "classic_interface_c.h"

/* True, with the code and its text printed, when the register or the driver refused. */
static bool failed(void** ecr, int result, const char* step) {
    if (result == 0) return false;
    char text[256];
    Get_ResultCodeDescription(ecr, text, sizeof text);
    printf("%s: %d %s\n", step, result, text);
    return true;
}

int main(int argc, char** argv) {
    void** ecr = c_classic_init("first_sale");
    if (ecr == NULL) return 1;
    Set_ConnectionURI(ecr, argc > 1 ? argv[1] : "tcp://192.168.1.50:7778?protocol=v2&timeout=10000", -1);
    Set_Password(ecr, 30); /* the system administrator's, as a fresh register has it */
    int status = 1;
    if (failed(ecr, Connect(ecr), "connect") || failed(ecr, GetDeviceMetrics(ecr), "model")) goto done;
    char model[256];
    Get_UDescription(ecr, model, sizeof model);
    printf("register: %s\n", model);

    if (failed(ecr, OpenSession(ecr), "open shift")) goto done;
    /* 1 x 45.50: the price in kopecks; department 1, tax group 1; texts in UTF-8. */
    Set_Quantity(ecr, 1);
    Set_Price(ecr, 4550);
    Set_Department(ecr, 1);
    Set_Tax1(ecr, 1);
    Set_StringForPrinting(ecr, "Хлеб ржаной", -1);
    if (failed(ecr, Sale(ecr), "sale")) goto done;
    Set_Summ1(ecr, 5000); /* paid in cash */
    Set_Tax1(ecr, 0);
    Set_StringForPrinting(ecr, "Спасибо!", -1);
    if (failed(ecr, CloseCheck(ecr), "close receipt")) goto done;
    printf("change: %lld kopecks\n", Get_Change(ecr));
    if (failed(ecr, PrintReportWithCleaning(ecr), "close shift")) goto done;
    status = 0;
done:
    c_classic_deinit(ecr);
    return status;
}
