// Sells one item on the register the connection URI names, as the README shows it.
#include <cstdio>
#include <string>

#include "device/protocol/native_fiscal_printer.hpp"  // NativeFiscalPrinter, toWireNumber
#include "device/protocol/protocol_options.hpp"       // getProtocolFromString, createIoLayerFromURI
#include "texts/language.hpp"                         // currentLanguage
#include "texts/text_lookups.hpp"                     // errorText
#include "tools/codepage/code_pages.hpp"              // cp1251ToUtf8

using namespace orvanta;

// True, with the code and its text printed, when the register or the driver refused.
bool failed(const BaseResponse& answer, const char* step) {
    if (answer.result == 0) return false;
    std::printf("%s: %d %s\n", step, answer.result, errorText(answer.result, currentLanguage()));
    return true;
}

int main(int argc, char** argv) {
    const std::string uri = argc > 1 ? argv[1] : "tcp://192.168.1.50:7778?protocol=v2&timeout=10000";
    const std::uint32_t password = 30;  // the system administrator's, as a fresh register has it
    NativeFiscalPrinter printer(getProtocolFromString(uri, createIoLayerFromURI(uri)), false, password);
    if (failed(printer.connect(), "connect")) return 1;

    const auto model = printer.getDeviceModel();  // texts in answers arrive in Windows-1251
    if (failed(model, "model")) return 1;
    std::printf("register: %s\n", ventrix::cp1251ToUtf8(model.description).c_str());

    if (failed(printer.openSession(), "open shift")) return 1;
    // 1.000 x 45.50: quantity in thousandths, price in kopecks; department 1, tax group 1.
    // The name is UTF-8; the facade sends it in Windows-1251.
    if (failed(printer.sale(toWireNumber<5>(1000), toWireNumber<5>(4550), 1, 1, 0, 0, 0, "Хлеб ржаной"), "sale"))
        return 1;
    const auto closed = printer.closeCheck(toWireNumber<5>(5000), {}, {}, {}, 0, 0, 0, 0, 0, "Спасибо!");
    if (failed(closed, "close receipt")) return 1;
    std::printf("change: %llu kopecks\n", static_cast<unsigned long long>(fromWireNumber(closed.change)));
    if (failed(printer.printReportWithCleaning(), "close shift")) return 1;
    return 0;
}
