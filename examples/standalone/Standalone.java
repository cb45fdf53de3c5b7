// The Java side of the package: through the installed jar and library, connects to the
// register the connection URI names, reads its model, beeps and prints the result code and its
// text after each step, as the C and C++ programs beside it do.
import zelmor.orvanta.classic_interface.classic_interface;

public final class Standalone {
    private Standalone() {
    }

    // The result of the last call, as the driver reports it; false when it failed.
    private static boolean report(classic_interface driver, String step) {
        System.out.println(step + ": " + driver.Get_ResultCode() + " " + driver.Get_ResultCodeDescription());
        return driver.Get_ResultCode() == 0;
    }

    public static void main(String[] args) {
        if (args.length != 1) {
            System.err.println("usage: java Standalone CONNECTION_URI");
            System.exit(2);
        }
        boolean beeped;
        try (classic_interface driver = new classic_interface()) {
            driver.Set_ConnectionURI(args[0]);
            driver.Connect();
            if (!report(driver, "Connect")) System.exit(1);
            driver.GetDeviceMetrics();
            if (!report(driver, "GetDeviceMetrics")) System.exit(1);
            System.out.println("model: " + driver.Get_UModel() + " " + driver.Get_UDescription());
            driver.Beep();
            beeped = report(driver, "Beep");
            driver.Disconnect();
        }
        System.exit(beeped ? 0 : 1);
    }
}
