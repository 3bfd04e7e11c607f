package com.quorl.facebook;

import android.os.Bundle;
import com.quorl.CallRecord;

/** Stand-in for the graph request layer: records each request and answers when told to. */
public final class Request {
    private static long lastCode = 0;
    private static String immediateAnswer = null;

    private Request() {}

    public static void request(long code, String graphPath, Bundle params, int method) {
        lastCode = code;
        CallRecord.add("Request.request " + code + " " + graphPath + " " + Bundle.describe(params) + " " + method);
        if (immediateAnswer != null) {
            String answer = immediateAnswer;
            immediateAnswer = null;
            nativeCallback(code, 0, "", answer);
        }
    }

    /** The code of the last request received. */
    public static long lastCode() {
        return lastCode;
    }

    /** The next request is answered with this text before request() returns. */
    public static void answerNextAtOnce(String json) {
        immediateAnswer = json;
    }

    /** Completes a request, as the SDK's callback would. */
    public static void answer(long code, int error, String json) {
        nativeCallback(code, error, "", json);
    }

    private static native void nativeCallback(long code, int error, String unused, String result);
}
