// The names of the cash, extended cash and operation registers.
//
// Most names come in runs: one row per operation kind (sale, buy, sale refund, buy refund, at
// four consecutive keys) for each department, payment type or tax group, in the receipt or in
// the day (shift). The runs are kept here as patterns and expanded once, when a table is first
// built; the names that follow no pattern, and the few that differ from theirs, are listed one
// by one. Each table and language expands into storage of its own.
#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "texts/text_rows.hpp"

namespace orvanta::rows {
namespace {

// The four operation kinds in key order: sale, buy, sale refund, buy refund. The words differ
// by the kind of row they stand in.
using KindWords = std::array<const char*, 4>;

// English: cash department rows and extended receipt payment rows.
constexpr KindWords capitalKinds{"Sales", "Buys", "Sales refund", "Buys refund"};
// English: extended day payment rows, after "Daily".
constexpr KindWords dailyPaymentKinds{"sales", "buys", "sales refund", "buys refund"};
// English: every other cash and extended row.
constexpr KindWords plainKinds{"sales", "buys", "sale refunds", "buy refunds"};
// English: operation register department rows.
constexpr KindWords countKinds{"sale", "buy", "sale return", "buy return"};
// Russian: the genitive of every row but the charge rows.
constexpr KindWords genitiveKinds{"продаж", "покупок", "возврата продаж", "возврата покупок"};
// Russian charge rows, after "надбавок на": only the sale word changes.
constexpr KindWords chargeKinds{"продажи", "покупок", "возврата продаж", "возврата покупок"};
// Russian charge counts of the day in the operation registers: all four words change.
constexpr KindWords dayChargeKinds{"продажи", "покупки", "возвраты продаж", "возвраты покупок"};

// The values a run goes through, as written in the names.
using Values = std::span<const char* const>;
constexpr const char* departments[] = {"1", "2",  "3",  "4",  "5",  "6",  "7",  "8",
                                       "9", "10", "11", "12", "13", "14", "15", "16"};
// Payment type 1 is cash, which has rows of its own.
constexpr const char* paymentTypes2To4[] = {"2", "3", "4"};
constexpr const char* paymentTypes5To16[] = {"5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "15", "16"};
constexpr const char* taxGroupsEnglish[] = {"A", "B", "C", "D"};
constexpr const char* taxGroupsRussian[] = {"А", "Б", "В", "Г"};
constexpr const char* taxRatePairs[] = {"18/118", "10/110"};
// A run of four rows only, one per kind.
constexpr const char* once[] = {""};

// One run: for each value, four rows (one per kind) at consecutive keys from `offset`. The
// pattern names the parts that vary: {kind}, {n} (the value), and within a block {period}
// and {from} (see Period).
struct Run {
    std::int32_t offset;
    Values values;
    const KindWords& kinds;
    const char* pattern;
};

// A block puts its runs at `base` and names the period they count in. English discount rows
// read "from" in the receipt and "on" in the day.
struct Period {
    std::int32_t base;
    const char* name;
    const char* from;
};

struct Block {
    std::span<const Run> runs;
    Period period;
};

// A register table in one language: its blocks of runs, the rows that follow no pattern, and
// the rows whose text differs from the one their run would give.
struct RegisterTable {
    std::span<const Block> blocks;
    std::span<const TextRow<std::int32_t>> singles;
    std::span<const TextRow<std::int32_t>> exceptions;
};

// The expanded rows of one table and language, in ascending key order. The texts are owned
// here and the rows point into them, so an instance is never copied or moved.
class ExpandedRows {
public:
    explicit ExpandedRows(const RegisterTable& table) {
        for (const Block& block : table.blocks) {
            for (const Run& run : block.runs) {
                expand(run, block.period);
            }
        }
        for (const TextRow<std::int32_t>& row : table.singles) {
            texts_.emplace(row.key, row.text);
        }
        for (const TextRow<std::int32_t>& row : table.exceptions) {
            texts_[row.key] = row.text;
        }
        rows_.reserve(texts_.size());
        for (const auto& [key, text] : texts_) {
            rows_.push_back({key, text.c_str()});
        }
    }
    ExpandedRows(const ExpandedRows&) = delete;
    ExpandedRows& operator=(const ExpandedRows&) = delete;

    TextRows<std::int32_t> rows() const { return rows_; }

private:
    void expand(const Run& run, const Period& period) {
        std::int32_t key = period.base + run.offset;
        for (const char* value : run.values) {
            for (const char* kind : run.kinds) {
                texts_.emplace(key++, fmt::format(fmt::runtime(run.pattern), fmt::arg("kind", kind),
                                                  fmt::arg("n", value), fmt::arg("period", period.name),
                                                  fmt::arg("from", period.from)));
            }
        }
    }

    std::map<std::int32_t, std::string> texts_;
    std::vector<TextRow<std::int32_t>> rows_;
};

// Runs outside any block: their texts carry their period themselves.
constexpr Period unblocked{0, "", ""};

// ---- Cash registers, 0..255: a receipt block at 0 and a day block at 121 of the same build.

constexpr Run cashBlockEnglish[] = {
    {0, departments, capitalKinds, "{kind} accumulation in {n} department {period}"},
    {64, once, plainKinds, "Discounts accumulation {from} {kind} {period}"},
    {68, once, plainKinds, "Charges accumulation on {kind} {period}"},
    {72, once, plainKinds, "Cash payment accumulation of {kind} {period}"},
    {76, paymentTypes2To4, plainKinds, "Payment type {n} accumulation of {kind} {period}"},
    {88, taxGroupsEnglish, plainKinds, "Tax {n} turnover of {kind} {period}"},
    {104, taxGroupsEnglish, plainKinds, "Tax {n} accumulations of {kind} {period}"},
};

constexpr Run cashBlockRussian[] = {
    {0, departments, genitiveKinds, "Накопление {kind} в {n} отдел {period}"},
    {64, once, genitiveKinds, "Накопление скидок с {kind} {period}"},
    {68, once, chargeKinds, "Накопление надбавок на {kind} {period}"},
    {72, once, genitiveKinds, "Накопление оплат {kind} наличными {period}"},
    {76, paymentTypes2To4, genitiveKinds, "Накопление оплат {kind} видом оплаты {n} {period}"},
    {88, taxGroupsRussian, genitiveKinds, "Оборот по налогу {n} с {kind} {period}"},
    {104, taxGroupsRussian, genitiveKinds, "Накопления по налогу {n} с {kind} {period}"},
};

constexpr Block cashBlocksEnglish[] = {
    {cashBlockEnglish, {0, "in receipt", "from"}},
    {cashBlockEnglish, {121, "in day", "on"}},
};

constexpr Block cashBlocksRussian[] = {
    {cashBlockRussian, {0, "в чеке", ""}},
    {cashBlockRussian, {121, "в смене", ""}},
};

constexpr const char* noDescriptionEnglish = "No description";
constexpr const char* noDescriptionRussian = "Описание недоступно";

constexpr TextRow<std::int32_t> cashSinglesEnglish[] = {
    {120, "Cash total in ECR at receipt closing moment"},
    {241, "Cash total in ECR accumulation"},
    {242, "Cash in accumulation in day"},
    {243, "Cash out accumulation in day"},
    {244, "Non-zeroise sum before fiscalization"},
    {245, "Sales total in day from EJ"},
    {246, "Buys total in day from EJ"},
    {247, "Sale refunds total in day from EJ"},
    {248, "buy refunds total in day from EJ"},
    {249, "Canceled sales total in day from EJ"},
    {250, "Canceled buys total in day from EJ"},
    {251, "Canceled sale refunds total in day from EJ"},
    {252, "Canceled buys refunds total in day from EJ"},
    {253, noDescriptionEnglish},
    {254, noDescriptionEnglish},
    {255, noDescriptionEnglish},
};

constexpr TextRow<std::int32_t> cashSinglesRussian[] = {
    {120, "Наличность в кассе на момент закрытия чека"},
    {241, "Накопление наличности в кассе"},
    {242, "Накопление внесений за смену"},
    {243, "Накопление выплат за смену"},
    {244, "Необнуляемая сумма до фискализации"},
    {245, "Сумма продаж в смене из ЭКЛЗ"},
    {246, "Сумма покупок в смене из ЭКЛЗ"},
    {247, "Сумма возвратов продаж в смене из ЭКЛЗ"},
    {248, "Сумма возвратов покупок в смене из ЭКЛЗ"},
    {249, "Сумма аннулированных продаж в смене"},
    {250, "Сумма аннулированных покупок в смене"},
    {251, "Сумма аннулированных возвратов продаж в смене"},
    {252, "Сумма аннулированных возвратов покупок в смене"},
    {253, noDescriptionRussian},
    {254, noDescriptionRussian},
    {255, noDescriptionRussian},
};

// Two English names read otherwise than their runs; applications see them as they are.
constexpr TextRow<std::int32_t> cashExceptionsEnglish[] = {
    {103, "Tax D turnover of buy refunds in receipt in receipt"},
    {195, "Cash payment accumulation of sale refunds day"},
};

constexpr RegisterTable cashEnglish{cashBlocksEnglish, cashSinglesEnglish, cashExceptionsEnglish};
constexpr RegisterTable cashRussian{cashBlocksRussian, cashSinglesRussian, {}};

// ---- Extended cash registers, 4096..4225.

constexpr Run cashExRunsEnglish[] = {
    {4096, paymentTypes5To16, capitalKinds, "{kind} accumulation with payment type {n} in receipt"},
    {4144, paymentTypes5To16, dailyPaymentKinds, "Daily {kind} accumulation with payment type {n}"},
    {4192, taxRatePairs, plainKinds, "Tax {n} turnover of {kind} in receipt"},
    {4200, taxRatePairs, plainKinds, "Tax {n} accumulations of {kind} in receipt"},
    {4208, taxRatePairs, plainKinds, "Tax {n} turnover of {kind} in day"},
    {4216, taxRatePairs, plainKinds, "Tax {n} accumulations of {kind} in day"},
};

constexpr Run cashExRunsRussian[] = {
    {4096, paymentTypes5To16, genitiveKinds, "Накопление оплат {kind} видом оплаты {n} в чеке"},
    {4144, paymentTypes5To16, genitiveKinds, "Накопление оплат {kind} видом оплаты {n} в смене"},
    {4192, taxRatePairs, genitiveKinds, "Оборот по налогу {n} с {kind} в чеке"},
    {4200, taxRatePairs, genitiveKinds, "Накопления по налогу {n} с {kind} в чеке"},
    {4208, taxRatePairs, genitiveKinds, "Оборот по налогу {n} с {kind} в смене"},
    {4216, taxRatePairs, genitiveKinds, "Накопления по налогу {n} с {kind} в смене"},
};

constexpr Block cashExBlocksEnglish[] = {{cashExRunsEnglish, unblocked}};
constexpr Block cashExBlocksRussian[] = {{cashExRunsRussian, unblocked}};

constexpr TextRow<std::int32_t> cashExSinglesEnglish[] = {
    {4224, "Correction buy receipts summ"},
    {4225, "Correction sale receipts summ"},
};

constexpr TextRow<std::int32_t> cashExSinglesRussian[] = {
    {4224, "Сумма чеков коррекции прихода"},
    {4225, "Сумма чеков коррекции расхода"},
};

constexpr RegisterTable cashExEnglish{cashExBlocksEnglish, cashExSinglesEnglish, {}};
constexpr RegisterTable cashExRussian{cashExBlocksRussian, cashExSinglesRussian, {}};

// ---- Operation registers, 0..203 (189..195 unused; 200..203 named in Russian only).

constexpr Run operationRunsEnglish[] = {
    {0, departments, countKinds, "Receipt {kind} count in department {n}"},
    {72, departments, countKinds, "Daily {kind} count in department {n}"},
};

constexpr Run operationRunsRussian[] = {
    {0, departments, genitiveKinds, "Количество {kind} в {n} отдел в чеке"},
    {64, once, genitiveKinds, "Количество скидок с {kind} в чеке"},
    {68, once, chargeKinds, "Количество надбавок на {kind} в чеке"},
    {72, departments, genitiveKinds, "Количество {kind} в {n} отдел в смене"},
    {136, once, genitiveKinds, "Количество скидок с {kind} в смене"},
    {140, once, dayChargeKinds, "Количество надбавок на {kind} в смене"},
    {144, once, genitiveKinds, "Количество чеков {kind} в смене"},
};

constexpr Block operationBlocksEnglish[] = {{operationRunsEnglish, unblocked}};
constexpr Block operationBlocksRussian[] = {{operationRunsRussian, unblocked}};

// The doubled blanks of 170 and 172..176 are part of the Russian names.
constexpr TextRow<std::int32_t> operationSinglesEnglish[] = {
    {64, "Receipt sale discount count"},
    {65, "Receipt buy discount count"},
    {66, "Return sale receipt discount count"},
    {67, "Return buy receipt discount count"},
    {68, "Sale receipt charge count"},
    {69, "Buy receipt charge count"},
    {70, "Return sale receipt charge count"},
    {71, "Return buy receipt charge count"},
    {136, "Daily sale discount count"},
    {137, "Daily buy discount count"},
    {138, "Daily return sale discount count"},
    {139, "Daily return buy discount count"},
    {140, "Daily sale charge count"},
    {141, "Daily buy charge count"},
    {142, "Daily return sale charge count"},
    {143, "Daily return buy charge count"},
    {144, "Daily sale receipt count"},
    {145, "Daily buy receipt count"},
    {146, "Daily return sale receipt count"},
    {147, "Daily return buy receipt count"},
    {148, "Sale receipt number"},
    {149, "Buy receipt number"},
    {150, "Sale return receipt number"},
    {151, "Buy return receipt number"},
    {152, "Document number"},
    {153, "Daily cash-in count"},
    {154, "Daily cash-out count"},
    {155, "Cash-in number"},
    {156, "Cash-out number"},
    {157, "Cancelled receipts count"},
    {158, "X report number"},
    {159, "Z report number before fiscalization"},
    {160, "Total clear number"},
    {161, "Full fiscal report number"},
    {162, "Short fiscal report number"},
    {163, "Printer test number"},
    {164, "Register report number"},
    {165, "Department report number"},
    {166, "Cancellation count"},
    {167, "Selftest count"},
    {168, "EJ activation count"},
    {169, "EJ activation report count"},
    {170, "EJ report by MAC number count"},
    {171, "EJ journal report count"},
    {172, "EJ dates reprot count"},
    {173, "EJ day reports count"},
    {174, "EJ day total reports count"},
    {175, "EJ department dates reports count"},
    {176, "EJ department and day reports count"},
    {177, "EJ archive close count"},
    {178, "Tax report number"},
    {179, "Cancelled sale receipt count"},
    {180, "Cancelled buy receipt count"},
    {181, "Cancelled return sale receipt count"},
    {182, "Cancelled return buy receipt count"},
    {183, "Daily nonfiscal document count"},
    {184, "Nonfiscal document quantity"},
    {185, "Document number"},
    {186, "Document number (high word)"},
    {187, "Stationary FM software check count"},
    {188, "Cashier report number"},
    {196, "Motor steps count (Low word)"},
    {197, "Motor steps count (High word)"},
    {198, "Cut count (Low word)"},
    {199, "Cut count (High word)"},
};

constexpr TextRow<std::int32_t> operationSinglesRussian[] = {
    {148, "Номер чека продаж"},
    {149, "Номер чека покупок"},
    {150, "Номер чека возврата продаж"},
    {151, "Номер чека возврата покупок"},
    {152, "Сквозной номер документа"},
    {153, "Количество внесений денежных сумм за смену"},
    {154, "Количество выплат денежных сумм за смену"},
    {155, "Номер внесения денежных сумм"},
    {156, "Номер выплаты денежных сумм"},
    {157, "Количество отмененных документов за смену"},
    {158, "Номер сменного отчета без гашения"},
    {159, "Номер сменного отчета с гашением до фискализации"},
    {160, "Номер общего гашения"},
    {161, "Номер полного фискального отчета"},
    {162, "Номер сокращенного фискального отчета"},
    {163, "Номер тестового прогона"},
    {164, "Номер снятия показаний операционных регистров"},
    {165, "Номер отчетов по секциям"},
    {166, "Количество аннулирований"},
    {167, "Количество запусков теста самодиагностики"},
    {168, "Количество активизаций ЭКЛЗ"},
    {169, "Количество отчетов по итогам активизации ЭКЛЗ"},
    {170, "Количество отчетов по  номеру КПК  из ЭКЛЗ"},
    {171, "Количество отчетов по контрольной ленте из ЭКЛЗ"},
    {172, "Количество отчетов по  датам из ЭКЛЗ"},
    {173, "Количество отчетов по  сменам из ЭКЛЗ"},
    {174, "Количество отчетов по  итогам смен из ЭКЛЗ"},
    {175, "Количество отчетов по  датам в отделе из ЭКЛЗ"},
    {176, "Количество отчетов по  сменам в отделе из ЭКЛЗ"},
    {177, "Количество закрытий архивов ЭКЛЗ"},
    {178, "Номер отчета по налогам"},
    {179, "Количество аннулированных чеков продаж"},
    {180, "Количество аннулированных чеков покупок"},
    {181, "Количество аннулированных чеков возврата продаж"},
    {182, "Количество аннулированных чеков возврата покупок"},
    {183, "Количество нефискальных документов в день"},
    {184, "Количество отчетов в буфере отчетов"},
    {185, "Сквозной номер документа (младшее слово)"},
    {186, "Сквозной номер документа (старшее слово)"},
    {187, "Количество стационарных проверок ПО ФП"},
    {188, "Номер отчетов по кассирам"},
    {196, "Количество шагов мотора (младшее слово)"},
    {197, "Количество шагов мотора (старшее слово)"},
    {198, "Количество отрезов (младшее слово)"},
    {199, "Количество отрезов (старшее слово)"},
    {200, "Общее количество чеков коррекции прихода"},
    {201, "Общее количество чеков коррекции расхода"},
    {202, "Количество чеков коррекции прихода за смену"},
    {203, "Количество чеков коррекции расхода за смену"},
};

constexpr RegisterTable operationEnglish{operationBlocksEnglish, operationSinglesEnglish, {}};
constexpr RegisterTable operationRussian{operationBlocksRussian, operationSinglesRussian, {}};

}  // namespace

TextRows<std::int32_t> cashRegisterNamesEnglish() {
    static const ExpandedRows rows(cashEnglish);
    return rows.rows();
}

TextRows<std::int32_t> cashRegisterNamesRussian() {
    static const ExpandedRows rows(cashRussian);
    return rows.rows();
}

TextRows<std::int32_t> cashRegisterExNamesEnglish() {
    static const ExpandedRows rows(cashExEnglish);
    return rows.rows();
}

TextRows<std::int32_t> cashRegisterExNamesRussian() {
    static const ExpandedRows rows(cashExRussian);
    return rows.rows();
}

TextRows<std::int32_t> operationRegisterNamesEnglish() {
    static const ExpandedRows rows(operationEnglish);
    return rows.rows();
}

TextRows<std::int32_t> operationRegisterNamesRussian() {
    static const ExpandedRows rows(operationRussian);
    return rows.rows();
}

}  // namespace orvanta::rows
