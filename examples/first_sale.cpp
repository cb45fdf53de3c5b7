// Sells one item on the register the connection URI names, as the README shows it.
#include <cstdio>
#include <string>

#include "classic_interface.h"

// True, with the code and its text printed, when the register or the driver refused.
bool failed(classic_interface& fr, int result, const char* step) {
    if (result == 0) return false;
    std::printf("%s: %d %s\n", step, result, fr.Get_ResultCodeDescription().c_str());
    return true;
}

int main(int argc, char** argv) {
    classic_interface fr;
    fr.Set_ConnectionURI(argc > 1 ? argv[1] : "tcp://192.168.1.50:7778?protocol=v2&timeout=10000");
    fr.Set_Password(30);  // the system administrator's, as a fresh register has it
    if (failed(fr, fr.Connect(), "connect")) return 1;

    if (failed(fr, fr.GetDeviceMetrics(), "model")) return 1;
    std::printf("register: %s\n", fr.Get_UDescription().c_str());

    if (failed(fr, fr.OpenSession(), "open shift")) return 1;
    // 1 x 45.50: the price in kopecks; department 1, tax group 1. Texts are UTF-8 both ways;
    // the driver speaks the register's Windows-1251.
    fr.Set_Quantity(1);
    fr.Set_Price(4550);
    fr.Set_Department(1);
    fr.Set_Tax1(1);
    fr.Set_StringForPrinting("Хлеб ржаной");
    if (failed(fr, fr.Sale(), "sale")) return 1;
    fr.Set_Summ1(5000);  // paid in cash
    fr.Set_Tax1(0);
    fr.Set_StringForPrinting("Спасибо!");
    if (failed(fr, fr.CloseCheck(), "close receipt")) return 1;
    std::printf("change: %lld kopecks\n", fr.Get_Change());
    if (failed(fr, fr.PrintReportWithCleaning(), "close shift")) return 1;
    return 0;
}
