/*
 * Holds the driver's message formats as one table per language, keyed by message number.
 * messageFormat picks a row, and formatMessage in the header fills it through fmt.
 */
#include "texts/message_formats.hpp"

#include "texts/text_rows.hpp"
#include "texts/text_table.hpp"

namespace orvanta {

namespace rows {

namespace {

// The back-quotes are part of the texts, and so is the spelling of message 6 in Russian.
constexpr TextRow<std::int32_t> english[] = {
    {4, "Using default `{}`"},
    {6, "Empty/bad timeout value `{}`"},
    {9, "Unknown tag {}"},
    {10, "Invalid property {}"},
    {11, "Invalid bmp file: {}"},
    {14, "{}.{:02d}"},
    {15, "Firmware bug workaround: {}"},
    {16, "No answer came: whether the register carried the command out is unknown"},
    {17, "{} does not fit one command: {} bytes, the connection's framing carries at most {}"},
};

// Each row must accept the same values in the same order as its English counterpart, because
// callers pass one list whatever the language. For message 14, the values 12 and 5 give "12,05"
// here and "12.05" in English.
constexpr TextRow<std::int32_t> russian[] = {
    {4, "Используется параметр по-умолчанию `{}`"},
    {6, "Осутствует/некорректный таймаут `{}`"},
    {9, "Неизвестный тэг {}"},
    {10, "Неверное значение свойства {}"},
    {11, "Некорректный bmp файл: {}"},
    {14, "{},{:02d}"},
    {15, "Обход проблемы в прошивке: {}"},
    {16, "Ответ не пришёл: выполнила ли ККТ команду, неизвестно"},
    {17, "{} не помещается в одну команду: {} байт, протокол подключения передаёт не более {}"},
};

}  // namespace

TextRows<std::int32_t> messageFormatsEnglish() { return english; }
TextRows<std::int32_t> messageFormatsRussian() { return russian; }

}  // namespace rows

// formatMessage tests this result for null to choose the unknown-error text, so a number without a
// row must not yield a substitute text here.
const char* messageFormat(std::int32_t number, Language language) {
    return localizedText<rows::messageFormatsEnglish, rows::messageFormatsRussian>(number, nullptr, nullptr,
                                                                                  language);
}

const char* unknownMessageEnglish() { return "Unknown error"; }
const char* unknownMessageRussian() { return "Неопознанная ошибка"; }

// The number goes into the text as well as the field: a failure in message 14 reads "message 14: "
// followed by fmt's reason.
MessageFormatException::MessageFormatException(std::int32_t number, const std::string& reason)
    : Exception(-8, "message " + std::to_string(number) + ": " + reason), number_(number) {}

}  // namespace orvanta
