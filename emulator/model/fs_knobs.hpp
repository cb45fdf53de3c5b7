#pragma once
// Settings of the emulated fiscal storage as text, for the control channel:
//     marking=none|ok|20|error[:CODE]   what the marking server answers a check
//     read-block=N                      block size of the operator buffer when it is read
//     write-block=N                     block size when the operator's answer is written
//     message-length=N                  the operator message is padded to N bytes
//     notification-block=N              largest notification block FF72 hands out
//     marking-storage=N                 how many accepted codes the storage keeps
//     phase=N                           the life phase (1, 3, 7 or 15)
//     tlv-block=N                       bytes per FF3B block; 0: one whole TLV per block
//     tlv-surplus=N                     FF3B hands out N zero bytes past the document
//     tlv-end=refuse|empty              what FF3B answers once the document is out
//     tlv-refuse-block=K                block K of every transfer is refused (0: none)
//     registration-results=short|long   the form FF09 and FF4C answer in
//     osu-support=N|none                the data byte of FE 0F's answer, or no data at all
// Several may come on one line, separated by blanks.
#include <optional>
#include <string>
#include <string_view>

#include "emulator/model/fs_state.hpp"

namespace orvanta::emulator {

// Applies every setting of the line, or none of them; the reason when a setting is not one of
// the above or its value does not fit.
std::optional<std::string> applyFsKnobs(FiscalStorage& fs, std::string_view line);

}  // namespace orvanta::emulator
