#include "dapi/api.hpp"

#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <fmt/format.h>

#include "dapi/document_kinds.hpp"
#include "texts/language.hpp"
#include "texts/message_formats.hpp"
#include "texts/text_lookups.hpp"
#include "tools/log/log_flags.hpp"
#include "tools/log/logger.hpp"

namespace orvanta::dapi {

namespace {

// The call lines are diagnostics (debug while the diagnostic-logger bit of the log-flag word
// is set); failures to make a context or a document are errors and always written.
spdlog::logger& mainLog() {
    static const std::shared_ptr<spdlog::logger> logger = [] {
        auto made = ventrix::getLogger("dapi_main");
        made->set_level(ventrix::logFlags() & ventrix::log_flag::diagnosticLoggers ? spdlog::level::debug
                                                                                    : spdlog::level::info);
        return made;
    }();
    return *logger;
}

std::string exceptionText(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown";
    }
}

// Logs the failure of making `what` and returns the failure's text.
std::string logFailure(const char* what, const std::exception_ptr& failure) {
    std::string text = exceptionText(failure);
    mainLog().error("{}: unable to create {}: {}", "operator ()", what, text);
    return text;
}

std::int32_t logged(const char* function, const document* doc, std::int32_t code) {
    mainLog().debug("{}(document: {}) -> {}", function, fmt::ptr(doc), code);
    return code;
}

// Copies `bytes` when they fit: 0, or 5 with nothing written.
std::int32_t writeOut(std::string_view bytes, void* buffer, std::uint32_t size, std::uint32_t* length) {
    if (bytes.size() > size) return dapi_result::buffer_too_small;
    if (!bytes.empty()) std::memcpy(buffer, bytes.data(), bytes.size());
    *length = static_cast<std::uint32_t>(bytes.size());
    return dapi_result::ok;
}

bool badBuffer(const void* buffer, std::uint32_t size) { return buffer == nullptr && size != 0; }

std::int32_t failDocument(document& doc, std::int32_t code, const std::string& description, char* buffer,
                          std::uint32_t size, std::uint32_t* length) {
    doc.state = document_state::failed;
    doc.record.error = document_error{code, description};
    doc.record.status = document_status::error;
    const std::int32_t written = writeOut(errorJson(code, description), buffer, size, length);
    return written == dapi_result::ok ? code : written;
}

bool everyCommandAnswered(const document& doc) {
    for (const auto& command : doc.commands) {
        if (!command->hasAnswer()) return false;
    }
    return true;
}

// A command longer than the caller's frame would be refused by its framing after the
// commands before it had gone out (a receipt opened and half filled): the document is
// refused whole instead, naming the member that made the command too long.
std::optional<std::string> commandTooLong(const document& doc) {
    const std::uint32_t limit = doc.context->config.largest_command;
    if (limit == 0) return std::nullopt;
    for (const auto& command : doc.commands) {
        const std::size_t size = command->output().size();
        if (size > limit) return formatMessage(17, currentLanguage(), command->describe(), size, limit);
    }
    return std::nullopt;
}

bool isNoAnswer(const void* answer, std::uint32_t size) {
    return size == sizeof(kNoAnswer) && std::memcmp(answer, kNoAnswer, sizeof(kNoAnswer)) == 0;
}

std::int32_t parse(document& doc, std::uint32_t* count, char* buffer, std::uint32_t size, std::uint32_t* length) {
    if (doc.state != document_state::opened) return dapi_result::bad_state;
    if (doc.kind == kUnknownKind) {
        return failDocument(doc, dapi_result::unknown_path, dapiErrorText(dapi_result::unknown_path), buffer, size,
                            length);
    }
    if (doc.parseError) return failDocument(doc, dapi_result::bad_input, doc.parseError.message(), buffer, size, length);
    std::int32_t built = dapi_result::ok;
    try {
        built = buildCommands(doc);
    } catch (...) {
        const std::string text = logFailure("document context", std::current_exception());
        doc.commands.clear();
        return failDocument(doc, dapi_result::build_failed, text, buffer, size, length);
    }
    if (built != dapi_result::ok) {
        doc.commands.clear();
        return failDocument(doc, built, "", buffer, size, length);
    }
    if (auto refused = commandTooLong(doc)) {
        doc.commands.clear();
        return failDocument(doc, dapi_result::build_failed, *refused, buffer, size, length);
    }
    *count = static_cast<std::uint32_t>(doc.commands.size());
    *length = 0;
    doc.state = document_state::built;
    return dapi_result::ok;
}

std::int32_t commandInput(document& doc, std::uint32_t index, const void* answer, std::uint32_t answerSize,
                          char* buffer, std::uint32_t size, std::uint32_t* length) {
    if (doc.state != document_state::built) return dapi_result::bad_state;
    if (index >= doc.commands.size()) return dapi_result::bad_index;
    basic_doc_command& command = *doc.commands[index];
    const boost::json::value& json = command.input(static_cast<const std::uint8_t*>(answer), answerSize);
    if (command.resultCode() == 0) return writeOut(boost::json::serialize(json), buffer, size, length);
    // An answer that never came is no refusal: the register may have carried the command out.
    const std::string text = isNoAnswer(answer, answerSize) ? formatMessage(16, currentLanguage())
                                                            : command.resultText();
    const std::string description = fmt::format("Command {:#04x} execution failed with error {}:{}",
                                                unsigned{command.commandCode()}, command.resultCode(), text);
    return failDocument(doc, dapi_result::command_failed, description, buffer, size, length);
}

std::int32_t result(document& doc, char* buffer, std::uint32_t size, std::uint32_t* length) {
    // A document never built is never done: it has no commands to have answered.
    if (doc.state == document_state::opened) return dapi_result::bad_state;
    if (doc.state == document_state::built && everyCommandAnswered(doc)) {
        doc.state = document_state::finished;
        doc.record.status = document_status::done;
    }
    if (doc.state == document_state::finished && !doc.record.result) doc.record.result = assembleResult(doc);
    if (doc.state != document_state::finished && doc.state != document_state::failed) return dapi_result::bad_state;
    return writeOut(recordJson(doc.record), buffer, size, length);
}

}  // namespace

