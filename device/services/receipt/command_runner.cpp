// The device object's runner of prepared receipt commands.
#include "device/services/zelmor_fiscal_printer.hpp"

namespace orvanta {

void ZelmorFiscalPrinter::executeCommands(const std::vector<std::shared_ptr<receipt::item::Abstract>>& items,
                                          receipt::InContextRenderer& renderer) {
    reconnectIfDown();
    {
        // What the renderers read from the register (fonts, line widths) is read as the
        // user the commands are made for.
        const PasswordGuard guard(*printer_, getCurrentPassword());
        for (const auto& item : items)
            if (item) item->renderWith(renderer);
    }
    reconnectIfDown();
    auto& protocol = *printer_->getProtocol();
    const auto lock = protocol.lock();
    for (const auto& command : renderer.commands()) {
        reconnectIfDown();
        std::int32_t result = protocol.sendPrepared(*command).result;
        // One repair per command: a register that refuses again after the shift was opened
        // would otherwise be asked for ever.
        if (result != 0 && openSessionAndWait(static_cast<std::uint32_t>(result))) {
            reconnectIfDown();
            result = protocol.sendPrepared(*command).result;
        }
        if (result != 0) throw BadCommandResultException(result);
    }
}

}  // namespace orvanta
