/*
 * Lets one test body drive the register through either the C++ class or the C functions, picked by
 * tillOf and then used through the base class. A test points the till at a register, sets the
 * inputs with line, saleOfGoods, measureUnit or payment, runs a command with call, and then reads
 * what the answer left through the getters. Inputs are properties of the one driver object a till
 * owns, so they stay set between calls, and line and payment share the printed text. Both
 * implementations set the same properties in the same order, which has to stay so for their
 * results to be comparable.
 */
#pragma once
// A till as an application drives the classic model, through one face: the exported C++ class
// or the C functions. The calls a test repeats and the inputs they take, nothing more.
#include <memory>
#include <string>

#include "bindings/c/classic_interface_c.h"
#include "classic/classic_interface.h"

namespace orvanta::test {

// Scoped, so that Connect, Sale and the rest do not hide the C functions of the same names that
// FunctionTill calls. A new value needs a case in both call switches.
enum class Call {
    Connect,
    OpenSession,
    Sale,
    CloseCheck,
    CashIncome,
    FNOperation,
    GetECRStatus,
    GetShortECRStatus,
    FNGetStatus,
    CheckSubTotal,
};

// What a till does through one face of the classic model.
class Till {
public:
    // tillOf hands out a unique_ptr to the base, so deletion goes through here; FunctionTill
    // relies on it to release its handle.
    virtual ~Till() = default;
    // The register's URI, and the operator's password set to the administrator's.
    virtual void useRegister(const std::string& uri) = 0;
    virtual void setReconnectPort(bool on) = 0;
    // The OFD sender started by the next Connect, polling every `period` seconds.
    virtual void setAutoEoD(bool on, int period) = 0;
    // The driver's own result code, passed on unchanged, or -100 for a value that no case names.
    virtual int call(Call call) = 0;
    virtual bool connected() = 0;
    // A line of `price` kopecks in department 1 under tax group 1.
    virtual void line(double quantity, long long price, const std::string& text) = 0;
    // What a fiscal-storage position is: a sale, paid in full, of goods.
    virtual void saleOfGoods() = 0;
    // The measure unit of a fiscal-storage position (0: none, no tag sent).
    virtual void measureUnit(int unit) = 0;
    // All of it in cash, in kopecks; the text replaces the one line has set.
    virtual void payment(long long cash, const std::string& text) = 0;
    // In kopecks: 20000 paid for a receipt of 15000 gives 5000.
    virtual long long change() = 0;
    virtual int openDocumentNumber() = 0;
    virtual int operatorNumber() = 0;
};

class ClassTill final : public Till {
public:
    void useRegister(const std::string& uri) override {
        till_.Set_ConnectionURI(uri);
        // The administrator's password is read from the same object, so no test has to know its
        // value.
        till_.Set_Password(till_.Get_SysAdminPassword());
    }
    void setReconnectPort(bool on) override { till_.Set_ReconnectPort(on); }
    void setAutoEoD(bool on, int period) override {
        till_.Set_OFDPollPeriod(period);
        till_.Set_AutoEoD(on);
    }
    int call(Call call) override {
        switch (call) {
        case Call::Connect: return till_.Connect();
        case Call::OpenSession: return till_.OpenSession();
        case Call::Sale: return till_.Sale();
        case Call::CloseCheck: return till_.CloseCheck();
        case Call::CashIncome: return till_.CashIncome();
        case Call::FNOperation: return till_.FNOperation();
        case Call::GetECRStatus: return till_.GetECRStatus();
        case Call::GetShortECRStatus: return till_.GetShortECRStatus();
        case Call::FNGetStatus: return till_.FNGetStatus();
        case Call::CheckSubTotal: return till_.CheckSubTotal();
        }
        // The switch has no default, so a compiler can warn of a missing case; a value without one
        // ends here.
        return -100;
    }
    bool connected() override { return till_.Get_Connected(); }
    void line(double quantity, long long price, const std::string& text) override {
        // The total follows from quantity and price: 1.5 of 10000 kopecks makes 15000.
        till_.Set_Quantity(quantity);
        till_.Set_Price(price);
        till_.Set_Department(1);
        till_.Set_Tax1(1);
        till_.Set_StringForPrinting(text);
    }
    void saleOfGoods() override {
        till_.Set_CheckType(1);
        till_.Set_PaymentTypeSign(4);
        till_.Set_PaymentItemSign(1);
    }
    void measureUnit(int unit) override { till_.Set_MeasureUnit(unit); }
    void payment(long long cash, const std::string& text) override {
        till_.Set_Summ1(cash);
        // Sums of an earlier payment would otherwise stay in the properties and go out with this
        // one.
        till_.Set_Summ2(0);
        till_.Set_Summ3(0);
        till_.Set_Summ4(0);
        till_.Set_StringForPrinting(text);
    }
    long long change() override { return till_.Get_Change(); }
    int openDocumentNumber() override { return till_.Get_OpenDocumentNumber(); }
    int operatorNumber() override { return till_.Get_OperatorNumber(); }

private:
    classic_interface till_{"till-class"};
};

class FunctionTill final : public Till {
public:
    FunctionTill() : till_(c_classic_init("till-functions")) {}
    ~FunctionTill() override { c_classic_deinit(till_); }
    // A copy would hold the same handle, and the two destructors would release it twice.
    FunctionTill(const FunctionTill&) = delete;
    FunctionTill& operator=(const FunctionTill&) = delete;

