// The generated faces of the exported class, held against counts and values written from the
// description of the class, never read back from the catalogue.
#include <algorithm>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "catalogue/operation_members.hpp"
#include "classic/classic_interface.h"
#include "texts/language.hpp"
#include "texts/text_lookups.hpp"
#include "texts/text_rows.hpp"

namespace {

using classic_members::kOperationMembers;

TEST(OperationMembers, EveryOperationIsAMemberWithItsBody) {
    EXPECT_EQ(kOperationMembers.size(), 394u);
    std::size_t withBody = 0, notSupported = 0;
    std::vector<std::string> aliases;
    for (const auto& member : kOperationMembers) {
        EXPECT_NE(member.run, nullptr) << member.name;
        if (member.body.empty()) {
            ++notSupported;
            continue;
        }
        ++withBody;
        if (member.body != member.name) aliases.push_back(std::string(member.name) + "->" + std::string(member.body));
    }
    EXPECT_EQ(withBody, 185u);
    EXPECT_EQ(notSupported, 209u);
    // The misspelt member keeps its spelling and runs the correctly spelt body.
    EXPECT_EQ(aliases, (std::vector<std::string>{"DrawEx->Draw", "FNAcceptMakringCode->FNAcceptMarkingCode",
                                                 "FNCloseSession->PrintReportWithCleaning"}));
}

TEST(OperationMembers, TheTableRunsInTheClassOrderOfNamesWithoutRepeats) {
    std::set<std::string_view> names;
    for (const auto& member : kOperationMembers) EXPECT_TRUE(names.insert(member.name).second) << member.name;
    // A few from each range of the class, with the kind of body each has.
    struct Spot {
        std::string_view name, body;
    };
    for (const Spot& spot : {Spot{"AboutBox", ""}, Spot{"Beep", "Beep"}, Spot{"FNStorno", ""},
                             Spot{"FNOpenSession", "FNOpenSession"}, Spot{"GetWareBaseCashRegs", ""},
                             Spot{"ReadTable2", ""}, Spot{"SetTime", "SetTime"}, Spot{"WriteTable", "WriteTable"}}) {
        const auto found = std::find_if(kOperationMembers.begin(), kOperationMembers.end(),
                                        [&](const auto& m) { return m.name == spot.name; });
        ASSERT_NE(found, kOperationMembers.end()) << spot.name;
        EXPECT_EQ(found->body, spot.body) << spot.name;
    }
}

struct Constant {
    std::string_view name;
    int value;
};

constexpr Constant kConstants[] = {
#define ORVANTA_CONSTANT(name, member, value) {#name, classic_interface::member},
#include "catalogue/constant_rows.inc"
#undef ORVANTA_CONSTANT
};

TEST(NamedConstants, EveryConstantOfTheClassWithItsValue) {
    EXPECT_EQ(std::size(kConstants), 109u);
    static_assert(classic_interface::BCT_Both == 3);
    static_assert(classic_interface::DPF_ClassicJson == 1);
    static_assert(classic_interface::DFE_UseDefaultPropertyIfNotSetByUser == 6);
    static_assert(classic_interface::MU_Other == 255);
    static_assert(classic_interface::PM_WaitingSlipRemoval == 110);
    static_assert(classic_interface::TT_ByteArray == 9);
    static_assert(classic_interface::DPE_Font1Width == 64);
    // An enumerator goes by its type's name and its own.
    const auto codePage = std::find_if(std::begin(kConstants), std::end(kConstants),
                                       [](const Constant& c) { return c.name == "TCodePage_CODE_PAGE_RUSSIAN"; });
    ASSERT_NE(codePage, std::end(kConstants));
    EXPECT_EQ(codePage->value, 1);
    std::set<std::string_view> names;
    for (const auto& c : kConstants) EXPECT_TRUE(names.insert(c.name).second) << c.name;
}

// The values of one family of constants, by its prefix.
std::set<int> family(std::string_view prefix) {
    std::set<int> values;
    for (const auto& c : kConstants)
        if (c.name.substr(0, prefix.size()) == prefix) values.insert(c.value);
    return values;
}

// The keys of one text table.
std::set<int> keys(orvanta::TextRows<std::uint8_t> rows) {
    std::set<int> values;
    for (const auto& row : rows) values.insert(row.key);
    return values;
}

TEST(NamedConstants, TheModeFamiliesAreTheModeTablesOfTheTexts) {
    EXPECT_EQ(family("PM_").size(), 30u);
    EXPECT_EQ(family("PSM_").size(), 6u);
    EXPECT_EQ(family("PM_"), keys(orvanta::rows::deviceModeNamesEnglish()));
    EXPECT_EQ(family("PM_"), keys(orvanta::rows::deviceModeNamesRussian()));
    EXPECT_EQ(family("PSM_"), keys(orvanta::rows::deviceSubmodeNamesEnglish()));
    EXPECT_EQ(family("PSM_"), keys(orvanta::rows::deviceSubmodeNamesRussian()));
    // And each constant names the mode its text names.
    EXPECT_STREQ(orvanta::deviceModeName(classic_interface::PM_OpenedDocumentBuyReturn, orvanta::kLanguageEnglish),
                 "Opened document: buy return");
    EXPECT_STREQ(orvanta::deviceSubmodeName(classic_interface::PSM_PassivePaperAbsense, orvanta::kLanguageEnglish),
                 "Passive parer absence");
}

}  // namespace
