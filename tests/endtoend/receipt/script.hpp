#pragma once
// What a POS program does with a driver object, written once and played through every face of
// the library: steps that set a property, run an operation or read a property back. A face
// turns each step into its own calls; what it read is the transcript, which must come out the
// same through every face.
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace orvanta::endtoend {

// A property's value as a script gives it and a face reads it back.
using Bytes = std::vector<std::uint8_t>;
using Value = std::variant<bool, long long, double, std::string, Bytes>;

struct Step {
    enum class Kind { Set, Call, Get };
    Kind kind;
    std::string name;
    Value value{};
};
using Script = std::vector<Step>;

inline Step set(std::string name, Value value) { return {Step::Kind::Set, std::move(name), std::move(value)}; }
inline Step call(std::string name) { return {Step::Kind::Call, std::move(name)}; }
inline Step get(std::string name) { return {Step::Kind::Get, std::move(name)}; }

// One transcript line: "Name -> code" for an operation, "Name = value" for a read.
std::string callLine(const std::string& operation, int result);
std::string readLine(const std::string& property, const Value& value);
// A value as the transcript shows it: numbers in decimal, bytes in hex, texts as they are.
std::string text(const Value& value);

// A step as a line of text, for a face played in another process: "set NAME TYPE VALUE"
// (TYPE bool, int, double, text or bytes, the value as `text` shows it), "call NAME",
// "get NAME", tab-separated.
std::string scriptLine(const Step& step);

// The script connects through `uri` acting as the system administrator, and ends connected.
Script connectTo(const std::string& uri);
// One item sold in department 1 with tax 1; the name is UTF-8.
Script sell(const std::string& name, long long price, double quantity);
// The main job: open the shift, sell two items with Cyrillic names, close the receipt with a
// cash payment, read the change and the document number, close the shift.
Script receipt();
// The state query and the outputs every face must read alike.
Script ecrStatus();

// The Cyrillic names of the receipt, as the register keeps them (Windows-1251).
std::vector<Bytes> itemNamesInRegisterCodePage();

}  // namespace orvanta::endtoend
