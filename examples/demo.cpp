// Sells one receipt on a register: connects through the connection URI given as the first
// argument, reads the model and the state, opens a shift, sells two items, closes the receipt
// with a cash payment, prints the change and the document number, and closes the shift with
// its report. It runs the same against a real register and against `orvanta-emulator`.
//
//   orvanta-demo "tcp://127.0.0.1:7778?protocol=v1&timeout=5000" [password]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "device/protocol/native_fiscal_printer.hpp"
#include "device/protocol/protocol_options.hpp"
#include "texts/language.hpp"
#include "texts/text_lookups.hpp"
#include "tools/codepage/code_pages.hpp"

namespace {

using namespace orvanta;

// Stops the demo at the first command the register refuses, with the code and its text.
void require(const BaseResponse& answer, const char* step) {
    if (answer.result == 0) return;
    std::fprintf(stderr, "%s failed: %d %s\n", step, answer.result, errorText(answer.result, currentLanguage()));
    std::exit(1);
}

std::string rubles(std::uint64_t kopecks) {
    return std::to_string(kopecks / 100) + "." + (kopecks % 100 < 10 ? "0" : "") + std::to_string(kopecks % 100);
}

struct Item {
    const char* name;
    std::uint64_t price;     // kopecks
    std::uint64_t quantity;  // thousandths
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s CONNECTION_URI [PASSWORD]\n", argv[0]);
        return 2;
    }
    const std::string uri = argv[1];
    const auto password = static_cast<std::uint32_t>(argc > 2 ? std::strtoul(argv[2], nullptr, 10) : kDefaultSysAdminPassword);

    NativeFiscalPrinter printer(getProtocolFromString(uri, createIoLayerFromURI(uri)), false, password);
    require(printer.connect(), "connect");

    const GetDeviceModelCommandFields model = printer.getDeviceModel();
    require(model, "model query");
    std::printf("register: %s (protocol %u.%u)\n", ventrix::cp1251ToUtf8(model.description).c_str(),
                model.majorProtocolVersion, model.minorProtocolVersion);
    const ReadShortStatusCommandFields status = printer.readShortStatus();
    require(status, "status");
    std::printf("mode: %s\n", deviceModeName(status.mode, currentLanguage()));

    require(printer.openSession(), "open shift");
    std::printf("shift opened\n");

    const Item items[] = {{"Хлеб ржаной", 4550, 1000}, {"Молоко 3,2%", 8990, 2000}};
    std::uint64_t total = 0;
    for (const Item& item : items) {
        require(printer.sale(toWireNumber<5>(item.quantity), toWireNumber<5>(item.price), 1, 1, 0, 0, 0, item.name),
                "sale");
        const std::uint64_t sum = item.price * item.quantity / 1000;
        total += sum;
        std::printf("  %s: %llu x %s = %s\n", item.name, static_cast<unsigned long long>(item.quantity / 1000),
                    rubles(item.price).c_str(), rubles(sum).c_str());
    }
    const std::uint64_t paid = (total / 10000 + 1) * 10000;
    const MoneyChangeResponse closed = printer.closeCheck(toWireNumber<5>(paid), {}, {}, {}, 0, 0, 0, 0, 0, "Спасибо!");
    require(closed, "close receipt");
    const ReadLongStatusCommandFields after = printer.readLongStatus();
    require(after, "status after the receipt");
    std::printf("total %s, paid %s, change %s, document %u\n", rubles(total).c_str(), rubles(paid).c_str(),
                rubles(fromWireNumber(closed.change)).c_str(), after.openDocumentNumber);

    require(printer.printReportWithCleaning(), "close shift");
    std::printf("shift closed\n");
    return 0;
}
