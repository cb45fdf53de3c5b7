/*
 * Drives the dapi_fr entry points for the tests. In OpenDocument, parse comes first, since it sets
 * count; after it a command's bytes can be read, answers fed in by index and the result taken.
 * Each of these calls refills buffer and overwrites text, so a caller copies what it needs before
 * the next one. StatusAnswers::bodies lays its fields out as answer bytes, which statusResult
 * sends through answerAll before it reads the result back as JSON.
 */
#include "tests/dapi/documents/open_document.hpp"

#include <gtest/gtest.h>

namespace orvanta::dapi::test {

namespace {
// Least significant byte first: 258 in two bytes becomes 0x02, 0x01.
void put(Bytes& out, std::uint64_t value, int width) {
    for (int i = 0; i < width; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}
void put(Bytes& out, const Bytes& bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); }
// Pads with zero bytes or cuts, so the field is exactly `width` bytes long.
void put(Bytes& out, const std::string& text, std::size_t width) {
    std::string field = text;
    field.resize(width, '\0');
    out.insert(out.end(), field.begin(), field.end());
}
}  // namespace

Bytes answerOf(std::uint16_t code, std::uint8_t result, const Bytes& data) {
    Bytes body;
    // The code goes high byte first, unlike the numbers in the data: 0xFF01 gives FF 01.
    if (code > 0xFF) body.push_back(static_cast<std::uint8_t>(code >> 8));
    body.push_back(static_cast<std::uint8_t>(code));
    body.push_back(result);
    put(body, data);
    return body;
}

OpenDocument::OpenDocument(const char* path, const char* input, const char* config)
    : context_(dapi_fr_init(config)), doc_(dapi_fr_doc_open(context_, path, input)) {}

OpenDocument::~OpenDocument() {
    dapi_fr_doc_close(doc_);
    dapi_fr_deinit(context_);
}

std::int32_t OpenDocument::keep(std::int32_t code) {
    // A length beyond the buffer is cut to the buffer's size.
    text = buffer.substr(0, std::min<std::size_t>(length, buffer.size()));
    return code;
}

std::int32_t OpenDocument::parse(std::uint32_t size) {
    buffer.assign(size, '#');
    length = 0;
    return keep(dapi_fr_doc_parse(doc_, &count, buffer.data(), size, &length));
}

std::int32_t OpenDocument::output(std::uint32_t index, std::uint32_t size) {
    buffer.assign(size, '#');
    length = 0;
    return keep(dapi_fr_doc_command_output(doc_, index, buffer.data(), size, &length));
}

std::int32_t OpenDocument::input(std::uint32_t index, const Bytes& answer, std::uint32_t size) {
    buffer.assign(size, '#');
    length = 0;
    return keep(dapi_fr_doc_command_input(doc_, index, answer.data(), static_cast<std::uint32_t>(answer.size()),
                                          buffer.data(), size, &length));
}

std::int32_t OpenDocument::result(std::uint32_t size) {
    buffer.assign(size, '#');
    length = 0;
    return keep(dapi_fr_doc_result(doc_, buffer.data(), size, &length));
}

bool OpenDocument::answerAll(const std::vector<Bytes>& answers) {
    // A count that differs from the number of answers ends here, before any answer is sent.
    if (parse() != 0 || count != answers.size()) return false;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (input(i, answers[i]) != 0) return false;
    }
    return true;
}

ParsedDocument parseDocument(const char* path, const std::string& input, const char* config) {
    OpenDocument d(path, input.c_str(), config);
    ParsedDocument parsed;
    parsed.code = d.parse();
    // Copied now, because output() below overwrites d.text.
    parsed.text = d.text;
    if (parsed.code != 0) {
        parsed.description = std::string(boost::json::parse(d.text).at("description").as_string());
        return parsed;
    }
    for (std::uint32_t i = 0; i < d.count; ++i) {
        EXPECT_EQ(d.output(i), 0);
        parsed.commands.emplace_back(d.text.begin(), d.text.end());
    }
    return parsed;
}

// answerAll pairs answers with commands by index, so the order of the returned list matters as
// much as the bytes.
std::vector<Bytes> StatusAnswers::bodies() const {
    Bytes fs{phase, currentDocument, documentData, shift, warnings};
    put(fs, fsDateTime);
    put(fs, serial, 16);
    put(fs, lastDocument, 4);
    Bytes ofd{exchangeStatus, readingState};
    put(ofd, messages, 2);
    put(ofd, firstDocument, 4);
    put(ofd, firstDocumentDateTime);
    Bytes km{kmState};
    put(km, notifications, 2);
    put(km, notificationNumber, 4);
    put(km, notificationDateTime);
    km.push_back(storageFill);
    Bytes ver;
    put(ver, version, 16);
    ver.push_back(versionType);
    Bytes eol = endOfLife;
    put(eol, Bytes{20, 1});
    return {answerOf(0xFF01, 0, fs), answerOf(0xFF39, 0, ofd), answerOf(0xFF68, 0, km), answerOf(0xFF04, 0, ver),
            answerOf(0xFF03, 0, eol)};
}

boost::json::value statusResult(const StatusAnswers& answers) {
    OpenDocument d;
    // ASSERT_ macros need a void function, so a failure here is recorded and the code goes on.
    EXPECT_TRUE(d.answerAll(answers.bodies()));
    EXPECT_EQ(d.result(), 0) << d.text;
    return boost::json::parse(d.text).at("result");
}

}  // namespace orvanta::dapi::test
