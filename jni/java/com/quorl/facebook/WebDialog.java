package com.quorl.facebook;

import android.os.Bundle;
import com.quorl.CallRecord;

/** Stand-in for the web dialog layer: records each dialog and completes it when told to. */
public final class WebDialog {
    private static long lastCode = 0;

    private WebDialog() {}

    public static void show(long code, String dialog, Bundle params) {
        lastCode = code;
        CallRecord.add("WebDialog.show " + code + " " + dialog + " " + Bundle.describe(params));
    }

    public static long lastCode() {
        return lastCode;
    }

    /** Completes a dialog with the JSON text the user's choice produced. */
    public static void complete(long code, int error, String json) {
        nativeCompleteAppRequest(code, error, "", json);
    }

    private static native void nativeCompleteAppRequest(long code, int error, String unused, String response);
}
