#include "dapi/result_codes.hpp"

#include <array>
#include <utility>

namespace orvanta::dapi {

namespace {
// Codes 6 and 7 are no operation's answer; their texts stay for callers that look them up.
constexpr std::array<std::pair<std::int32_t, const char*>, 10> kTexts{{
    {0, "Ошибок нет"},
    {1, "Нет такого пути в API"},
    {2, "Некорректный ввод"},
    {3, "Некорректное состояние"},
    {4, "Некорректный индекс команды"},
    {5, "Буфер для выходных данных слишком мал"},
    {6, "Выходные данные этой команды уже передан"},
    {7, "Документ не завершен"},
    {8, "Команда завершилась с ошибкой"},
    {9, "Не реализовано"},
}};
}  // namespace

const char* dapiErrorText(std::int32_t code) {
    for (const auto& [key, text] : kTexts) {
        if (key == code) return text;
    }
    return "Неизвестная ошибка";
}

}  // namespace orvanta::dapi
