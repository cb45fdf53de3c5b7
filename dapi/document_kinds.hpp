#pragma once
// The document kinds a path names, what builds each kind's commands and what makes its result.
#include <cstdint>
#include <optional>
#include <string_view>

#include <boost/json/object.hpp>

namespace orvanta::dapi {

struct document;

inline constexpr std::uint32_t kStatusKind = 0;
inline constexpr std::uint32_t kUnknownKind = 6;

// The kind whose path text stands in full at offset 10 of `path` (the first ten characters
// and whatever follows the kind's text are not looked at); kUnknownKind otherwise.
std::uint32_t dapiPathKind(std::string_view path);

// Whether a document of this kind reads its input text (the status and unknown kinds don't).
bool kindReadsInput(std::uint32_t kind);

// Reads the document's model and builds its commands: 0, or the code the document fails
// with. Failures of reading and building are exceptions.
std::int32_t buildCommands(document& doc);

// The kind's result object, made from its answered commands; none for a kind without one.
std::optional<boost::json::object> assembleResult(const document& doc);

// The builder of the kinds whose documents are read but not carried out.
std::int32_t notImplemented(document& doc);

}  // namespace orvanta::dapi
