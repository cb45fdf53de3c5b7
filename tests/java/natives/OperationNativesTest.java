package orvanta.javatest;

import zelmor.orvanta.classic_interface.classic_interface;

/** Operations return their result codes; the irregular members raise and the JVM goes on. */
public final class OperationNativesTest {
    public static void main(String[] args) {
        try (classic_interface ci = new classic_interface()) {
            Check.test("a not-supported operation returns -12", () -> {
                Check.equal(-12, ci.Quorzel(), "Quorzel");
                Check.equal(-12, ci.TallixAddTextBlock(), "TallixAddTextBlock");
            });
            Check.test("calls in a row return their own codes", () -> {
                // Without a register Beep fails on the connection, with its own code.
                final int beep = ci.Beep();
                Check.isTrue(beep != 0 && beep != -12, "Beep without a register: " + beep);
                Check.equal(-12, ci.Quorzel(), "Quorzel after Beep");
                Check.equal(beep, ci.Beep(), "Beep again");
            });
            Check.test("the irregular members raise RuntimeException", () -> {
                Check.raises(RuntimeException.class, "Not supported", ci::MethodSupported);
                Check.raises(RuntimeException.class, "Not supported", ci::PropertySupported);
                Check.raises(RuntimeException.class, "Not supported", () -> ci.SetFieldMaxValue(5));
                Check.raises(RuntimeException.class, "Not supported", () -> ci.SetFieldMinValue(-5));
            });
            Check.test("the JVM goes on after them", () -> Check.equal(-12, ci.Quorzel(), "Quorzel"));
        }
        Check.finish();
    }
}
