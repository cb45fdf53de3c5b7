#pragma once
// A receipt through the implementation object against the same commands sent straight through
// the command facade. Both clients talk to one in-process register emulator over loopback TCP,
// so they wait on the same peer; the rounds interleave whole receipts. vs_facade is what the
// classic model adds to the receipt; a second facade client against the first is the control.
// The implementation object has a callback recorder attached to its change and touch callbacks
// and has opened the day before the first round.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "classic/impl/impl.hpp"
#include "emulator/emulator.hpp"

namespace benchmark {
class State;
}

namespace orvanta::bench {

// Each gives the first result that is not 0, or 0. `recorded` holds the callbacks' names.
using ImplReceipt = std::function<int(classic_interface::Impl& impl, std::vector<std::string>& recorded)>;
using FacadeReceipt = std::function<int(NativeFiscalPrinter& printer)>;

// A device object connected to `uri`; none when the connection fails.
std::unique_ptr<ZelmorFiscalPrinter> connectedDevice(const std::string& uri);

void implAgainstFacadeRounds(benchmark::State& state, emulator::Framing framing, const ImplReceipt& throughImpl,
                             const FacadeReceipt& throughFacade);

}  // namespace orvanta::bench
