package android.os;

import java.util.Map;
import java.util.TreeMap;

/** Stand-in for the platform's key-value bundle: the three puts native code uses, getters, and a canonical text. */
public final class Bundle {
    private final Map<String, Object> values = new TreeMap<>();

    public Bundle() {}

    public void putString(String key, String value) { values.put(key, value); }

    public void putBundle(String key, Bundle value) { values.put(key, value); }

    public void putStringArray(String key, String[] value) { values.put(key, value); }

    public String getString(String key) {
        Object v = values.get(key);
        return v instanceof String ? (String) v : null;
    }

    public Bundle getBundle(String key) {
        Object v = values.get(key);
        return v instanceof Bundle ? (Bundle) v : null;
    }

    public String[] getStringArray(String key) {
        Object v = values.get(key);
        return v instanceof String[] ? (String[]) v : null;
    }

    public int size() { return values.size(); }

    /** Keys in order; strings quoted, arrays in [], nested bundles in {}: {a="5",b=["x","y"],c={}}. */
    public static String describe(Bundle bundle) {
        if (bundle == null) return "null";
        StringBuilder out = new StringBuilder("{");
        boolean first = true;
        for (Map.Entry<String, Object> e : bundle.values.entrySet()) {
            if (!first) out.append(',');
            first = false;
            out.append(e.getKey()).append('=');
            Object v = e.getValue();
            if (v instanceof Bundle) {
                out.append(describe((Bundle) v));
            } else if (v instanceof String[]) {
                out.append('[');
                String[] items = (String[]) v;
                for (int i = 0; i < items.length; i++) {
                    if (i > 0) out.append(',');
                    out.append('"').append(items[i]).append('"');
                }
                out.append(']');
            } else if (v == null) {
                out.append("null");
            } else {
                out.append('"').append(v).append('"');
            }
        }
        return out.append('}').toString();
    }
}
