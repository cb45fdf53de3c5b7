package orvanta.javatest;

/** The test-only native library (jni_test_natives.cpp). */
final class TestNatives {
    static {
        System.loadLibrary("orvanta_jni_test");
    }

    private TestNatives() {
    }

    /** Calls the binding's exception raiser, after raising an exception of its own when asked. */
    static native void throwJavaException(int code, String message, boolean pendingFirst);

    /** The address of log function 0 or 1, each recording the lines it receives. */
    static native long logFunction(int which);

    static native String[] loggedLines(int which);

    /** The address of a new std::function that records the names it is called with. */
    static native long newRecorder();

    static native String[] recorded(long recorder);

    /** Destroys the recorder's function object; what it recorded stays readable. */
    static native void deleteRecorder(long recorder);

    /** "name=value" for every named constant, as the C++ class holds it. */
    static native String[] cppConstants();

    /** A driver object made in C++; its address is a handle for the raw natives. */
    static native long newObject();

    static native void deleteObject(long handle);

    static native void setDateSeconds(long handle, long seconds);

    static native long dateSeconds(long handle);

    static native String attributeValueHex(long handle);

    /** The mode numbers (or submode numbers) of the texts' mode tables. */
    static native int[] modeNumbers(boolean submodes);
}
