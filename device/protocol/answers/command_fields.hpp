/*
 * Completes the answer types that the request classes declare inside themselves. Each one derives
 * from a shared answer record and adds no data, so the inherited fillFields does the decoding
 * through a reference to that base record. Two of them also have presetFrom, which copies values
 * from the request into the record and has to run before fillFields, since the answer's bytes
 * alone do not settle how they are read.
 */
#pragma once
// The answer types that request records name as their own (`CashRegisterRequestCommand::Fields`,
// `CheckMarkingItemCommand::FFD_1_2_Answer`, ...): each is the answer record of its command,
// and a few take the request's values before they decode.
#include "device/protocol/answers/all_answers.hpp"
#include "device/protocol/base_command.hpp"
#include "device/protocol/commands/device_commands.hpp"
#include "device/protocol/commands/fs_commands.hpp"
#include "device/protocol/commands/print_commands.hpp"

namespace orvanta {

// A nested struct declared in its class can only be completed as a struct, not as an alias, hence
// the empty derivation. A data member added here would stay unread: the inherited fillFields sees
// only the base part.
struct CashRegisterRequestCommand::Fields : CashRegisterRequestCommandFields {};
struct ProtocolRiderCommand::Fields : ProtocolRiderCommandFields {};
struct DumpRequestCommand::Fields : DumpRequestCommandFields {};
struct GetExchangeOptionsCommand::Fields : GetExchangeOptionsCommandFields {};
struct OperationRegisterRequestCommand::Fields : OperationRegisterRequestCommandFields {};
struct GetFmRecordsSummCommand::Fields : GetFmRecordsSummCommandFields {};
struct ReadFiscalizationParametrsCommand::Fields : ReadFiscalizationParametrsCommandFields {};
struct GetErrorDescriptionCommand::Fields : GetErrorDescriptionCommandFields {};

struct PrintDocumentHeaderCommand::Fields : PrintDocumentHeaderCommandFields {};
struct Print2DBarcodeCommand::Fields : Print2DBarcodeCommandFields {};
struct ReadFontParametrsCommand::Fields : ReadFontParametrsCommandFields {};
struct TableStructureCommand::Fields : TableStructureCommandFields {};
struct TableFieldStructureCommand::Fields : TableFieldStructureCommandFields {};

// The answer does not say what kind of field it holds: the request knows.
struct ReadTableCommand::Fields : ReadTableCommandFields {
    // Any command may be passed in: the pointer form of dynamic_cast gives null for another type,
    // and the record then keeps the values it had.
    static void presetFrom(const BaseCommand& command, Fields& response) {
        if (const auto* request = dynamic_cast<const ReadTableCommand*>(&command)) {
            // The two flags have opposite senses: the request marks a number, the answer marks a
            // text. A request with numberFlag 0 and a field size of 40 presets textFlag 1 and size
            // 40.
            response.textFlag = request->numberFlag() == 0 ? 1 : 0;
            response.size = request->fieldSize();
        }
    }
};

struct CloseFsCheckExCommand::Fields : CloseFsCheckExCommandFields {};
struct GenerateFsCorrectionReceiptCommand::Fields : GenerateFsCorrectionReceiptCommandFields {};
// Shares its record with GenerateFsCorrectionReceiptCommand, so a change to that record's layout
// changes how both answers are decoded. The two Fields remain distinct types.
struct GenerateFsCorrectionReceipt2Command::Fields : GenerateFsCorrectionReceiptCommandFields {};
struct CheckMarkingItemCommand::FFD_1_2_Answer : CheckMarkingItemCommandFFD_1_2_Answer {};
struct AssignMarkCommand::Fields : AssignMarkCommandFields {};
struct AcceptOrDeclineMarkingCodeCommand::Fields : AcceptOrDeclineMarkingCodeCommandFields {};
struct FindFiscalDocOnNumberCommand::Fields : FindFiscalDocOnNumberCommandFields {};
struct FsDocTLVRequestCommand::Fields : FsDocTLVRequestCommandFields {};
struct FsTicketRequestCommand::Fields : FsTicketRequestCommandFields {};
struct StartWriteFsDataCommand::Fields : StartWriteFsDataCommandFields {};
struct GetMarkingItemsNotificationsExchangeStateCommand::Fields
    : GetMarkingItemsNotificationsExchangeStateCommandFields {};
struct GetMarkingCheckStateCommand::Fields : GetMarkingCheckStateCommandFields {};
struct BeginMarkingCodeNotificationLoadingCommand::Fields : BeginMarkingCodeNotificationLoadingCommandFields {};
struct ReadNotificationBlockCommand::Fields : ReadNotificationBlockCommandFields {};
struct GenerateFsCalculationReportCommand::Fields : GenerateFsCalculationReportCommandFields {};
struct GetFNFreeMemoryCommand::Fields : GetFNFreeMemoryCommandFields {};
struct GetFNRandomSequenceCommand::Fields : GetFNRandomSequenceCommandFields {};
struct FSImplementationCommand::Fields : FSImplementationCommandFields {};
struct FSCurrentDocumentSizeCommand::Fields : FSCurrentDocumentSizeCommandFields {};

// The answer is as long as the block the request asked for.
struct GetFsBufferBlockCommand::Fields : GetFsBufferBlockCommandFields {
    // Works like the preset of ReadTableCommand: a request for 64 bytes sets blockSize to 64
    // before decoding, and a command of another type changes nothing.
    static void presetFrom(const BaseCommand& command, Fields& response) {
        if (const auto* request = dynamic_cast<const GetFsBufferBlockCommand*>(&command)) {
            response.blockSize = request->blockSize();
        }
    }
};

}  // namespace orvanta
