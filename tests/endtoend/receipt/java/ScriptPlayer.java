package orvanta.endtoend;

import java.io.FileDescriptor;
import java.io.FileOutputStream;
import java.io.PrintStream;
import java.lang.reflect.Method;
import java.math.BigInteger;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Date;
import java.util.HexFormat;
import zelmor.orvanta.classic_interface.classic_interface;

/**
 * The Java face of the end-to-end tests: plays a script file (one step a line, tab-separated:
 * "set NAME TYPE VALUE", "call NAME", "get NAME") on one classic_interface of the jar, reaching
 * each member by its name, and prints the transcript the C++ faces print: "Name -> code" for
 * an operation, "Name = value" for a read.
 */
public final class ScriptPlayer {
    private static final HexFormat HEX = HexFormat.of().withUpperCase();

    public static void main(String[] args) throws Exception {
        PrintStream out = new PrintStream(new FileOutputStream(FileDescriptor.out), true, StandardCharsets.UTF_8);
        try (classic_interface driver = new classic_interface()) {
            for (String line : Files.readAllLines(Path.of(args[0]), StandardCharsets.UTF_8)) {
                String[] f = line.split("\t", -1);
                switch (f[0]) {
                    case "set" -> setter(f[1]).invoke(driver, value(setter(f[1]).getParameterTypes()[0], f[3]));
                    case "call" -> out.println(f[1] + " -> " + classic_interface.class.getMethod(f[1]).invoke(driver));
                    case "get" -> out.println(f[1] + " = " + show(classic_interface.class.getMethod("Get_" + f[1]).invoke(driver)));
                    default -> throw new IllegalArgumentException("not a step: " + line);
                }
            }
        }
    }

    private static Method setter(String name) {
        for (Method m : classic_interface.class.getMethods())
            if (m.getName().equals("Set_" + name) && m.getParameterCount() == 1) return m;
        throw new IllegalArgumentException("no setter Set_" + name);
    }

    // The script's value text in the Java type of the setter's parameter.
    private static Object value(Class<?> type, String text) {
        if (type == int.class) return (int) Long.parseLong(text);
        if (type == long.class) return Long.parseLong(text);
        if (type == double.class) return Double.parseDouble(text);
        if (type == boolean.class) return Boolean.parseBoolean(text);
        if (type == byte[].class) return HEX.parseHex(text);
        if (type == Date.class) return new Date(Long.parseLong(text) * 1000);
        if (type == BigInteger.class) return new BigInteger(text);
        return text;
    }

    // A read value as the transcript shows it: numbers in decimal, dates in seconds since 1970,
    // bytes in hex, texts as they are.
    private static String show(Object value) {
        if (value instanceof byte[] bytes) return HEX.formatHex(bytes);
        if (value instanceof Date date) return Long.toString(Math.floorDiv(date.getTime(), 1000L));
        return String.valueOf(value);
    }
}
