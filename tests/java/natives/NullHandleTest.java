package orvanta.javatest;

import zelmor.orvanta.classic_interface.classic_orvantaJNI;

/**
 * A member native of each kind given the handle 0: NullPointerException("null handle") before
 * anything is read, a null value included, and the JVM goes on.
 */
public final class NullHandleTest {
    private static void nullHandle(String what, Check.Body call) {
        Check.test(what, () -> Check.raises(NullPointerException.class, "null handle", call));
    }

    public static void main(String[] args) {
        nullHandle("an operation", () -> classic_orvantaJNI.classic_interface_Beep(0, null));
        nullHandle("an irregular flag", () -> classic_orvantaJNI.classic_interface_MethodSupported(0, null));
        nullHandle("an irregular value", () -> classic_orvantaJNI.classic_interface_SetFieldMaxValue(0, null, 5));
        nullHandle("an int getter", () -> classic_orvantaJNI.classic_interface_Get_BaudRate(0, null));
        nullHandle("a long getter", () -> classic_orvantaJNI.classic_interface_Get_DocumentNumber(0, null));
        nullHandle("a boolean getter", () -> classic_orvantaJNI.classic_interface_Get_BatteryCondition(0, null));
        nullHandle("a double getter", () -> classic_orvantaJNI.classic_interface_Get_BatteryVoltage(0, null));
        nullHandle("a String getter", () -> classic_orvantaJNI.classic_interface_Get_BarCode(0, null));
        nullHandle("a byte[] getter", () -> classic_orvantaJNI.classic_interface_Get_TLVData(0, null));
        nullHandle("a Date getter", () -> classic_orvantaJNI.classic_interface_Get_Date(0, null));
        nullHandle("a BigInteger getter", () -> classic_orvantaJNI.classic_interface_Get_TagValueInt(0, null));
        nullHandle("an int setter", () -> classic_orvantaJNI.classic_interface_Set_BaudRate(0, null, 2));
        nullHandle("a long setter", () -> classic_orvantaJNI.classic_interface_Set_CheckResult(0, null, 7L));
        nullHandle("a boolean setter", () -> classic_orvantaJNI.classic_interface_Set_CutType(0, null, true));
        nullHandle("a double setter", () -> classic_orvantaJNI.classic_interface_Set_DiscountOnCheck(0, null, 2.5));
        nullHandle("a String setter", () -> classic_orvantaJNI.classic_interface_Set_BarCode(0, null, "123"));
        nullHandle("a String setter given null", () -> classic_orvantaJNI.classic_interface_Set_BarCode(0, null, null));
        nullHandle("a byte[] setter", () -> classic_orvantaJNI.classic_interface_Set_TLVData(0, null, new byte[] {1, 2}));
        nullHandle("a Date setter", () -> classic_orvantaJNI.classic_interface_Set_Date(0, null, new java.util.Date(0)));
        nullHandle("a BigInteger setter",
                () -> classic_orvantaJNI.classic_interface_Set_TagValueInt(0, null, java.math.BigInteger.TEN));
        nullHandle("a callback setter", () -> classic_orvantaJNI.classic_interface_setPropertyChangedCallback(0, null, 0));
        Check.test("the JVM goes on", () -> {
            final long handle = classic_orvantaJNI.new_classic_interface__SWIG_1("after");
            Check.equal(-12, classic_orvantaJNI.classic_interface_Quorzel(handle, null), "Quorzel");
            classic_orvantaJNI.delete_classic_interface(handle);
        });
        Check.finish();
    }
}
