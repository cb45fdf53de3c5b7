// The Java side of the package: loads the installed library through the jar, makes a driver
// object and beeps on it. The jar's class has no property methods yet, so the object keeps its
// default connection (the serial port COM0, which no machine has) and the beep reports the
// failed connection as its result code.
import zelmor.orvanta.classic_interface.classic_interface;

public final class Standalone {
    private Standalone() {
    }

    public static void main(String[] args) {
        try (classic_interface driver = new classic_interface()) {
            System.out.println("Beep: " + driver.Beep());
        }
    }
}
