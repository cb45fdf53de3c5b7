#pragma once
// The row builders of every vocabulary table: one function per table and language.
//
// How a table's rows are provided:
// - Each builder below is defined in the .cpp file named beside it and returns a view of
//   rows of static lifetime, normally a `constexpr TextRow<Key>[]` array in that file:
//
//       namespace orvanta::rows {
//       namespace {
//       constexpr TextRow<std::int32_t> english[] = {
//           {0x01, "..."},
//           {0x02, "..."},
//       };
//       }  // namespace
//       TextRows<std::int32_t> commandNamesEnglish() { return english; }
//       }  // namespace orvanta::rows
//
// - The lookups of texts/text_lookups.hpp call a builder at most once per process, from
//   inside the one-time initialisation of that table; tests may call it again. A builder
//   must therefore hand out the same rows on every call. Rows that are generated (names made
//   from a pattern) are made once into storage of static lifetime that the builder itself
//   owns (a function-local static), and the builder returns a view of it.
// - Keys are unique within one builder's rows; several keys may share one text. Texts are
//   UTF-8, NUL-terminated, copied byte for byte as users see them.
// - A builder never calls a lookup (its table is being built while it runs).
#include <cstdint>

#include "texts/text_table.hpp"

namespace orvanta::rows {

// texts/result_codes_english.cpp, texts/result_codes_russian.cpp. `errorText` consults, in
// Russian, the first part, then the second part, then `resultCodeTextsRussian`; in English
// `fnResultCodeTextsEnglish`, then `resultCodeTextsEnglish`.
TextRows<std::int32_t> fnResultCodeTextsEnglish();
TextRows<std::int32_t> fnResultCodeTextsRussian();
TextRows<std::int32_t> fnResultCodeTextsRussianSecondPart();
TextRows<std::int32_t> resultCodeTextsEnglish();
TextRows<std::int32_t> resultCodeTextsRussian();

// texts/command_names*.cpp: key the command code 0x01..0xFF72 (16-bit, as a 32-bit integer).
TextRows<std::int32_t> commandNamesEnglish();
TextRows<std::int32_t> commandNamesRussian();

// texts/register_names*.cpp: cash registers 0..255, extended cash registers 4096..4225,
// operation registers 0..203. Three separate tables although their keys overlap.
TextRows<std::int32_t> cashRegisterNamesEnglish();
TextRows<std::int32_t> cashRegisterNamesRussian();
TextRows<std::int32_t> cashRegisterExNamesEnglish();
TextRows<std::int32_t> cashRegisterExNamesRussian();
TextRows<std::int32_t> operationRegisterNamesEnglish();
TextRows<std::int32_t> operationRegisterNamesRussian();

// texts/device_modes*.cpp: device codes 0..10 and 134; the whole mode byte; submodes 0..5.
TextRows<std::int32_t> deviceCodeNamesEnglish();
TextRows<std::int32_t> deviceCodeNamesRussian();
TextRows<std::uint8_t> deviceModeNamesEnglish();
TextRows<std::uint8_t> deviceModeNamesRussian();
TextRows<std::uint8_t> deviceSubmodeNamesEnglish();
TextRows<std::uint8_t> deviceSubmodeNamesRussian();

// texts/model_parameters*.cpp: model parameter numbers 0..83.
TextRows<std::int32_t> modelParamDescriptionsEnglish();
TextRows<std::int32_t> modelParamDescriptionsRussian();

// texts/message_formats.cpp: fmt format strings by message number.
TextRows<std::int32_t> messageFormatsEnglish();
TextRows<std::int32_t> messageFormatsRussian();

}  // namespace orvanta::rows
