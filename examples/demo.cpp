// Sells one receipt on a register through the classic model: connects through the connection
// URI given as the first argument, reads the model and the state, opens a shift, sells two
// items, closes the receipt with a cash payment, prints the change and the document number,
// and closes the shift with its report. It runs the same against a real register and against
// `orvanta-emulator`, and uses nothing but the library's public header.
//
//   orvanta-demo "tcp://127.0.0.1:7778?protocol=v1&timeout=5000" [password]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "classic_interface.h"

namespace {

// Stops the demo at the first operation that failed, with the result code and its text.
void require(classic_interface& register_, int result, const char* step) {
    if (result == 0) return;
    std::fprintf(stderr, "%s failed: %d %s\n", step, result, register_.Get_ResultCodeDescription().c_str());
    std::exit(1);
}

std::string rubles(long long kopecks) {
    return std::to_string(kopecks / 100) + "." + (kopecks % 100 < 10 ? "0" : "") + std::to_string(kopecks % 100);
}

struct Item {
    const char* name;
    long long price;  // kopecks
    int quantity;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s CONNECTION_URI [PASSWORD]\n", argv[0]);
        return 2;
    }
    classic_interface fr("demo");
    fr.Set_ConnectionURI(argv[1]);
    // The system administrator's password unless another is given: a fresh register has it.
    fr.Set_Password(argc > 2 ? static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10)) : fr.Get_SysAdminPassword());
    require(fr, fr.Connect(), "connect");

    require(fr, fr.GetDeviceMetrics(), "model query");
    std::printf("register: %s (protocol %d.%d)\n", fr.Get_UDescription().c_str(), fr.Get_UMajorProtocolVersion(),
                fr.Get_UMinorProtocolVersion());
    require(fr, fr.GetShortECRStatus(), "status");
    std::printf("mode: %s\n", fr.Get_ECRModeDescription().c_str());

    require(fr, fr.OpenSession(), "open shift");
    std::printf("shift opened\n");

    const Item items[] = {{"Хлеб ржаной", 4550, 1}, {"Молоко 3,2%", 8990, 2}};
    long long total = 0;
    for (const Item& item : items) {
        // Texts are UTF-8; the driver sends them in the register's code page.
        fr.Set_StringForPrinting(item.name);
        fr.Set_Quantity(item.quantity);
        fr.Set_Price(item.price);
        fr.Set_Department(1);
        fr.Set_Tax1(1);
        require(fr, fr.Sale(), "sale");
        const long long sum = item.price * item.quantity;
        total += sum;
        std::printf("  %s: %d x %s = %s\n", item.name, item.quantity, rubles(item.price).c_str(), rubles(sum).c_str());
    }
    const long long paid = (total / 10000 + 1) * 10000;
    fr.Set_Summ1(paid);
    fr.Set_Tax1(0);  // the closing's own taxes on its discount: none
    fr.Set_StringForPrinting("Спасибо!");
    require(fr, fr.CloseCheck(), "close receipt");
    const long long change = fr.Get_Change();
    require(fr, fr.GetECRStatus(), "status after the receipt");
    std::printf("total %s, paid %s, change %s, document %d\n", rubles(total).c_str(), rubles(paid).c_str(),
                rubles(change).c_str(), fr.Get_OpenDocumentNumber());

    require(fr, fr.PrintReportWithCleaning(), "close shift");
    std::printf("shift closed\n");
    return 0;
}
