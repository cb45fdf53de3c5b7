package orvanta.javatest;

import zelmor.orvanta.classic_interface.classic_interface;
import zelmor.orvanta.classic_interface.classic_orvantaJNI;

/** Making and destroying a driver object, and raising Java exceptions. */
public final class ObjectNativesTest {
    public static void main(String[] args) {
        Check.test("the constructors and the destructor", () -> {
            final long plain = classic_orvantaJNI.new_classic_interface__SWIG_0();
            final long named = classic_orvantaJNI.new_classic_interface__SWIG_1("kassa-1");
            Check.isTrue(plain != 0 && named != 0 && plain != named, "two objects");
            classic_orvantaJNI.delete_classic_interface(plain);
            classic_orvantaJNI.delete_classic_interface(named);
        });
        Check.test("delete of handle 0 does nothing", () -> classic_orvantaJNI.delete_classic_interface(0));
        Check.test("a null name", () -> Check.raises(NullPointerException.class, "null string",
                () -> classic_orvantaJNI.new_classic_interface__SWIG_1(null)));
        Check.test("a closed holder refuses calls and closes twice", () -> {
            final classic_interface ci = new classic_interface("closing");
            ci.close();
            ci.close();
            Check.raises(IllegalStateException.class, "classic_interface is closed", ci::Beep);
        });
        Check.test("the exception table", () -> {
            final Object[][] rows = {
                {1, OutOfMemoryError.class}, {2, java.io.IOException.class}, {3, RuntimeException.class},
                {4, IndexOutOfBoundsException.class}, {5, ArithmeticException.class},
                {6, IllegalArgumentException.class}, {7, NullPointerException.class}, {8, RuntimeException.class},
                {9, UnknownError.class}, {10, IllegalStateException.class}, {0, UnknownError.class},
                {11, UnknownError.class}, {-3, UnknownError.class},
            };
            for (Object[] row : rows) {
                final int code = (Integer) row[0];
                @SuppressWarnings("unchecked")
                final Class<? extends Throwable> type = (Class<? extends Throwable>) row[1];
                Check.raises(type, "code " + code, () -> TestNatives.throwJavaException(code, "code " + code, false));
            }
        });
        Check.test("raising discards the pending exception", () -> Check.raises(IndexOutOfBoundsException.class, "second",
                () -> TestNatives.throwJavaException(4, "second", true)));
        Check.finish();
    }
}
