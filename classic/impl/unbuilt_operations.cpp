// Operation bodies not written yet. Each answers -12 ("Not supported") through the envelope,
// as an operation the driver does not carry out would, so that every member the catalogue lists
// links and answers with a clear code. Whoever writes a body removes its line here (the linker
// refuses a second definition).
#include "classic/impl/impl.hpp"
#include "device/protocol/range_checks.hpp"

#define ORVANTA_UNBUILT(name) \
    void classic_interface::Impl::name() { orvanta::throwNotSupported(); }

ORVANTA_UNBUILT(BeginDocument)
ORVANTA_UNBUILT(ContinuePrint)
ORVANTA_UNBUILT(EndDocument)
ORVANTA_UNBUILT(FNAcceptMarkingCode)
ORVANTA_UNBUILT(FNAddTag)
ORVANTA_UNBUILT(FNBeginReadNotifications)
ORVANTA_UNBUILT(FNBeginSTLVTag)
ORVANTA_UNBUILT(FNCheckItemBarcode)
ORVANTA_UNBUILT(FNCheckItemBarcode2)
ORVANTA_UNBUILT(FNCloseCheckEx)
ORVANTA_UNBUILT(FNConfirmNotificationRead)
ORVANTA_UNBUILT(FNDeclineMarkingCode)
ORVANTA_UNBUILT(FNGetMarkingCodeWorkStatus)
ORVANTA_UNBUILT(FNMarkingClearBuffer)
ORVANTA_UNBUILT(FNOperation)
ORVANTA_UNBUILT(FNReadNotificationBlock)
ORVANTA_UNBUILT(FNSendCustomerEmail)
ORVANTA_UNBUILT(FNSendItemBarcode)
ORVANTA_UNBUILT(FNSendItemCodeData)
ORVANTA_UNBUILT(FNSendSTLVTag)
ORVANTA_UNBUILT(FNSendSTLVTagOperation)
ORVANTA_UNBUILT(FNSendSenderEmail)
ORVANTA_UNBUILT(FNSendTLV)
ORVANTA_UNBUILT(FNSendTLVOperation)
ORVANTA_UNBUILT(FNSendTag)
ORVANTA_UNBUILT(FNSendTagOperation)
ORVANTA_UNBUILT(FNSendUserAttribute)
ORVANTA_UNBUILT(FeedDocument)
ORVANTA_UNBUILT(FinishDocument)
ORVANTA_UNBUILT(OpenDrawer)
ORVANTA_UNBUILT(PrintCliche)
ORVANTA_UNBUILT(PrintDocumentTitle)
ORVANTA_UNBUILT(PrintString)
ORVANTA_UNBUILT(PrintStringWithFont)
ORVANTA_UNBUILT(PrintStringWithWrap)
ORVANTA_UNBUILT(PrintTrailer)
ORVANTA_UNBUILT(PrintWideString)
ORVANTA_UNBUILT(RepeatDocument)
