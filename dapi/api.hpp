#pragma once
// The declarative document interface: a caller hands over a fiscal operation as JSON and a
// path naming its kind, fetches the device commands that carry it out as raw bytes, sends
// them itself, hands each answer back and finally reads the document's JSON record.
//
//     api_context* ctx = dapi_fr_init(nullptr);
//     document* doc = dapi_fr_doc_open(ctx, "/api/v2.0/service/status", "");
//     dapi_fr_doc_parse(doc, &count, buffer, size, &length);
//     for each index: dapi_fr_doc_command_output, send, dapi_fr_doc_command_input
//     dapi_fr_doc_result(doc, buffer, size, &length);
//     dapi_fr_doc_close(doc); dapi_fr_deinit(ctx);
//
// Texts are NUL-terminated UTF-8 going in; what goes out is written without a NUL, never
// beyond `size`, with the count of bytes written in `*length`. A buffer too small gets
// nothing and code 5; whatever the call changed in the document before writing stays, and
// result and output may simply be asked again. The codes are those of result_codes.hpp. A
// null document, context or out-pointer, or a null buffer or answer of non-zero size, is
// refused with 3 and nothing is touched. No input, answer or config makes a call throw.
#include <cstdint>

#include "dapi/api_context.hpp"
#include "dapi/document.hpp"
#include "dapi/result_codes.hpp"

namespace orvanta::dapi {

// The answer of a command whose answer never came: command code 0xFFFF, result -1.
inline constexpr std::uint8_t kNoAnswer[] = {0xFF, 0xFF, 0xFF};

// A new context with `config` (JSON text; null: the defaults); null on failure.
api_context* dapi_fr_init(const char* config);
void dapi_fr_deinit(api_context* context);

// A new document of the kind `path` names, its input parsed when the kind reads one; null
// for a null context or path, or on failure. The context must outlive its documents.
document* dapi_fr_doc_open(api_context* context, const char* path, const char* input);
void dapi_fr_doc_close(document* doc);

// Builds the command list and gives its size; a failure writes the error JSON.
std::int32_t dapi_fr_doc_parse(document* doc, std::uint32_t* count, char* buffer, std::uint32_t size,
                               std::uint32_t* length);
// The bytes of command `index` (from 0).
std::int32_t dapi_fr_doc_command_output(document* doc, std::uint32_t index, void* buffer, std::uint32_t size,
                                        std::uint32_t* length);
// Hands over the register's answer to command `index` (code, result byte, data) and writes
// the answer's JSON; a failed command fails the document (8) and writes the error JSON.
// `kNoAnswer` stands for an answer that never came (lost, late, cut off with the link): the
// command fails with -11 and the error says that no answer came, so its outcome is unknown.
std::int32_t dapi_fr_doc_command_input(document* doc, std::uint32_t index, const void* answer,
                                       std::uint32_t answerSize, char* buffer, std::uint32_t size,
                                       std::uint32_t* length);
// Writes the document record; finishes the document once every command has its answer.
std::int32_t dapi_fr_doc_result(document* doc, char* buffer, std::uint32_t size, std::uint32_t* length);

}  // namespace orvanta::dapi
