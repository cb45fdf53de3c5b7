#pragma once
// A context and a document opened in it, closed at the end, with the entry points as members
// that keep what each call wrote.
#include <cstdint>
#include <string>
#include <vector>

#include <boost/json.hpp>

#include "dapi/api.hpp"

namespace orvanta::dapi::test {

using Bytes = std::vector<std::uint8_t>;

inline constexpr const char* kStatusPath = "/api/v2.0/service/status";

// An answer body: the code (two bytes for extended codes), the result byte, the data.
Bytes answerOf(std::uint16_t code, std::uint8_t result, const Bytes& data = {});

class OpenDocument {
public:
    explicit OpenDocument(const char* path = kStatusPath, const char* input = "", const char* config = nullptr);
    ~OpenDocument();
    OpenDocument(const OpenDocument&) = delete;
    OpenDocument& operator=(const OpenDocument&) = delete;

    document* doc() const { return doc_; }
    api_context* context() const { return context_; }

    // Each call writes into a buffer of `size` bytes (filled with '#' beforehand) and keeps
    // what lies before `length` in `text`.
    std::int32_t parse(std::uint32_t size = 2048);
    std::int32_t output(std::uint32_t index, std::uint32_t size = 65535);
    std::int32_t input(std::uint32_t index, const Bytes& answer, std::uint32_t size = 2048);
    std::int32_t result(std::uint32_t size = 2048);
    // Parses and answers every command with the given answers, in order; true when all gave 0.
    bool answerAll(const std::vector<Bytes>& answers);

    std::uint32_t count = 0;
    std::uint32_t length = 0;
    std::string text;
    // The whole buffer after the last call, to see what lies beyond `length`.
    std::string buffer;

private:
    std::int32_t keep(std::int32_t code);

    api_context* context_;
    document* doc_;
};

// What parse made of a document: its code, what it wrote, the error description when it
// failed, and every command's bytes when it did not.
struct ParsedDocument {
    std::int32_t code = -1;
    std::string text;
    std::string description;
    std::vector<Bytes> commands;
};
ParsedDocument parseDocument(const char* path, const std::string& input, const char* config = nullptr);

// The five answers of a status document, in its command order, from the fields given.
struct StatusAnswers {
    std::uint8_t phase = 3, currentDocument = 0, documentData = 0, shift = 0, warnings = 0;
    Bytes fsDateTime{0, 0, 0, 0, 0};
    std::string serial = "9999078900012345";
    std::uint32_t lastDocument = 1;
    std::uint8_t exchangeStatus = 0, readingState = 0;
    std::uint16_t messages = 0;
    std::uint32_t firstDocument = 0;
    Bytes firstDocumentDateTime{0, 0, 0, 0, 0};
    std::uint8_t kmState = 0;
    std::uint16_t notifications = 0;
    std::uint32_t notificationNumber = 0;
    Bytes notificationDateTime{0, 0, 0, 0, 0};
    std::uint8_t storageFill = 100;
    std::string version = "fn-emu 1.2      ";
    std::uint8_t versionType = 1;
    Bytes endOfLife{0, 0, 0};

    std::vector<Bytes> bodies() const;
};

// The record's "result" member after answering a status document with `answers`.
boost::json::value statusResult(const StatusAnswers& answers);

}  // namespace orvanta::dapi::test
