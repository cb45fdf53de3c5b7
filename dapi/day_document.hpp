#pragma once
// The "service/day/open" and "service/day/close" documents: the register's shift opened or
// closed (closing prints the report with clearing), with the cashier's name first written into
// the register's table of users when the document names one.
#include <cstdint>
#include <optional>
#include <string>

#include <boost/json/value.hpp>

namespace orvanta::dapi {

struct document;

struct day_document {
    std::optional<std::string> cashier;
};

// The input must be an object; "cashier" a string, "__meta__" a document_meta block.
day_document readDayDocument(const boost::json::value& input);

// Append the cashier's write (when named) and the shift command, and return 0. A name the
// register cannot be sent (a character no Windows-1251 text holds, or more bytes than a table
// write carries) fails with -9 "Invalid property cashier" before anything is appended.
std::int32_t buildDayOpenCommands(document& doc, const day_document& day);
std::int32_t buildDayCloseCommands(document& doc, const day_document& day);

// Read the document's input as a day document and build its commands.
std::int32_t buildDayOpen(document& doc);
std::int32_t buildDayClose(document& doc);

}  // namespace orvanta::dapi