api_context* dapi_fr_init(const char* config) {
    api_context* context = nullptr;
    try {
        context = new api_context(readConfig(config));
    } catch (...) {
        logFailure("api context", std::current_exception());
    }
    try {
        mainLog().debug("{}(config: {})", __func__, configLogText(config));
    } catch (...) {
    }
    return context;
}

void dapi_fr_deinit(api_context* context) {
    mainLog().debug("{}(context: {})", __func__, fmt::ptr(context));
    delete context;
}

document* dapi_fr_doc_open(api_context* context, const char* path, const char* input) {
    document* doc = nullptr;
    if (context != nullptr && path != nullptr) {
        try {
            auto made = std::make_unique<document>(context);
            made->kind = dapiPathKind(path);
            if (kindReadsInput(made->kind)) {
                made->input = boost::json::parse(input != nullptr ? input : "", made->parseError);
            }
            doc = made.release();
        } catch (...) {
            logFailure("document context", std::current_exception());
        }
    }
    mainLog().debug("{}(context: {},path: {})", __func__, fmt::ptr(context), path != nullptr ? path : "NULL");
    return doc;
}

void dapi_fr_doc_close(document* doc) {
    mainLog().debug("{}(document: {})", __func__, fmt::ptr(doc));
    delete doc;
}

std::int32_t dapi_fr_doc_parse(document* doc, std::uint32_t* count, char* buffer, std::uint32_t size,
                               std::uint32_t* length) {
    if (doc == nullptr || count == nullptr || length == nullptr || badBuffer(buffer, size)) {
        return logged(__func__, doc, dapi_result::bad_state);
    }
    return logged(__func__, doc, parse(*doc, count, buffer, size, length));
}

std::int32_t dapi_fr_doc_command_output(document* doc, std::uint32_t index, void* buffer, std::uint32_t size,
                                        std::uint32_t* length) {
    if (doc == nullptr || length == nullptr || badBuffer(buffer, size)) {
        return logged(__func__, doc, dapi_result::bad_state);
    }
    std::int32_t code = dapi_result::bad_state;
    if (doc->state != document_state::built) {
        code = dapi_result::bad_state;
    } else if (index >= doc->commands.size()) {
        code = dapi_result::bad_index;
    } else {
        const std::vector<std::uint8_t> bytes = doc->commands[index]->output();
        code = writeOut({reinterpret_cast<const char*>(bytes.data()), bytes.size()}, buffer, size, length);
    }
    return logged(__func__, doc, code);
}

std::int32_t dapi_fr_doc_command_input(document* doc, std::uint32_t index, const void* answer,
                                       std::uint32_t answerSize, char* buffer, std::uint32_t size,
                                       std::uint32_t* length) {
    if (doc == nullptr || length == nullptr || badBuffer(buffer, size) || badBuffer(answer, answerSize)) {
        return logged(__func__, doc, dapi_result::bad_state);
    }
    return logged(__func__, doc, commandInput(*doc, index, answer, answerSize, buffer, size, length));
}

std::int32_t dapi_fr_doc_result(document* doc, char* buffer, std::uint32_t size, std::uint32_t* length) {
    if (doc == nullptr || length == nullptr || badBuffer(buffer, size)) {
        return logged(__func__, doc, dapi_result::bad_state);
    }
    return logged(__func__, doc, result(*doc, buffer, size, length));
}

}  // namespace orvanta::dapi