    void useRegister(const std::string& uri) override {
        Set_ConnectionURI(till_, uri.c_str(), -1);
        Set_Password(till_, Get_SysAdminPassword(till_));
    }
    void setReconnectPort(bool on) override { Set_ReconnectPort(till_, on); }
    void setAutoEoD(bool on, int period) override {
        Set_OFDPollPeriod(till_, period);
        Set_AutoEoD(till_, on);
    }
    int call(Call call) override {
        // Has to name the same commands as ClassTill::call, or the two faces no longer run the
        // same test.
        switch (call) {
        case Call::Connect: return Connect(till_);
        case Call::OpenSession: return OpenSession(till_);
        case Call::Sale: return Sale(till_);
        case Call::CloseCheck: return CloseCheck(till_);
        case Call::CashIncome: return CashIncome(till_);
        case Call::FNOperation: return FNOperation(till_);
        case Call::GetECRStatus: return GetECRStatus(till_);
        case Call::GetShortECRStatus: return GetShortECRStatus(till_);
        case Call::FNGetStatus: return FNGetStatus(till_);
        case Call::CheckSubTotal: return CheckSubTotal(till_);
        }
        return -100;
    }
    bool connected() override { return Get_Connected(till_); }
    void line(double quantity, long long price, const std::string& text) override {
        Set_Quantity(till_, quantity);
        Set_Price(till_, price);
        Set_Department(till_, 1);
        Set_Tax1(till_, 1);
        Set_StringForPrinting(till_, text.c_str(), -1);
    }
    void saleOfGoods() override {
        Set_CheckType(till_, 1);
        Set_PaymentTypeSign(till_, 4);
        Set_PaymentItemSign(till_, 1);
    }
    void measureUnit(int unit) override { Set_MeasureUnit(till_, unit); }
    void payment(long long cash, const std::string& text) override {
        Set_Summ1(till_, cash);
        Set_Summ2(till_, 0);
        Set_Summ3(till_, 0);
        Set_Summ4(till_, 0);
        Set_StringForPrinting(till_, text.c_str(), -1);
    }
    long long change() override { return Get_Change(till_); }
    int openDocumentNumber() override { return Get_OpenDocumentNumber(till_); }
    int operatorNumber() override { return Get_OperatorNumber(till_); }

private:
    // The handle from c_classic_init, owned by this object until its destructor gives it back.
    void** till_;
};

enum class Face { Class, Functions };

// The caller owns the till; every value but Face::Class gives the C functions.
inline std::unique_ptr<Till> tillOf(Face face) {
    if (face == Face::Class) return std::make_unique<ClassTill>();
    return std::make_unique<FunctionTill>();
}

}  // namespace orvanta::test
