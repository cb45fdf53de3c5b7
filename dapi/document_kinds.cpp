/*
 * Drives each document kind from one table: a path is matched to a row, the row's index becomes
 * the document's kind, and that index later selects the builder and the result maker. The kind
 * numbers in the header depend on this table: status must stay row 0, and kUnknownKind must equal
 * the number of rows.
 */
#include "dapi/document_kinds.hpp"

#include <array>
#include <string>

#include "dapi/check_builder.hpp"
#include "dapi/correction_document.hpp"
#include "dapi/day_document.hpp"
#include "dapi/document.hpp"
#include "dapi/result_codes.hpp"
#include "dapi/registration_document.hpp"
#include "dapi/status_document.hpp"

namespace orvanta::dapi {

namespace {

// Starts from a default result and passes it to every command in list order. The base class hooks
// do nothing, so a command that does not override this one leaves the result as it was.
template <class Result, void (basic_doc_command::*fill)(Result&) const>
std::optional<boost::json::object> resultOf(const document& doc) {
    Result result;
    for (const auto& command : doc.commands) ((*command).*fill)(result);
    return toJson(result);
}

std::optional<boost::json::object> noResult(const document&) { return std::nullopt; }

// A kind that is read, and so validated, but not carried out.
template <auto Read>
std::int32_t readOnly(document& doc) {
    // The model is dropped; the call matters for its exceptions, which leave before the "not
    // implemented" code can be returned.
    Read(doc.input);
    return notImplemented(doc);
}

struct Kind {
    std::string_view path;
    bool readsInput;
    std::int32_t (*build)(document&);
    std::optional<boost::json::object> (*result)(const document&);
};

// In the order paths are matched.
const std::array<Kind, 6> kKinds{{
    {"service/status", false, buildStatusCommands, resultOf<status_result, &basic_doc_command::fillStatusResult>},
    {"service/registration", true, readOnly<readRegistrationDocument>, noResult},
    {"service/day/open", true, buildDayOpen, resultOf<day_result, &basic_doc_command::fillDayResult>},
    {"service/day/close", true, buildDayClose, resultOf<day_result, &basic_doc_command::fillDayResult>},
    {"operation/check", true, buildCheck, resultOf<check_result, &basic_doc_command::fillCheckResult>},
    {"operation/correction", true, readOnly<readCorrectionDocument>, noResult},
}};

constexpr std::size_t kKindTextOffset = 10;

}  // namespace

std::uint32_t dapiPathKind(std::string_view path) {
    if (path.size() <= kKindTextOffset) return kUnknownKind;
    const std::string_view rest = path.substr(kKindTextOffset);
    // The first row that fits wins, so a path that begins with another row's path would have to
    // stand before it. With ten leading characters, "service/day/open/x" after them still gives
    // kind 2.
    for (std::size_t kind = 0; kind < kKinds.size(); ++kind) {
        if (rest.starts_with(kKinds[kind].path)) return static_cast<std::uint32_t>(kind);
    }
    return kUnknownKind;
}

bool kindReadsInput(std::uint32_t kind) { return kind < kKinds.size() && kKinds[kind].readsInput; }

// Unlike assembleResult(), which returns nothing for an unknown kind, this throws
// std::out_of_range for it.
std::int32_t buildCommands(document& doc) { return kKinds.at(doc.kind).build(doc); }

std::optional<boost::json::object> assembleResult(const document& doc) {
    if (doc.kind >= kKinds.size()) return std::nullopt;
    return kKinds[doc.kind].result(doc);
}

std::int32_t notImplemented(document&) { return dapi_result::not_implemented; }

}  // namespace orvanta::dapi
