package com.quorl;

import java.util.ArrayList;
import java.util.List;

/** The calls the stand-in classes received from native code, one line each, in order. */
public final class CallRecord {
    private static final List<String> lines = new ArrayList<>();

    private CallRecord() {}

    public static synchronized void add(String line) {
        lines.add(line);
    }

    /** The lines recorded so far; the record starts empty again. */
    public static synchronized String[] take() {
        String[] out = lines.toArray(new String[0]);
        lines.clear();
        return out;
    }

    /** "[a,b]" for a String[], "null" for none. */
    public static String list(String[] items) {
        if (items == null) return "null";
        return "[" + String.join(",", items) + "]";
    }
}
