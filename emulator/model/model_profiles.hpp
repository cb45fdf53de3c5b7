#pragma once
// Register models the emulator can stand for. The driver treats registers by family: by
// model parameter 23 and the model number (kind 1, 0 or 2), and old firmware that knows none
// of the model queries. A profile turns a register into one of them; everything else of the
// register stays as it is.
#include <optional>
#include <string_view>

#include "emulator/model/register_state.hpp"

namespace orvanta::emulator {

enum class ModelProfile {
    Kind0,   // model 0: the default register
    Kind1,   // model 19, of the family the driver knows by number (parameter 23 clear), with
             // the exchange with the fiscal data operator (parameter 44)
    Kind2,   // model 100, a number neither family list holds
    Legacy,  // model 0 with firmware that answers 55 to the model and printer queries
};

// "kind0", "kind1", "kind2", "legacy".
std::optional<ModelProfile> modelProfileNamed(std::string_view name);
void applyModelProfile(RegisterState& state, ModelProfile profile);

}  // namespace orvanta::emulator
