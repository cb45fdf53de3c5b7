// Sells one item on the register the connection URI names, through the jar's Java class.
import zelmor.orvanta.classic_interface.classic_interface;

public final class FirstSale {
    // True, with the code and its text printed, when the register or the driver refused.
    static boolean failed(classic_interface fr, int result, String step) {
        if (result == 0) return false;
        System.out.println(step + ": " + result + " " + fr.Get_ResultCodeDescription());
        return true;
    }

    static boolean sell(classic_interface fr, String uri) {
        fr.Set_ConnectionURI(uri);
        fr.Set_Password(30); // the system administrator's, as a fresh register has it
        if (failed(fr, fr.Connect(), "connect")) return false;

        if (failed(fr, fr.GetDeviceMetrics(), "model")) return false;
        System.out.println("register: " + fr.Get_UDescription());

        if (failed(fr, fr.OpenSession(), "open shift")) return false;
        // 1 x 45.50: the price in kopecks; department 1, tax group 1. A Java String reaches
        // the register in its Windows-1251.
        fr.Set_Quantity(1);
        fr.Set_Price(4550);
        fr.Set_Department(1);
        fr.Set_Tax1(1);
        fr.Set_StringForPrinting("Хлеб ржаной");
        if (failed(fr, fr.Sale(), "sale")) return false;
        fr.Set_Summ1(5000); // paid in cash
        fr.Set_Tax1(0);
        fr.Set_StringForPrinting("Спасибо!");
        if (failed(fr, fr.CloseCheck(), "close receipt")) return false;
        System.out.println("change: " + fr.Get_Change() + " kopecks");
        return !failed(fr, fr.PrintReportWithCleaning(), "close shift");
    }

    public static void main(String[] args) {
        boolean sold;
        // The object's native half goes when the block ends.
        try (classic_interface fr = new classic_interface()) {
            sold = sell(fr, args.length > 0 ? args[0] : "tcp://192.168.1.50:7778?protocol=v2&timeout=10000");
        }
        System.exit(sold ? 0 : 1);
    }
}
